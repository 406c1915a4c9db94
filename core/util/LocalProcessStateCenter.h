#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/util/ProcessStateCenter.h"
#include "platform/ProcessDescriptors.h"

// Learns when registered local processes end. One watch thread polls the
// process descriptors of all registered processes and a wake-up descriptor;
// it starts with the first process registration. When a process ends, the
// waiters of its id and then those of -1 are told, once, under the lock.
// Every operation takes the one (non-recursive) lock.
class LocalProcessStateCenterPosix : public ILocalProcessStateCenter {
public:
    LocalProcessStateCenterPosix() = default;
    ~LocalProcessStateCenterPosix() override;
    LocalProcessStateCenterPosix(const LocalProcessStateCenterPosix&) = delete;
    LocalProcessStateCenterPosix& operator=(const LocalProcessStateCenterPosix&) = delete;

    void RegisterWaiter(IProcessStateWaiter* waiter, int32_t processId) override;
    void UnregisterWaiter(IProcessStateWaiter* waiter) override;
    void RegisterProcess(int32_t processId, int waitDescriptor) override;
    void UnregisterProcess(int32_t processId) override;

private:
    struct Entry {
        int32_t processId = 0;
        IProcessStateWaiter* waiter = nullptr;  // none for a process registration
        platform::UniqueDescriptor descriptor;  // process registrations only
        int32_t counter = 1;
        bool active = true;
        bool notified = false;
    };
    // Ordered by process id, then by the waiter's address (no waiter first).
    using Key = std::pair<int32_t, uintptr_t>;

    bool EnsureThreadStarted(int& error);
    void WatchLoop();
    void Notify(const std::shared_ptr<Entry>& entry);
    void CallWaiter(IProcessStateWaiter* waiter, int32_t processId);

    std::mutex m_mutex;
    std::map<Key, std::shared_ptr<Entry>> m_callbacks;
    platform::UniqueDescriptor m_wakeUp;
    std::thread m_thread;
    bool m_stopping = false;
};
