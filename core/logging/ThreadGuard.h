#pragma once

#include <thread>

// Lets an object check that it is used on the thread that created it.
class ThreadGuard {
public:
    ThreadGuard() : m_creator(std::this_thread::get_id()) {}
    bool UsedFromCreatorThread() const { return std::this_thread::get_id() == m_creator; }

private:
    std::thread::id m_creator;
};
