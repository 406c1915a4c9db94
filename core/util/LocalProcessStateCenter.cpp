#include "core/util/LocalProcessStateCenter.h"

#include <exception>
#include <vector>

#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "platform/ProcessControl.h"

namespace {

const char* const kPrefix = "[LocalProcessStateCenterWin32] ";

const void* Address(const IProcessStateWaiter* waiter) { return static_cast<const void*>(waiter); }

uintptr_t KeyOf(const IProcessStateWaiter* waiter) { return reinterpret_cast<uintptr_t>(waiter); }

}  // namespace

LocalProcessStateCenterPosix::~LocalProcessStateCenterPosix() {
    std::unique_lock<std::mutex> lock(m_mutex);
    QUINDLE_ASSERT(m_callbacks.empty());
    m_stopping = true;
    lock.unlock();
    if (m_thread.joinable()) {
        platform::SignalWakeUpDescriptor(m_wakeUp.Get());
        m_thread.join();
    }
    m_callbacks.clear();
}

void LocalProcessStateCenterPosix::RegisterWaiter(IProcessStateWaiter* waiter, int32_t processId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto entry = std::make_shared<Entry>();
    entry->processId = processId;
    entry->waiter = waiter;
    m_callbacks.emplace(Key(processId, KeyOf(waiter)), std::move(entry));
    LogRecordStart(LogLevel::Debug) << kPrefix << "Registered waiter " << Address(waiter)
                                    << " for process #" << processId << ".";
}

void LocalProcessStateCenterPosix::UnregisterWaiter(IProcessStateWaiter* waiter) {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool unregisteredSomeone = false;
    for (auto it = m_callbacks.begin(); it != m_callbacks.end();) {
        if (waiter != nullptr && it->second->waiter == waiter) {
            it = m_callbacks.erase(it);
            unregisteredSomeone = true;
        } else {
            ++it;
        }
    }
    QUINDLE_ASSERT(unregisteredSomeone);
    LogRecordStart(LogLevel::Debug) << kPrefix << "Unregistered waiter " << Address(waiter) << ".";
}

void LocalProcessStateCenterPosix::RegisterProcess(int32_t processId, int waitDescriptor) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto it = m_callbacks.find(Key(processId, 0));
    if (it != m_callbacks.end()) {
        ++it->second->counter;
        LogRecordStart(LogLevel::Debug)
            << kPrefix << "Increased process #" << processId << " reference counter.";
        return;
    }
    auto entry = std::make_shared<Entry>();
    entry->processId = processId;
    int error = platform::DuplicateDescriptor(waitDescriptor, entry->descriptor);
    if (error == 0) {
        EnsureThreadStarted(error);
    }
    if (error != 0) {
        LogRecordStart(LogLevel::Error) << kPrefix << "Unable to register process #" << processId
                                        << ": " << platform::DescribeErrno(error);
        return;
    }
    m_callbacks.emplace(Key(processId, 0), std::move(entry));
    lock.unlock();
    platform::SignalWakeUpDescriptor(m_wakeUp.Get());
    LogRecordStart(LogLevel::Debug) << kPrefix << "Registered process #" << processId << ".";
}

void LocalProcessStateCenterPosix::UnregisterProcess(int32_t processId) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto it = m_callbacks.find(Key(processId, 0));
    if (!QUINDLE_ASSERT(it != m_callbacks.end())) {
        return;
    }
    if (it->second->counter >= 2) {
        --it->second->counter;
        LogRecordStart(LogLevel::Debug)
            << kPrefix << "Reduced process #" << processId << " reference counter.";
        return;
    }
    // Notifications run under the lock and skip inactive entries, so once
    // this returns no callback for the process is running or will run.
    it->second->active = false;
    m_callbacks.erase(it);
    lock.unlock();
    platform::SignalWakeUpDescriptor(m_wakeUp.Get());
    LogRecordStart(LogLevel::Debug) << kPrefix << "Unregistered process #" << processId << ".";
}

bool LocalProcessStateCenterPosix::EnsureThreadStarted(int& error) {
    error = 0;
    if (m_thread.joinable()) {
        return true;
    }
    error = platform::CreateWakeUpDescriptor(m_wakeUp);
    if (error != 0) {
        return false;
    }
    try {
        m_thread = std::thread(&LocalProcessStateCenterPosix::WatchLoop, this);
    } catch (const std::system_error& failure) {
        error = failure.code().value();
        return false;
    }
    return true;
}

void LocalProcessStateCenterPosix::WatchLoop() {
    for (;;) {
        std::vector<std::shared_ptr<Entry>> watched;
        std::vector<int> descriptors{m_wakeUp.Get()};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) {
                return;
            }
            for (const auto& [key, entry] : m_callbacks) {
                if (entry->waiter == nullptr && entry->active && !entry->notified) {
                    watched.push_back(entry);
                    descriptors.push_back(entry->descriptor.Get());
                }
            }
        }
        std::vector<bool> readable;
        const int error = platform::PollReadable(descriptors, -1, readable);
        if (error != 0) {
            LogRecordStart(LogLevel::Error)
                << kPrefix << "Unable to watch processes: " << platform::DescribeErrno(error);
            return;
        }
        if (readable[0]) {
            platform::DrainWakeUpDescriptor(m_wakeUp.Get());
        }
        for (size_t index = 0; index < watched.size(); ++index) {
            if (readable[index + 1]) {
                Notify(watched[index]);
            }
        }
    }
}

void LocalProcessStateCenterPosix::Notify(const std::shared_ptr<Entry>& entry) {
    if (!QUINDLE_ASSERT(entry != nullptr)) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!entry->active || entry->notified) {
        return;
    }
    entry->notified = true;
    const int32_t processId = entry->processId;
    LogRecordStart(LogLevel::Debug) << kPrefix << "Notifying of process #" << processId << " status.";
    for (const int32_t id : {processId, int32_t{-1}}) {
        for (auto it = m_callbacks.lower_bound(Key(id, 0));
             it != m_callbacks.end() && it->first.first == id; ++it) {
            if (it->second->waiter != nullptr) {
                CallWaiter(it->second->waiter, processId);
            }
        }
    }
}

void LocalProcessStateCenterPosix::CallWaiter(IProcessStateWaiter* waiter, int32_t processId) {
    try {
        waiter->OnProcessStateChanged(processId);
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning) << kPrefix << "Waiter " << Address(waiter)
                                          << " callback finished with unhandled error: "
                                          << failure.what();
    } catch (...) {
        LogRecordStart(LogLevel::Warning) << kPrefix << "Waiter " << Address(waiter)
                                          << " callback finished with unknown unhandled error.";
    }
}

ILocalProcessStateCenter& GetLocalProcessStateCenter() {
    static LocalProcessStateCenterPosix center;
    return center;
}

void ProcessStateCenter::RegisterWaiter(IProcessStateWaiter* waiter, int32_t processId) {
    GetLocalProcessStateCenter().RegisterWaiter(waiter, processId);
}

void ProcessStateCenter::UnregisterWaiter(IProcessStateWaiter* waiter) {
    GetLocalProcessStateCenter().UnregisterWaiter(waiter);
}
