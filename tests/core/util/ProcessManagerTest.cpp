#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/numeric/conversion/cast.hpp>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/util/PosixProcess.h"
#include "core/util/PosixProcessManager.h"
#include "tests/core/util/ProcessTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

using ::testing::HasSubstr;

ProcessStartInfo Request(std::vector<std::string> arguments, uint32_t mask = 0) {
    ProcessStartInfo request;
    request.arguments = std::move(arguments);
    request.redirectionMask = mask;
    return request;
}

std::string ReadAll(std::istream& stream) {
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

template <typename Action>
Exception CaughtException(Action action) {
    try {
        action();
    } catch (const Exception& failure) {
        return failure;
    }
    ADD_FAILURE() << "no exception";
    return Exception("", 0);
}

TEST(ProcessCredentials, SplitsUserDomainAndPassword) {
    struct Case {
        std::string credentials, fullUser, domain, user, password;
    };
    const Case cases[] = {
        {"corp\\alice:s3:cret", "corp\\alice", "corp", "alice", "s3:cret"},
        {"corp/alice:pw", "corp/alice", "corp", "alice", "pw"},
        {"a\\b/c:pw", "a\\b/c", "a", "b/c", "pw"},
        {"alice", "alice", "", "alice", ""},
        {"alice:", "alice", "", "alice", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        const ProcessCredentials parts = SplitProcessCredentials(c.credentials);
        EXPECT_EQ(parts.fullUser, c.fullUser) << c.credentials;
        EXPECT_EQ(parts.domain, c.domain) << c.credentials;
        EXPECT_EQ(parts.userName, c.user) << c.credentials;
        EXPECT_EQ(parts.password, c.password) << c.credentials;
    }
}

TEST(ProcessWaitLimit, ConvertsSecondsToMilliseconds) {
    EXPECT_EQ(WaitLimitToMilliseconds(Fraction(1, 2)), 500);
    EXPECT_EQ(WaitLimitToMilliseconds(Fraction(0, 1)), 0);
    EXPECT_EQ(WaitLimitToMilliseconds(Fraction(1, 3)), 333);
    EXPECT_EQ(WaitLimitToMilliseconds(Fraction(4294967295LL, 1000)), 4294967295LL);
    EXPECT_EQ(WaitLimitToMilliseconds(UnlimitedProcessWait()), -1);
    EXPECT_EQ(WaitLimitToMilliseconds(Fraction(-9223372036854775807LL, -1)), -1);
    try {
        WaitLimitToMilliseconds(Fraction(-1, 1));
        FAIL();
    } catch (const boost::numeric::negative_overflow& failure) {
        EXPECT_STREQ(failure.what(), "bad numeric conversion: negative overflow");
    }
    try {
        WaitLimitToMilliseconds(Fraction(4294968, 1));
        FAIL();
    } catch (const boost::numeric::positive_overflow& failure) {
        EXPECT_STREQ(failure.what(), "bad numeric conversion: positive overflow");
    }
}

TEST(ProcessStart, ExitCodeOfNormalEndAndOfSignals) {
    ProcessManager manager;
    auto exiting = manager.StartProcess(Request({"/bin/sh", "-c", "exit 3"}));
    exiting->WaitForExit();
    EXPECT_FALSE(exiting->IsRunning());
    EXPECT_EQ(exiting->GetExitCode(), 3);
    EXPECT_TRUE(exiting->Wait(Fraction(0, 1)));  // ended: returns at once

    // A process ended by a signal reports 128 plus the signal number.
    auto terminated = manager.StartProcess(Request({"sleep", "30"}));
    EXPECT_TRUE(terminated->IsRunning());
    EXPECT_EQ(terminated->GetExitCode(), kProcessStillActive);
    EXPECT_TRUE(terminated->Terminate());
    EXPECT_TRUE(terminated->Wait(Fraction(10, 1)));
    EXPECT_EQ(terminated->GetExitCode(), 128 + 15);

    auto killed = manager.StartProcess(Request({"sleep", "30"}));
    EXPECT_TRUE(killed->Kill());
    killed->WaitForExit();
    EXPECT_EQ(killed->GetExitCode(), 128 + 9);
    EXPECT_FALSE(killed->SendSignal(0));   // not a signal of the list
    EXPECT_FALSE(killed->SendSignal(99));  // outside the list
}

TEST(ProcessStart, WaitHonoursItsLimit) {
    ProcessManager manager;
    auto sleeper = manager.StartProcess(Request({"sleep", "30"}));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sleeper->Wait(Fraction(0, 1)));
    EXPECT_FALSE(sleeper->Wait(Fraction(1, 5)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_THROW(sleeper->Wait(Fraction(-1, 2)), boost::numeric::negative_overflow);
    EXPECT_THROW(sleeper->Wait(Fraction(5000000, 1)), boost::numeric::positive_overflow);
    sleeper->Kill();
    EXPECT_TRUE(sleeper->Wait(Fraction(10, 1)));
}

TEST(ProcessStart, ArgumentsReachTheChildUnsplit) {
    const std::vector<std::string> tricky = {
        "two words", "\"quoted\"", "back\\slash\\", "$(touch /tmp/quindle-injected)",
        "; rm -rf /", "*", "", "tab\there", "'single'"};
    std::vector<std::string> arguments = {"printf", "[%s]\\n"};
    arguments.insert(arguments.end(), tricky.begin(), tricky.end());
    ProcessManager manager;
    auto child = manager.StartProcess(Request(arguments, ProcessStreamFlag::Output));
    std::string expected;
    for (const std::string& argument : tricky) {
        expected += "[" + argument + "]\n";
    }
    EXPECT_EQ(ReadAll(child->GetOutputStream()), expected);
    child->WaitForExit();
    EXPECT_EQ(child->GetExitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists("/tmp/quindle-injected"));
}

TEST(ProcessStart, OnlyRedirectedStreamsAreAvailable) {
    ProcessManager manager;
    auto child = manager.StartProcess(
        Request({"/bin/sh", "-c", "echo out; echo err >&2; read line || echo no-input"},
                ProcessStreamFlag::Output));
    EXPECT_EQ(ReadAll(child->GetOutputStream()), "out\nno-input\n");
    child->WaitForExit();
    for (const auto& [name, access] :
         std::vector<std::pair<std::string, std::function<void()>>>{
             {"input", [&] { child->GetInputStream(); }},
             {"error", [&] { child->GetErrorStream(); }}}) {
        const Exception failure = CaughtException(access);
        EXPECT_EQ(failure.Code(), 13200);
        EXPECT_EQ(std::string(failure.what()), "Process has invalid " + name + " stream");
    }

    auto plain = manager.StartProcess(Request({"true"}));
    EXPECT_EQ(CaughtException([&] { plain->GetOutputStream(); }).Code(), 13200);
    plain->WaitForExit();
}

TEST(ProcessStart, TalksThroughInputOutputAndErrorPipes) {
    ProcessManager manager;
    auto child = manager.StartProcess(
        Request({"/bin/sh", "-c", "read x; echo \"got $x\"; echo \"warn $x\" >&2"},
                ProcessStreamFlag::Input | ProcessStreamFlag::Output | ProcessStreamFlag::Error));
    child->GetInputStream() << "abc\n" << std::flush;
    std::string line;
    ASSERT_TRUE(std::getline(child->GetOutputStream(), line));
    EXPECT_EQ(line, "got abc");
    ASSERT_TRUE(std::getline(child->GetErrorStream(), line));
    EXPECT_EQ(line, "warn abc");
    child->WaitForExit();
    EXPECT_EQ(child->GetExitCode(), 0);
}

TEST(ProcessStart, RedirectsIntoFiles) {
    testsupport::TempFolder folder;
    const std::string created = folder.File("new.log");
    const std::string existing = folder.File("old.log");
    const std::string input = folder.File("input.txt");
    WriteTestFile(existing, "older content\n");
    WriteTestFile(input, "from file\n");

    ProcessStartInfo request = Request({"/bin/sh", "-c", "cat; echo done; echo problem >&2"},
                                       ProcessStreamFlag::Input | ProcessStreamFlag::Output |
                                           ProcessStreamFlag::Error);
    request.redirectionFiles[ProcessStreamFlag::Input] = input;
    request.redirectionFiles[ProcessStreamFlag::Output] = created;
    request.redirectionFiles[ProcessStreamFlag::Error] = existing;
    ProcessManager manager;
    auto child = manager.StartProcess(request);
    child->WaitForExit();
    EXPECT_EQ(child->GetExitCode(), 0);

    EXPECT_EQ(testsupport::ReadTextFile(created), "from file\ndone\n");
    EXPECT_EQ(testsupport::ReadTextFile(existing), "older content\nproblem\n");  // appended
    EXPECT_EQ(ReadAll(child->GetOutputStream()), "from file\ndone\n");
    // The parent reads what the child wrote, not what the file held before.
    EXPECT_EQ(ReadAll(child->GetErrorStream()), "problem\n");
}

TEST(ProcessStart, StartsInTheWorkingDirectory) {
    testsupport::TempFolder folder;
    ProcessStartInfo request = Request({"pwd"}, ProcessStreamFlag::Output);
    request.SetWorkingDirectory(folder.Path());
    ProcessManager manager;
    auto child = manager.StartProcess(request);
    EXPECT_EQ(ReadAll(child->GetOutputStream()),
              std::filesystem::canonical(folder.Path()).string() + "\n");
    child->WaitForExit();
}

TEST(ProcessStart, FailuresNameTheirCause) {
    testsupport::TempFolder folder;
    ProcessManager manager;
    struct Case {
        ProcessStartInfo request;
        std::string text;
    };
    ProcessStartInfo badFolder = Request({"true"});
    badFolder.SetWorkingDirectory(folder.File("missing"));
    ProcessStartInfo badFile = Request({"true"}, ProcessStreamFlag::Output);
    badFile.redirectionFiles[ProcessStreamFlag::Output] = folder.File("missing/out.log");
    const Case cases[] = {
        {Request({"quindle-no-such-program"}),
         "Unable to create process: No such file or directory (\"quindle-no-such-program\")"},
        {Request({}), "Unable to create process: no program given"},
        {badFolder, "Unable to create process: No such file or directory (\"true\")"},
        {badFile, "Unable to setup pipe (file, write): No such file or directory"},
    };
    for (const Case& c : cases) {
        const Exception failure = CaughtException([&] { manager.StartProcess(c.request); });
        EXPECT_EQ(failure.Code(), 101);
        EXPECT_EQ(std::string(failure.what()), c.text);
    }
}

TEST(ProcessStart, AnotherUserOrSessionIsRefusedClearly) {
    ProcessManager manager;
    ProcessStartInfo asUser = Request({"true"});
    asUser.credentials = "corp\\alice:Secret1";
    EXPECT_FALSE(manager.CanStartProcess(asUser));
    const Exception failure = CaughtException([&] { manager.StartProcess(asUser); });
    EXPECT_EQ(failure.Code(), 232);
    EXPECT_THAT(failure.what(), HasSubstr("Unable to login as \"corp\\alice\": "));
    EXPECT_THAT(failure.what(), ::testing::Not(HasSubstr("Secret1")));

    // Without a password there is no log-on: the start is plain.
    ProcessStartInfo userOnly = Request({"true"});
    userOnly.credentials = "corp\\alice";
    EXPECT_TRUE(manager.CanStartProcess(userOnly));
    manager.StartProcess(userOnly)->WaitForExit();

    ProcessStartInfo sameSession = Request({"true"});
    sameSession.sessionId = static_cast<uint32_t>(::getsid(0));
    sameSession.interactive = true;
    EXPECT_TRUE(manager.CanStartProcess(sameSession));
    auto started = manager.StartProcess(sameSession);
    started->WaitForExit();
    EXPECT_EQ(started->GetExitCode(), 0);

    ProcessStartInfo otherSession = Request({"true"});
    otherSession.sessionId = static_cast<uint32_t>(::getsid(0)) + 1;
    EXPECT_FALSE(manager.CanStartProcess(otherSession));
    const Exception sessionFailure = CaughtException([&] { manager.StartProcess(otherSession); });
    EXPECT_EQ(sessionFailure.Code(), 101);
    EXPECT_THAT(sessionFailure.what(), HasSubstr("Cannot find interactive user session"));
}

TEST(ProcessAttach, OwnProcessById) {
    ProcessManager manager;
    auto self = manager.AttachToProcess(-1);
    EXPECT_EQ(self->GetProcessId(), static_cast<uint32_t>(::getpid()));
    EXPECT_TRUE(self->IsRunning());
    EXPECT_EQ(self->GetExitCode(), kProcessStillActive);
    EXPECT_EQ(self->GetExecutablePath(), std::filesystem::read_symlink("/proc/self/exe").string());

    const uint64_t workingSet = self->GetWorkingSetSize();
    const unsigned long long rss = StatusBytes(::getpid(), "VmRSS");
    EXPECT_GT(workingSet, 0u);
    EXPECT_NEAR(static_cast<double>(workingSet), static_cast<double>(rss), rss * 0.25);

    const char secret[] = "memory to be read back";
    char copy[sizeof secret] = {};
    EXPECT_EQ(self->ReadMemory(reinterpret_cast<uintptr_t>(secret), sizeof secret, copy),
              sizeof secret);
    EXPECT_STREQ(copy, secret);
    EXPECT_EQ(CaughtException([&] { self->ReadMemory(8, 16, copy); }).Code(), 101);
    EXPECT_THAT(CaughtException([&] { self->ReadMemory(8, 16, copy); }).what(),
                HasSubstr("Failed to read process memory: "));

    EXPECT_EQ(manager.AttachToProcess(static_cast<int32_t>(::getpid()))->GetProcessId(),
              self->GetProcessId());
}

TEST(ProcessAttach, MissingProcessAndEndedStranger) {
    ProcessManager manager;
    const Exception failure = CaughtException([&] { manager.AttachToProcess(2147483600); });
    EXPECT_EQ(failure.Code(), 101);
    EXPECT_EQ(std::string(failure.what()), "Unable to attach to process: No such process");

    auto child = manager.StartProcess(Request({"sleep", "30"}));
    auto attached = manager.AttachToProcess(static_cast<int32_t>(child->GetProcessId()));
    EXPECT_TRUE(attached->IsRunning());
    EXPECT_EQ(attached->GetExecutablePath(), "/usr/bin/sleep");
    EXPECT_TRUE(attached->Kill());
    EXPECT_TRUE(attached->Wait(Fraction(10, 1)));
    EXPECT_EQ(child->GetExitCode(), 128 + 9);
    // Only the parent learns an exit status.
    EXPECT_EQ(attached->GetExitCode(), -1);
    EXPECT_THAT(CaughtException([&] { attached->GetWorkingSetSize(); }).what(),
                HasSubstr("Unable to get process memory information: "));
}

TEST(ProcessEnumeration, ListsRunningProcessesWithParentAndName) {
    ProcessManager manager;
    auto child = manager.StartProcess(Request({"sleep", "30"}));
    auto processes = manager.EnumerateProcesses();
    ProcessInfo info;
    bool foundSelf = false;
    bool foundChild = false;
    size_t count = 0;
    while (processes->Next(info)) {
        ++count;
        if (info.processId == static_cast<uint32_t>(::getpid())) {
            foundSelf = true;
            EXPECT_EQ(info.parentProcessId, static_cast<uint32_t>(::getppid()));
            EXPECT_EQ(info.executableName,
                      std::filesystem::read_symlink("/proc/self/exe").filename().string());
        }
        if (info.processId == child->GetProcessId()) {
            foundChild = true;
            EXPECT_EQ(info.parentProcessId, static_cast<uint32_t>(::getpid()));
            EXPECT_EQ(info.executableName, "sleep");
        }
    }
    EXPECT_TRUE(foundSelf);
    EXPECT_TRUE(foundChild);
    EXPECT_GT(count, 2u);
    EXPECT_FALSE(processes->Next(info));
    child->Kill();
    child->WaitForExit();
}

}  // namespace
