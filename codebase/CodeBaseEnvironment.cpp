/*
 * Keeps the shared context's register of open tables and the environment that owns one context.
 * Destroying the environment closes every table still registered, under the context mutex, and
 * marks the context closed.
 */
#include "codebase/CodeBaseEnvironment.h"

#include <mutex>
#include <vector>

#include "codebase/CodeBaseTable.h"
#include "core/logging/AssertionHook.h"

void CodeBaseContext::AssertMutexHeld() const {
    if (m_checkMutex) {
        QUINDLE_ASSERT(m_mutex.IsHeldByCurrentThread());
    }
}

void CodeBaseContext::Register(CodeBaseTable* table) {
    m_open.insert(table);
}

void CodeBaseContext::Unregister(CodeBaseTable* table) {
    m_open.erase(table);
}

void CodeBaseContext::CloseAll() {
    std::lock_guard<CodeBaseMutex> lock(m_mutex);
    m_closed = true;
    // Iterates a copy so that a table erasing itself from m_open during CloseTable does not
    // invalidate the loop.
    const std::vector<CodeBaseTable*> open(m_open.begin(), m_open.end());
    for (CodeBaseTable* table : open) {
        table->CloseTable();
    }
    m_open.clear();
}

CodeBaseEnvironment::CodeBaseEnvironment(const Fraction& memorySize)
    : m_memorySize(memorySize.Whole()), m_context(std::make_shared<CodeBaseContext>()) {}

CodeBaseEnvironment::~CodeBaseEnvironment() {
    m_context->CloseAll();
}

std::unique_ptr<CodeBaseEnvironment> CreateCodeBaseEnvironment(const Fraction& memorySize) {
    return std::make_unique<CodeBaseEnvironment>(memorySize);
}

void DestroyCodeBaseEnvironment(std::unique_ptr<CodeBaseEnvironment>& environment) {
    environment.reset();
}
