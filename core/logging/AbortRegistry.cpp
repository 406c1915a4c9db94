#include "core/logging/AbortRegistry.h"

#include <boost/thread/locks.hpp>

#include <exception>

#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

void AbortRegistry::CheckNotLockedElsewhere() const {
    // Only this thread may hold the mutex here; try_lock succeeds for the owner.
    const bool IsLocked = m_mutex.try_lock();
    if (IsLocked) {
        m_mutex.unlock();
    }
    QUINDLE_ASSERT(IsLocked);
}

void AbortRegistry::Register(const std::shared_ptr<IAbortable>& operation) {
    boost::lock_guard<boost::recursive_mutex> lock(m_mutex);
    CheckNotLockedElsewhere();
    for (auto it = m_registered.begin(); it != m_registered.end();) {
        it = it->expired() ? m_registered.erase(it) : std::next(it);
    }
    m_registered.insert(operation);
}

void AbortRegistry::Unregister(IAbortable* operation) {
    boost::lock_guard<boost::recursive_mutex> lock(m_mutex);
    for (auto it = m_aborting.begin(); it != m_aborting.end(); ++it) {
        const std::shared_ptr<IAbortable> alive = it->lock();
        if (alive.get() == operation) {
            m_aborting.erase(it);
            break;
        }
    }
    m_unregistered.notify_all();
}

bool AbortRegistry::AnyAbortingAlive() const {
    CheckNotLockedElsewhere();
    for (const auto& weak : m_aborting) {
        if (!weak.expired()) return true;
    }
    return false;
}

bool AbortRegistry::AbortOne(IAbortable& operation) noexcept {
    // One failing operation must not keep the others from being aborted.
    try {
        operation.Abort();
        return true;
    } catch (const std::exception& error) {
        LogRecordStart(LogLevel::Warning) << "Failed to abort an operation: " << error.what();
    } catch (...) {
        LogRecordStart(LogLevel::Warning) << "Failed to abort an operation: unknown error";
    }
    return false;
}

void AbortRegistry::AbortAll() {
    boost::unique_lock<boost::recursive_mutex> lock(m_mutex);
    for (const auto& weak : m_registered) {
        if (const std::shared_ptr<IAbortable> operation = weak.lock()) {
            m_aborting.insert(operation);
            if (!AbortOne(*operation)) {
                // It was not aborted, so its end may never come: don't wait for it.
                m_aborting.erase(operation);
            }
        }
    }
    while (AnyAbortingAlive()) {
        // Destroyed operations never unregister: look again every second.
        m_unregistered.wait_for(lock, boost::chrono::seconds(1));
    }
    m_aborting.clear();
}

size_t AbortRegistry::RegisteredCount() const {
    boost::lock_guard<boost::recursive_mutex> lock(m_mutex);
    return m_registered.size();
}
