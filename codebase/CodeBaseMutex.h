#pragma once

#include <atomic>
#include <mutex>
#include <thread>

// A recursive mutex that can tell whether the calling thread holds it.
// Meets the Lockable requirements (std::lock_guard, std::unique_lock).
class CodeBaseMutex {
public:
    void lock() {
        m_mutex.lock();
        Acquired();
    }
    bool try_lock() {
        if (!m_mutex.try_lock()) {
            return false;
        }
        Acquired();
        return true;
    }
    void unlock() {
        if (--m_depth == 0) {
            m_owner.store(std::thread::id(), std::memory_order_relaxed);
        }
        m_mutex.unlock();
    }
    bool IsHeldByCurrentThread() const {
        return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

private:
    void Acquired() {
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        ++m_depth;
    }

    std::recursive_mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;
};
