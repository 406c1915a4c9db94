#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands/database/migration/MigrationProgressTracker.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "db/DbExceptions.h"

inline constexpr int kThreadPoolWriteAttempts = 100;

// Writers of batches of history rows: the thread that reads hands a batch
// over only when every writer is idle, so at most one batch is written
// while the next one is filled. A failed write is kept and thrown again on
// the posting thread at its next hand-over or wait. A deadlock is retried
// (kThreadPoolWriteAttempts in all) with a warning line each time.
template <typename Record>
class ThreadPool {
public:
    using Batch = std::vector<Record>;
    using Writer = std::function<void(const Batch&)>;

    ThreadPool(std::string name, int threadCount, Writer writer, MigrationProgressTracker& tracker,
               std::chrono::milliseconds retryPause = std::chrono::milliseconds(500))
        : m_name(std::move(name)),
          m_threadCount(threadCount),
          m_writer(std::move(writer)),
          m_tracker(tracker),
          m_retryPause(retryPause) {
        for (int i = 0; i < threadCount; ++i) m_threads.emplace_back([this] { WorkerLoop(); });
    }

    ~ThreadPool() {
        Stop();
        for (std::thread& thread : m_threads) thread.join();
    }

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    uint32_t Post(Batch batch) {
        uint32_t number;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            number = m_nextTask++;
            m_queue.push_back(Task{number, std::move(batch)});
        }
        m_taskPosted.notify_one();
        return number;
    }

    // Waits until the queue is empty and every writer waits for work, then
    // throws the kept failure, if any.
    void WaitUntilIdle() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.empty() && m_waiting == m_threadCount; });
        if (m_error) std::rethrow_exception(m_error);
    }

    // The hand-over of a full batch.
    uint32_t PostWhenIdle(Batch batch) {
        WaitUntilIdle();
        return Post(std::move(batch));
    }

    // Asks the writers to end after the batch each is writing; the batches
    // still queued are not written. Returns at once; the destructor waits.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
        }
        m_taskPosted.notify_all();
    }

private:
    struct Task {
        uint32_t number;
        Batch batch;
    };

    void WorkerLoop() {
        try {
            while (true) {
                Task task;
                {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    ++m_waiting;
                    if (m_queue.empty() && m_waiting == m_threadCount) m_idle.notify_all();
                    m_taskPosted.wait(lock, [this] { return !m_queue.empty() || !m_running; });
                    // A pool being destroyed writes no more batches.
                    if (!m_running) return;
                    --m_waiting;
                    task = std::move(m_queue.front());
                    m_queue.pop_front();
                }
                Write(task);
            }
        } catch (const std::exception& error) {
            LogRecordStart(LogLevel::Error) << "[" << m_name << "ThreadPool] Error in working thread: " << error.what();
        }
    }

    void Write(const Task& task) {
        if (task.batch.empty()) return;
        try {
            for (int attempt = 1;; ++attempt) {
                try {
                    m_writer(task.batch);
                    return;
                } catch (const db::DeadlockException& deadlock) {
                    if (attempt == kThreadPoolWriteAttempts) throw;
                    std::this_thread::sleep_for(m_retryPause);
                    m_tracker.ReportWarning("Retrying request #" + std::to_string(task.number) + ": " +
                                            deadlock.what());
                }
            }
        } catch (const std::exception& error) {
            m_tracker.ReportError(error.what());
            std::lock_guard<std::mutex> lock(m_mutex);
            m_error = std::current_exception();
        }
    }

    std::string m_name;
    int m_threadCount;
    Writer m_writer;
    MigrationProgressTracker& m_tracker;
    std::chrono::milliseconds m_retryPause;
    std::mutex m_mutex;
    std::condition_variable m_taskPosted;
    std::condition_variable m_idle;
    std::deque<Task> m_queue;
    uint32_t m_nextTask = 0;
    int m_waiting = 0;
    bool m_running = true;
    std::exception_ptr m_error;
    std::vector<std::thread> m_threads;
};
