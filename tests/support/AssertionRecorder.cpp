/*
 * Routes the assertion hook into one process-wide list of expression texts, guarded by a single
 * mutex because assertions may come from any thread. The constructor empties the list before
 * installing the callback, and the destructor removes it again.
 */
#include "tests/support/AssertionRecorder.h"

#include <mutex>

#include "core/logging/AssertionHook.h"

namespace testsupport {

namespace {

std::mutex& RecordedLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& Recorded() {
    static std::vector<std::string> recorded;
    return recorded;
}

void Record(const char*, int, const char* expression) {
    std::lock_guard<std::mutex> guard(RecordedLock());
    // A null expression is stored as an empty string, so each hook call adds exactly one entry.
    Recorded().emplace_back(expression != nullptr ? expression : "");
}

}  // namespace

AssertionRecorder::AssertionRecorder() {
    Clear();
    SetAssertionCallback(&Record);
}

AssertionRecorder::~AssertionRecorder() {
    SetAssertionCallback(nullptr);
}

std::vector<std::string> AssertionRecorder::Expressions() const {
    std::lock_guard<std::mutex> guard(RecordedLock());
    return Recorded();
}

void AssertionRecorder::Clear() {
    std::lock_guard<std::mutex> guard(RecordedLock());
    Recorded().clear();
}

}  // namespace testsupport
