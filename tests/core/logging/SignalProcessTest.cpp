#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "core/logging/ConsoleInterrupt.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/logging/SignalSupport.h"
#include "platform/MessageEndpoint.h"
#include "tests/core/logging/LogTestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char kModeVariable[] = "QUINDLE_SIGNAL_CHILD_MODE";
constexpr char kFolderVariable[] = "QUINDLE_SIGNAL_CHILD_FOLDER";

// Starts this test program again, running only the child below.
pid_t StartChild(const std::string& mode, const std::string& folder) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    environment.push_back(std::string(kModeVariable) + "=" + mode);
    environment.push_back(std::string(kFolderVariable) + "=" + folder);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SignalChild.DISABLED_Run";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {program.data(), filter.data(), disabled.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    return pid;
}

// Generous: a child of a sanitized build starts slowly on a busy machine.
constexpr auto kChildPatience = std::chrono::seconds(60);

bool WaitForFile(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + kChildPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The child's status, or -1 when it did not end in time (it is then killed).
int WaitForEnd(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + kChildPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

std::vector<std::string> ChildLogLines(const std::string& folder) {
    std::vector<std::string> lines;
    for (const std::string& name : logtest::FileNames(folder + "/child")) {
        for (const std::string& line : logtest::ReadLines(folder + "/child/" + name)) lines.push_back(line);
    }
    return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& letter, const std::string& text) {
    for (const std::string& line : lines) {
        if (logtest::TextOf(line) == text && line.find("] [" + letter + "] [") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The child side: a process with a configured default logger and handlers.
TEST(SignalChild, DISABLED_Run) {
    const char* mode = std::getenv(kModeVariable);
    const char* folder = std::getenv(kFolderVariable);
    if (mode == nullptr || folder == nullptr) GTEST_SKIP();
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    Logger& logger = static_cast<Logger&>(DefaultLogger());
    logger.SetLogsLocation(folder);
    logger.SetFileBaseName("child");
    logger.SetLevel(LogLevel::Warning);

    const std::string what = mode;
    if (what == "endpoint-taken") {
        int error = 0;
        auto squatter = platform::MessageEndpoint::Listen(GetSignalPipeName(getpid()), error);
        SignalSupport::IgnoreSignal(Signal::PIPE);  // must come back although the name is taken
        std::_Exit(squatter && !SignalSupport::IsEndpointListening() ? 0 : 1);
    }
    if (what == "interrupt") {
        SignalSupport::SetCustomHandler(Signal::INT, [](Signal::Enum s) { OnConsoleInterrupt(s); });
    } else {
        SignalSupport::SetCustomHandler(Signal::TERM, [](Signal::Enum) {
            LogRecordStart(LogLevel::Log) << "TERM handled";
            std::_Exit(7);
        });
    }
    std::ofstream(std::string(folder) + "/ready") << "ready";
    // Waits for the parent's signal; ends on its own only when the parent is gone.
    const auto deadline = std::chrono::steady_clock::now() + 2 * kChildPatience;
    while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::_Exit(3);
}

TEST(SignalProcessTest, AnInterruptIsLoggedAndEndsTheProcessByAbort) {
    testsupport::TempFolder folder;
    const pid_t child = StartChild("interrupt", folder.Path());
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitForFile(folder / "ready"));
    ASSERT_EQ(kill(child, SIGINT), 0);
    const int status = WaitForEnd(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_TRUE(HasLine(ChildLogLines(folder.Path()), "L", "Process interrupted by user."));
}

TEST(SignalProcessTest, AnotherProcessIsSignalledThroughItsEndpoint) {
    testsupport::TempFolder folder;
    const pid_t child = StartChild("term", folder.Path());
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitForFile(folder / "ready"));
    EXPECT_TRUE(SignalSupport::SendSignal(child, Signal::TERM));
    const int status = WaitForEnd(child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_TRUE(HasLine(ChildLogLines(folder.Path()), "L", "TERM handled"));
}

TEST(SignalProcessTest, KillEndsAProcessAsKilledNotAsSucceeded) {
    testsupport::TempFolder folder;
    const pid_t child = StartChild("term", folder.Path());
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WaitForFile(folder / "ready"));
    EXPECT_TRUE(SignalSupport::SendSignal(child, Signal::KILL));
    const int status = WaitForEnd(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST(SignalProcessTest, StartUpGoesOnWhenTheEndpointCannotBeCreated) {
    testsupport::TempFolder folder;
    const pid_t child = StartChild("endpoint-taken", folder.Path());
    ASSERT_GT(child, 0);
    const int status = WaitForEnd(child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    bool logged = false;
    for (const std::string& line : ChildLogLines(folder.Path())) {
        if (logtest::TextOf(line).rfind("[Signal] Unable to create signal endpoint", 0) == 0) logged = true;
    }
    EXPECT_TRUE(logged);
}

}  // namespace
