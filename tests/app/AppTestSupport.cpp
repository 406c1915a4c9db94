#include "AppTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/CommandRegistration.h"
#include "cli/Commands.h"
#include "cli/Dispatcher.h"
#include "core/logging/AssertionHook.h"

extern char** environ;

namespace apptest {

namespace {

std::vector<std::string>& RecordedFailures() {
    static std::vector<std::string> failures;
    return failures;
}

void RecordFailure(const char*, int, const char* expression) {
    RecordedFailures().emplace_back(expression);
}

class StreamCapture {
public:
    StreamCapture(std::ostream& stream) : m_stream(stream), m_old(stream.rdbuf(m_buffer.rdbuf())) {}
    ~StreamCapture() { m_stream.rdbuf(m_old); }
    std::string Text() const { return m_buffer.str(); }

private:
    std::ostream& m_stream;
    std::ostringstream m_buffer;
    std::streambuf* m_old;
};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string MakeTemporaryFile() {
    std::string path = ::testing::TempDir() + "quindle-test-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    close(fd);
    return path;
}

}  // namespace

RunResult RunCommandLine(const std::vector<std::string>& arguments) {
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
    return RunExecutable(command);
}

RunResult RunExecutable(const std::vector<std::string>& command) {
    const std::string outPath = MakeTemporaryFile();
    const std::string errPath = MakeTemporaryFile();
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);
    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) throw std::runtime_error("cannot start " + command[0]);

    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

void ExpectRun(const CommandLineCase& testCase) {
    std::string line;
    for (const std::string& argument : testCase.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    const RunResult result = RunCommandLine(testCase.arguments);
    EXPECT_EQ(result.exitCode, testCase.exitCode);
    if (testCase.err.rfind("...", 0) == 0) {
        EXPECT_NE(result.err.find(testCase.err.substr(3)), std::string::npos) << result.err;
    } else {
        EXPECT_EQ(result.err, testCase.err);
    }
    EXPECT_EQ(result.out, testCase.out);
}

AssertionRecorder::AssertionRecorder() {
    RecordedFailures().clear();
    SetAssertionCallback(&RecordFailure);
}

AssertionRecorder::~AssertionRecorder() { SetAssertionCallback(nullptr); }

const std::vector<std::string>& AssertionRecorder::Failures() const { return RecordedFailures(); }

}  // namespace apptest
