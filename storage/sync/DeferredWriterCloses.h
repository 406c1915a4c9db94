#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// Closes the writers of copied files on a thread of its own, so that the
// next file downloads while the last one is made durable. All the closes
// waiting when the thread comes round run as one batch under a
// FolderFlushBatch: the data of each file is flushed and the file renamed
// into place, then each folder is flushed once. Only then is each close
// reported, in the order handed over, with its failure if it had one.
// At most `waiting` closes wait beside the batch: Hand waits for room, so
// the files not yet on the disk stay few.
class DeferredWriterCloses {
public:
    using Close = std::function<void()>;
    // Called on the closing thread, after the batch's folders were flushed;
    // `failure` is null when the close succeeded. Must not throw.
    using Closed = std::function<void(std::exception_ptr failure)>;

    explicit DeferredWriterCloses(size_t waiting);
    // Runs every close handed over, then ends the thread.
    ~DeferredWriterCloses();
    DeferredWriterCloses(const DeferredWriterCloses&) = delete;
    DeferredWriterCloses& operator=(const DeferredWriterCloses&) = delete;

    void Hand(Close close, Closed closed);
    // Waits until every close handed over has been reported.
    void Finish();

private:
    struct Item {
        Close close;
        Closed closed;
    };

    void Work();

    const size_t m_waiting;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Item> m_queue;
    bool m_busy = false;
    bool m_ending = false;
    std::thread m_thread;
};
