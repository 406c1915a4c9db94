#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Records the expression texts that reach the assertion hook while alive.
// One recorder at a time (the hook takes a plain function pointer).
class AssertionRecorder {
public:
    AssertionRecorder();
    ~AssertionRecorder();
    AssertionRecorder(const AssertionRecorder&) = delete;
    AssertionRecorder& operator=(const AssertionRecorder&) = delete;

    // What was recorded so far (a copy: other threads may still assert).
    std::vector<std::string> Expressions() const;
    void Clear();
};

// Runs `action` and returns the assertion texts it produced.
template <typename Action>
std::vector<std::string> AssertionsOf(AssertionRecorder& recorder, Action&& action) {
    recorder.Clear();
    action();
    return recorder.Expressions();
}

}  // namespace testsupport
