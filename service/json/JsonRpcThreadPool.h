#pragma once

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/json/JsonRpcClient.h"
#include "service/json/JsonRpcTask.h"

// Worker threads that run queued JSON-RPC tasks, each over a connection of
// its own. A task is always completed: by its call, or with a failure when
// the pool stops or no worker is left to run it.
class JsonRpcThreadPool {
public:
    using ClientFactory = std::function<std::unique_ptr<JsonRpcClient>()>;

    // A pool without threads could never run a task: threadCount 0 throws 105.
    JsonRpcThreadPool(std::string name, std::size_t threadCount, ClientFactory clientFactory);
    // Stops and joins the workers (a worker sleeping between attempts is
    // interrupted); tasks still queued fail with 104.
    ~JsonRpcThreadPool();
    JsonRpcThreadPool(const JsonRpcThreadPool&) = delete;
    JsonRpcThreadPool& operator=(const JsonRpcThreadPool&) = delete;

    // Identifiers count from 0.
    uint32_t Queue(std::unique_ptr<JsonRpcTask> task);

private:
    void Work();
    std::unique_ptr<JsonRpcTask> TakeTask();
    // A worker ends; the last one fails what is queued.
    void WorkerEnded();
    std::string Prefix() const { return "[" + m_name + "ThreadPool] "; }

    std::string m_name;
    ClientFactory m_clientFactory;
    boost::mutex m_mutex;
    boost::condition_variable m_taskSignal;
    std::deque<std::unique_ptr<JsonRpcTask>> m_queue;
    uint32_t m_nextId = 0;
    bool m_running = true;
    std::size_t m_liveWorkers = 0;
    std::vector<boost::thread> m_workers;
};
