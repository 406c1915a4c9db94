/*
 * Runs command lines either in process, through the dispatcher over the registered commands with
 * std::cout and std::cerr redirected, or as a child of the built binary; ExpectRun checks one
 * case's exit code and both outputs.
 */
#include "AppTestSupport.h"

#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/CommandRegistration.h"
#include "cli/Commands.h"
#include "cli/Dispatcher.h"

namespace apptest {

namespace {

class StreamCapture {
public:
    // Swaps in the private buffer until destruction; m_buffer is declared before m_old, so it is
    // built before its rdbuf is taken.
    StreamCapture(std::ostream& stream) : m_stream(stream), m_old(stream.rdbuf(m_buffer.rdbuf())) {}
    ~StreamCapture() { m_stream.rdbuf(m_old); }
    std::string Text() const { return m_buffer.str(); }

private:
    std::ostream& m_stream;
    std::ostringstream m_buffer;
    std::streambuf* m_old;
};

}  // namespace

RunResult RunCommandLine(const std::vector<std::string>& arguments) {
    // The program name leads, and a null entry ends the list as in main, so the count passed is
    // the size minus one.
    std::vector<const char*> argv{"quindle"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    CommandLine::Commands commands;
    RegisterCommands(commands, BrandingIdentityPair{});
    RunResult result;
    StreamCapture out(std::cout);
    StreamCapture err(std::cerr);
    result.exitCode = CommandLine::RunCommandLine("Quindle", commands,
                                                  static_cast<int>(argv.size() - 1), argv.data());
    result.out = out.Text();
    result.err = err.Text();
    return result;
}

RunResult RunProgram(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{QUINDLE_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return testsupport::RunProgram(command);
}

void ExpectRun(const CommandLineCase& testCase) {
    std::string line;
    for (const std::string& argument : testCase.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    const RunResult result = RunCommandLine(testCase.arguments);
    EXPECT_EQ(result.exitCode, testCase.exitCode);
    // A leading "..." makes the rest a substring to find, and the whole error text is printed on a
    // mismatch.
    if (testCase.err.rfind("...", 0) == 0) {
        EXPECT_NE(result.err.find(testCase.err.substr(3)), std::string::npos) << result.err;
    } else {
        EXPECT_EQ(result.err, testCase.err);
    }
    EXPECT_EQ(result.out, testCase.out);
}

}  // namespace apptest
