// A migration that has read tables from private copies removes them at its
// end. TERM or INT arriving half way through that removal must still take
// everything that is left: the copies hold the operator's data, passwords
// among them. The removal is held half way by the platform's removal hook
// in a child that runs the program's own start-up and command line.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandRegistration.h"
#include "app/ProcessEnvironment.h"
#include "cli/Commands.h"
#include "cli/Dispatcher.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "platform/PrivateFolders.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr char kArgumentsVariable[] = "QUINDLE_STAGING_CHILD_ARGUMENTS";
constexpr char kHeldText[] = "staged copies half removed\n";
constexpr int kChildMs = 300000;

std::vector<std::string> StagingEntries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The child side: the program's start-up and command line, with the
// removal of the private copies held after their first file went.
TEST(StagingRemovalChild, DISABLED_Run) {
    const char* arguments = std::getenv(kArgumentsVariable);
    if (arguments == nullptr) GTEST_SKIP() << "runs only as the child of StagingRemovalOnSignalTest";
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    platform::SetFolderRemovalHook([](const std::string& folder) {
        if (fs::path(folder).filename().string().rfind("quindle-source-", 0) != 0) return;
        const ssize_t written = ::write(1, kHeldText, sizeof kHeldText - 1);
        static_cast<void>(written);
        for (;;) ::pause();
    });
    std::vector<std::string> line = {"quindle"};
    std::istringstream split(arguments);
    for (std::string argument; std::getline(split, argument);) line.push_back(argument);
    std::vector<char*> argv;
    for (std::string& argument : line) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int32_t exitCode = 1;
    {
        ProcessEnvironment environment;
        environment.CompleteStartUp();
        CommandLine::Commands commands;
        RegisterCommands(commands, environment.GetBrandingIdentityPairCopy());
        exitCode =
            CommandLine::RunCommandLine("Quindle", commands, static_cast<int>(line.size()), argv.data());
    }
    // Never reached while the hook holds the removal.
    std::_Exit(exitCode == 0 ? 3 : 4);
}

TEST(StagingRemovalOnSignalTest, TermOrIntWhileTheCopiesAreRemovedTakesWhatIsLeft) {
    // This test program in a folder of its own, with the configuration the
    // program reads from its folder.
    const testsupport::TempFolder programFolder;
    const std::string program = programFolder.File("quindle-child");
    std::error_code error;
    fs::create_hard_link(fs::read_symlink("/proc/self/exe"), program, error);
    if (error) fs::copy_file(fs::read_symlink("/proc/self/exe"), program);
    const testsupport::TempFolder data(testsupport::TempFolder::Place::Memory);
    std::ofstream(programFolder.File("secure_config.ini"))
        << "[EncryptionKeys]\nUserPasswordEncryptionKey=key\n";
    std::ofstream(programFolder.File("config.ini"))
        << "[Logging]\nLogsLocation=" << data.File("logs") << "\n";
    const std::string source = data.File("db");
    fs::create_directories(source);
    {
        CodeBaseTableFactory tables(source);
        AccountPersistencyCodeBase accounts(tables, false);
        for (int32_t id = 1; id <= 3; ++id) {
            AccountInfoWithPlacement row;
            row.Account.Id = id;
            row.Account.Name = NameText(OptionalNonEmptyString("account" + std::to_string(id)));
            row.Account.Password = NameText(OptionalNonEmptyString("pw"));
            row.Account.Token = NameText(OptionalNonEmptyString("token" + std::to_string(id)));
            row.Account.CreationTime = UnixTime::FromSeconds(id);
            row.Account.ExpirationTime = UnixTime::FromSeconds(2000000000);
            row.Account.RemovalTime = UnixTime();
            accounts.StoreWithId(row);
        }
        accounts.Flush();
    }
    // Without its index file the table is read from private copies (the
    // data file, the memo file and the index made on them).
    fs::remove(source + "/account.x");
    const std::string staging = data.File("programdata") + "/UnknownCompany/UnknownProduct/Temp";

    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        // Every target in memory: nothing but the copies to remove.
        testsupport::ChildProgram child(
            {"/usr/bin/env", "PROGRAMDATA=" + data.File("programdata"),
             std::string(kArgumentsVariable) + "=cloud.sql.migration\n-codebase-db-path\n" + source +
                 "\n-only-one-table\naccount",
             program, "--gtest_filter=StagingRemovalChild.DISABLED_Run", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(child.WaitForText(kHeldText, kChildMs)) << child.Output();
        const std::vector<std::string> held = StagingEntries(staging);
        const size_t left = held.size() == 1 ? StagingEntries(staging + "/" + held[0]).size() : 0;
        const int status = child.EndBy(signal);
        ASSERT_EQ(held.size(), 1u) << ::testing::PrintToString(held);
        // Half way: one copy went, the others are still there.
        EXPECT_GT(left, 0u);
        EXPECT_TRUE(WIFSIGNALED(status)) << status << child.Output();
        EXPECT_EQ(StagingEntries(staging), std::vector<std::string>{});
    }
}

}  // namespace
