#pragma once

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/recursive_mutex.hpp>
#include <memory>
#include <set>

// An operation that can be asked to finish soon.
class IAbortable {
public:
    virtual void Abort() = 0;
    virtual ~IAbortable() = default;
};

class IAbortRegistry {
public:
    virtual void Register(const std::shared_ptr<IAbortable>& operation) = 0;
    // An aborted operation reports its end here.
    virtual void Unregister(IAbortable* operation) = 0;
    virtual ~IAbortRegistry() = default;
};

class IAbortTrigger {
public:
    // Aborts every registered operation and waits until each has
    // unregistered or ceased to exist. Never throws: an operation whose
    // Abort fails is logged and not waited for.
    virtual void AbortAll() = 0;
    virtual ~IAbortTrigger() = default;
};

// Keeps weak references only: an operation that ends simply drops out.
// Every operation holds one recursive mutex, so an Abort may unregister
// from inside AbortAll.
class AbortRegistry : public IAbortRegistry, public IAbortTrigger {
public:
    void Register(const std::shared_ptr<IAbortable>& operation) override;
    void Unregister(IAbortable* operation) override;
    void AbortAll() override;

    size_t RegisteredCount() const;

private:
    using WeakSet = std::set<std::weak_ptr<IAbortable>, std::owner_less<std::weak_ptr<IAbortable>>>;

    bool AnyAbortingAlive() const;
    static bool AbortOne(IAbortable& operation) noexcept;
    void CheckNotLockedElsewhere() const;

    WeakSet m_registered;
    WeakSet m_aborting;
    mutable boost::recursive_mutex m_mutex;
    boost::condition_variable_any m_unregistered;
};
