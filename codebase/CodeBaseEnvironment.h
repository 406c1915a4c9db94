#pragma once

#include <memory>
#include <set>
#include <string>

#include "base/Fraction.h"
#include "codebase/CodeBaseExceptions.h"
#include "codebase/CodeBaseMutex.h"

class CodeBaseTable;

// What an environment's tables share: the mutex, the mutex check, the
// free-space probe and the register of open tables. Tables keep it alive,
// so a table that outlives its environment stays safe (and closed).
class CodeBaseContext {
public:
    CodeBaseMutex& GetMutex() { return m_mutex; }
    // With the check on, every table operation reports to the assertion
    // hook when the calling thread does not hold the mutex.
    void SetMutexCheck(bool on) { m_checkMutex = on; }
    bool IsMutexCheckOn() const { return m_checkMutex; }
    void AssertMutexHeld() const;

    const FreeSpaceProbe& GetFreeSpaceProbe() const { return m_freeSpaceProbe; }
    void SetFreeSpaceProbe(FreeSpaceProbe probe) { m_freeSpaceProbe = std::move(probe); }

    bool IsClosed() const { return m_closed; }
    void Register(CodeBaseTable* table);
    void Unregister(CodeBaseTable* table);
    // Closes every table still open and refuses further opens.
    void CloseAll();

private:
    CodeBaseMutex m_mutex;
    bool m_checkMutex = false;
    bool m_closed = false;
    FreeSpaceProbe m_freeSpaceProbe;
    std::set<CodeBaseTable*> m_open;
};

// One engine context with its recursive mutex. Every table made on it
// uses that mutex; destroying the environment closes the tables still open
// on it (their objects stay valid and report themselves closed).
class CodeBaseEnvironment {
public:
    explicit CodeBaseEnvironment(const Fraction& memorySize);
    ~CodeBaseEnvironment();
    CodeBaseEnvironment(const CodeBaseEnvironment&) = delete;
    CodeBaseEnvironment& operator=(const CodeBaseEnvironment&) = delete;

    CodeBaseMutex& GetMutex() { return m_context->GetMutex(); }
    void SetMutexCheck(bool on) { m_context->SetMutexCheck(on); }
    // Memory the engine may use for buffers, in bytes (our engine keeps
    // tags in memory and does not cap them).
    int64_t GetMemorySize() const { return m_memorySize; }
    const std::shared_ptr<CodeBaseContext>& GetContext() const { return m_context; }

private:
    int64_t m_memorySize;
    std::shared_ptr<CodeBaseContext> m_context;
};

std::unique_ptr<CodeBaseEnvironment> CreateCodeBaseEnvironment(const Fraction& memorySize);
// Closes the environment's tables and frees it; the pointer is null afterwards.
void DestroyCodeBaseEnvironment(std::unique_ptr<CodeBaseEnvironment>& environment);
