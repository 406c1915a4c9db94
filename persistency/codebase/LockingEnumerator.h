/*
 * Enumerator adapters. LockingEnumerator and LockingPairEnumerator wrap an inner enumerator and
 * hold the context's mutex only while each Next runs, keeping the context alive through a shared
 * pointer. MakeLockingEnumerator builds the single-item form from an environment.
 * PairSplittingEnumerator turns an enumerator of pairs into one that fills two separate outputs.
 */
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "codebase/CodeBaseEnvironment.h"
#include "core/util/IForwardIterator.h"
#include "core/util/IPairForwardIterator.h"

// Runs every step of the inner enumerator with the environment's recursive
// mutex held. Holds the environment's context, so the mutex outlives the
// persistency object that handed the enumerator out.
template <typename T>
class LockingEnumerator : public IForwardIterator<T> {
public:
    LockingEnumerator(std::unique_ptr<IForwardIterator<T>> inner, std::shared_ptr<CodeBaseContext> context)
        : m_inner(std::move(inner)), m_context(std::move(context)) {}

    bool Next(T& item) override {
        // The lock covers only this step, so between steps other operations on the same
        // environment can run.
        std::lock_guard<CodeBaseMutex> lock(m_context->GetMutex());
        return m_inner->Next(item);
    }

private:
    std::unique_ptr<IForwardIterator<T>> m_inner;
    std::shared_ptr<CodeBaseContext> m_context;
};

// Applies the same per-step locking as LockingEnumerator to enumerators that fill two outputs at
// once.
template <typename First, typename Second>
class LockingPairEnumerator : public IPairForwardIterator<First, Second> {
public:
    LockingPairEnumerator(std::unique_ptr<IPairForwardIterator<First, Second>> inner,
                          std::shared_ptr<CodeBaseContext> context)
        : m_inner(std::move(inner)), m_context(std::move(context)) {}

    bool Next(First& first, Second& second) override {
        std::lock_guard<CodeBaseMutex> lock(m_context->GetMutex());
        return m_inner->Next(first, second);
    }

private:
    std::unique_ptr<IPairForwardIterator<First, Second>> m_inner;
    std::shared_ptr<CodeBaseContext> m_context;
};

template <typename T>
std::unique_ptr<IForwardIterator<T>> MakeLockingEnumerator(std::unique_ptr<IForwardIterator<T>> inner,
                                                          const CodeBaseEnvironment& environment) {
    // Takes the context from the environment, so the enumerator can outlive the object that
    // created it.
    return std::make_unique<LockingEnumerator<T>>(std::move(inner), environment.GetContext());
}

// A pair of outputs read together: adapts an enumerator of pairs.
template <typename First, typename Second>
class PairSplittingEnumerator : public IPairForwardIterator<First, Second> {
public:
    explicit PairSplittingEnumerator(std::unique_ptr<IForwardIterator<std::pair<First, Second>>> inner)
        : m_inner(std::move(inner)) {}

    bool Next(First& first, Second& second) override {
        // If the inner enumerator returns false, both outputs are left untouched.
        std::pair<First, Second> item;
        if (!m_inner->Next(item)) {
            return false;
        }
        // The pair's parts are moved out, since the local pair is dropped after this step.
        first = std::move(item.first);
        second = std::move(item.second);
        return true;
    }

private:
    std::unique_ptr<IForwardIterator<std::pair<First, Second>>> m_inner;
};
