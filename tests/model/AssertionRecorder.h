#pragma once

#include <string>
#include <vector>

#include "core/logging/AssertionHook.h"

// Records the expression texts that reach the assertion hook while alive.
// One recorder at a time (the hook takes a plain function pointer).
class AssertionRecorder {
public:
    AssertionRecorder() {
        Texts().clear();
        SetAssertionCallback(&Record);
    }
    ~AssertionRecorder() { SetAssertionCallback(nullptr); }
    AssertionRecorder(const AssertionRecorder&) = delete;
    AssertionRecorder& operator=(const AssertionRecorder&) = delete;

    const std::vector<std::string>& Seen() const { return Texts(); }
    void Clear() { Texts().clear(); }

private:
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }
    static void Record(const char*, int, const char* expression) {
        Texts().emplace_back(expression ? expression : "");
    }
};

// Runs `action` and returns the assertion texts it produced.
template <typename Action>
std::vector<std::string> AssertionsOf(AssertionRecorder& recorder, Action&& action) {
    recorder.Clear();
    action();
    return recorder.Seen();
}
