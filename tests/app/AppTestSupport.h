#pragma once

#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"

namespace apptest {

using RunResult = testsupport::ProgramResult;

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

}  // namespace apptest
