/*
 * Runs JSON-RPC tasks on a fixed set of boost threads that share one locked queue. Queue hands out
 * ids and either enqueues a task or fails it at once. Each worker builds its own client and takes
 * tasks until TakeTask returns null. WorkerEnded and the destructor fail whatever is left in the
 * queue with code 104, outside the lock.
 */
#include "service/json/JsonRpcThreadPool.h"

#include <exception>
#include <utility>

#include "base/Exception.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/Win32Helpers.h"

namespace {

// Each task gets its own exception object carrying the same reason.
void FailJsonRpcTasks(std::deque<std::unique_ptr<JsonRpcTask>>& tasks, const std::string& reason) {
    for (auto& task : tasks) {
        task->Fail(std::make_exception_ptr(Exception(reason, 104)));
    }
    tasks.clear();
}

}  // namespace

JsonRpcThreadPool::JsonRpcThreadPool(std::string name, std::size_t threadCount, ClientFactory clientFactory)
    : m_name(std::move(name)), m_clientFactory(std::move(clientFactory)) {
    if (threadCount == 0) {
        throw SpecificException<105>("JsonRpcThreadPool: A pool needs at least one thread.");
    }
    // Set before any thread starts, so an early worker's WorkerEnded decrements an accurate count.
    m_liveWorkers = threadCount;
    m_workers.reserve(threadCount);
    try {
        // If creating a thread throws partway through, the workers already started must be stopped
        // and joined before the exception leaves.
        for (std::size_t i = 0; i < threadCount; ++i) m_workers.emplace_back([this] { Work(); });
    } catch (...) {
        {
            boost::lock_guard<boost::mutex> lock(m_mutex);
            m_running = false;
            // Only the threads that actually started will ever call WorkerEnded.
            m_liveWorkers = m_workers.size();
        }
        m_taskSignal.notify_all();
        for (auto& worker : m_workers) worker.join();
        throw;
    }
}

JsonRpcThreadPool::~JsonRpcThreadPool() {
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        m_running = false;
    }
    m_taskSignal.notify_all();
    // interrupt wakes a worker blocked at a boost interruption point, such as the task wait or a
    // sleep between attempts.
    for (auto& worker : m_workers) worker.interrupt();
    for (auto& worker : m_workers) worker.join();
    std::deque<std::unique_ptr<JsonRpcTask>> left;
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        // Tasks are swapped out under the lock but failed after it, so handlers never run while
        // the mutex is held.
        left.swap(m_queue);
    }
    FailJsonRpcTasks(left, m_name + " channel was stopped before the call ran");
}

uint32_t JsonRpcThreadPool::Queue(std::unique_ptr<JsonRpcTask> task) {
    uint32_t id = 0;
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        // An id is assigned even to a task that is rejected; the uint32_t counter wraps around
        // after 2^32 calls.
        id = m_nextId++;
        task->SetId(id);
        // When the task is not enqueued it stays in `task`, and the branch below fails it on the
        // caller's thread.
        if (m_running && m_liveWorkers > 0) {
            m_queue.push_back(std::move(task));
        }
    }
    if (task) {
        task->Fail(std::make_exception_ptr(Exception(m_name + " channel has no worker to run the call", 104)));
    } else {
        m_taskSignal.notify_one();
    }
    return id;
}

std::unique_ptr<JsonRpcTask> JsonRpcThreadPool::TakeTask() {
    boost::unique_lock<boost::mutex> lock(m_mutex);
    while (m_running && m_queue.empty()) m_taskSignal.wait(lock);
    // On stop, a worker leaves the queue alone; the destructor fails what remains.
    if (!m_running || m_queue.empty()) return nullptr;
    std::unique_ptr<JsonRpcTask> task = std::move(m_queue.front());
    m_queue.pop_front();
    return task;
}

void JsonRpcThreadPool::WorkerEnded() {
    std::deque<std::unique_ptr<JsonRpcTask>> orphans;
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        // During a stop the destructor owns the queue, so the last worker only fails tasks while
        // the pool is still running.
        if (--m_liveWorkers == 0 && m_running) orphans.swap(m_queue);
    }
    FailJsonRpcTasks(orphans, m_name + " channel has no worker to run the call");
}

void JsonRpcThreadPool::Work() {
    SetCurrentThreadName(m_name);
    std::unique_ptr<JsonRpcTask> task;
    try {
        // A factory that throws ends this worker, and the last such worker fails the queue.
        std::unique_ptr<JsonRpcClient> client = m_clientFactory();
        while ((task = TakeTask()) != nullptr) {
            task->Run(*client);
            // Reset after each run, so the check below sees only a task cut off mid-run.
            task.reset();
        }
    } catch (const boost::thread_interrupted&) {
        LogRecordStart(LogLevel::Log) << Prefix() << "Thread interrupted";
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Error) << Prefix() << "Error in working thread: " << failure.what();
    }
    // Fail does nothing if Run had already completed the task.
    if (task) task->Fail(std::make_exception_ptr(Exception(m_name + " call was interrupted", 104)));
    WorkerEnded();
}
