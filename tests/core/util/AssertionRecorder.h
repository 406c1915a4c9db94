#pragma once

#include <string>
#include <vector>

#include "core/logging/AssertionHook.h"

// Collects the expression texts that reach the assertion hook while alive.
class AssertionRecorder {
public:
    AssertionRecorder() {
        Texts().clear();
        SetAssertionCallback(&Record);
    }
    ~AssertionRecorder() { SetAssertionCallback(nullptr); }
    AssertionRecorder(const AssertionRecorder&) = delete;
    AssertionRecorder& operator=(const AssertionRecorder&) = delete;

    const std::vector<std::string>& Reported() const { return Texts(); }
    void Clear() { Texts().clear(); }

private:
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }
    static void Record(const char*, int, const char* expression) { Texts().push_back(expression); }
};
