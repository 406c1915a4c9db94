/*
 * Closes writers on one background thread in batches, with a bounded queue in front. Hand queues a
 * close and its report, waiting for room; Work takes everything queued at once, runs each close,
 * flushes the folders once, then reports each item in order; Finish waits until the queue is empty
 * and no batch is in flight.
 */
#include "storage/sync/DeferredWriterCloses.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "storage/catalog/FolderFlushBatch.h"

DeferredWriterCloses::DeferredWriterCloses(size_t waiting)
    : m_waiting(std::max<size_t>(waiting, 1)), m_thread([this] { Work(); }) {}

DeferredWriterCloses::~DeferredWriterCloses() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void DeferredWriterCloses::Hand(Close close, Closed closed) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_queue.size() < m_waiting; });
    m_queue.push_back(Item{std::move(close), std::move(closed)});
    lock.unlock();
    m_changed.notify_all();
}

void DeferredWriterCloses::Finish() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void DeferredWriterCloses::Work() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_ending; });
        // What was handed over is closed even when the owner is ending: those
        // files are whole.
        if (m_queue.empty()) return;
        std::vector<Item> batch(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(m_queue.end()));
        m_queue.clear();
        // Set before unlocking, so Finish cannot see an empty queue while this batch still runs.
        m_busy = true;
        lock.unlock();
        m_changed.notify_all();
        std::vector<std::exception_ptr> failures(batch.size());
        {
            FolderFlushBatch folders;
            for (size_t i = 0; i < batch.size(); ++i) {
                try {
                    batch[i].close();
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            }
            folders.Flush();
        }
        for (size_t i = 0; i < batch.size(); ++i) batch[i].closed(failures[i]);
        // The writers go before the owner hears that the batch is done.
        batch.clear();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
