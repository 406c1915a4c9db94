#pragma once

#include <string>
#include <vector>

namespace apptest {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs one command line (without the program name) through the dispatcher
// over the program's own commands, with standard output and error captured.
RunResult RunCommandLine(const std::vector<std::string>& arguments);

// One command line through the dispatcher and what it must give.
struct CommandLineCase {
    std::vector<std::string> arguments;
    int exitCode = 0;
    // Standard error exactly, or, when it starts with "...", a part of it.
    std::string err = {};
    std::string out = {};
};

void ExpectRun(const CommandLineCase& testCase);

// Runs the built program as a child process.
RunResult RunProgram(const std::vector<std::string>& arguments);
// Runs any program (the full path first, then its arguments) as a child
// process; bound its run time with /usr/bin/timeout where it may hang.
RunResult RunExecutable(const std::vector<std::string>& command);

// Collects the texts of failed assertions while it lives.
class AssertionRecorder {
public:
    AssertionRecorder();
    ~AssertionRecorder();
    AssertionRecorder(const AssertionRecorder&) = delete;
    AssertionRecorder& operator=(const AssertionRecorder&) = delete;

    const std::vector<std::string>& Failures() const;
};

}  // namespace apptest
