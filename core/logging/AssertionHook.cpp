#include "core/logging/AssertionHook.h"

#include <atomic>

namespace {

std::atomic<int> g_suppression{0};
std::atomic<AssertionCallback> g_callback{nullptr};

}  // namespace

void AssertionHook(const char* file, int line, const char* expression) {
    if (g_suppression.load() < 0) {
        return;
    }
    if (AssertionCallback callback = g_callback.load()) {
        callback(file, line, expression);
    }
}

void SetAssertionCallback(AssertionCallback callback) { g_callback.store(callback); }

int AssertionSuppressionCounter() { return g_suppression.load(); }

AssertionsDisabledScope::AssertionsDisabledScope() { --g_suppression; }

AssertionsDisabledScope::~AssertionsDisabledScope() { ++g_suppression; }
