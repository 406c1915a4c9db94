#include "core/logging/AbortRegistry.h"

#include <boost/thread/locks.hpp>

#include "core/logging/AssertionHook.h"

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

void AbortRegistry::AbortAll() {
    boost::unique_lock<boost::recursive_mutex> lock(m_mutex);
    for (const auto& weak : m_registered) {
        if (const std::shared_ptr<IAbortable> operation = weak.lock()) {
            m_aborting.insert(operation);
            operation->Abort();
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
