#pragma once

#include <cstdint>

// Whoever wants to learn that a local process ended. The notification
// carries nothing but the process id. It runs on the state centre's watch
// thread with the centre's lock held: it must not call the centre.
class IProcessStateWaiter {
public:
    virtual ~IProcessStateWaiter() = default;
    virtual void OnProcessStateChanged(int32_t processId) = 0;
};

class IProcessStateCenter {
public:
    virtual ~IProcessStateCenter() = default;
    // The waiter is told when that process ends; -1 means every registered process.
    virtual void RegisterWaiter(IProcessStateWaiter* waiter, int32_t processId) = 0;
    // Removes every registration of the waiter.
    virtual void UnregisterWaiter(IProcessStateWaiter* waiter) = 0;
};

// The registry the process objects report to. A process is watched through
// its process descriptor (the centre keeps its own copy); registrations of
// one id are counted, so two objects for one process share one watch.
class ILocalProcessStateCenter : public IProcessStateCenter {
public:
    virtual void RegisterProcess(int32_t processId, int waitDescriptor) = 0;
    virtual void UnregisterProcess(int32_t processId) = 0;
};

// The process-wide centre: made on first use, ended at program exit.
ILocalProcessStateCenter& GetLocalProcessStateCenter();

// Access to the process-wide centre for waiters.
class ProcessStateCenter : public IProcessStateCenter {
public:
    void RegisterWaiter(IProcessStateWaiter* waiter, int32_t processId) override;
    void UnregisterWaiter(IProcessStateWaiter* waiter) override;
};
