/*
 * While an AssertionRecorder lives, assertion expressions reported through the assertion callback
 * are collected into one shared list. Construction clears the list and installs RecordAssertion,
 * destruction removes the callback. Only the expression text is kept.
 */
#include "CodeBaseTestSupport.h"

#include <mutex>
#include <stdexcept>

#include "core/logging/AssertionHook.h"

namespace codebase_test {

namespace {

std::mutex g_assertionMutex;
std::vector<std::string> g_assertions;

void RecordAssertion(const char*, int, const char* expression) {
    std::lock_guard<std::mutex> lock(g_assertionMutex);
    g_assertions.emplace_back(expression);
}

}  // namespace

AssertionRecorder::AssertionRecorder() {
    g_assertions.clear();
    SetAssertionCallback(&RecordAssertion);
}

AssertionRecorder::~AssertionRecorder() {
    SetAssertionCallback(nullptr);
}

// Returns the shared list itself, so later assertions show up in it; reading it takes no lock.
const std::vector<std::string>& AssertionRecorder::Expressions() const {
    return g_assertions;
}

}  // namespace codebase_test
