/*
 * Drives NormalizeTablesCommand in-process through RunNormalize, which captures stdout and either
 * rethrows or keeps the exception text, and checks the exact report lines. Bad arguments fail
 * before any output, and the account-count case on an empty folder fails without creating files. A
 * recount only reports on a dry run, is stored on a real run, and prints no node lines on a third
 * run. The user-settings case makes each user's highest settings id current, writes that table
 * once, and skips when it already exists.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DowngradeTestSupport.h"
#include "codebase/CodeBaseTableFactory.h"
#include "commands/database/NormalizeTablesCommand.h"
#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"
#include "tests/commands/database/NormalizeTestSupport.h"

using namespace cloud;
using downgrade_test::TempFolder;

namespace {

// Without failure, an exception leaves after the capture is ended, so stdout is restored. With
// failure, the message is kept and whatever was printed before the throw is returned.
std::string RunNormalize(const std::string& path, const std::string& normalizationCase, bool dryRun,
                         std::string* failure = nullptr) {
    NormalizeTablesCommand command;
    NormalizeTablesCommandArguments arguments{path, normalizationCase, dryRun};
    testing::internal::CaptureStdout();
    try {
        command.Execute(false, arguments);
    } catch (const std::exception& error) {
        if (!failure) {
            testing::internal::GetCapturedStdout();
            throw;
        }
        *failure = error.what();
    }
    return testing::internal::GetCapturedStdout();
}

// Each bad argument must fail with its exact message and print nothing, not even the Analyzing
// header, so the checks run before the folder is looked at.
TEST(NormalizeTables, BadArgumentsAreRefusedBeforeAnythingIsRead) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    const std::string list = "sn_accounts_count, user_settings";
    struct Case {
        std::string path;
        std::string normalizationCase;
        std::string failure;
    };
    // The upper-case spelling of user_settings is refused, so the case name must match exactly.
    const Case cases[] = {
        {path, "", "Specify normalization case. Select one of " + list},
        {path, "USER_SETTINGS", "Unsupported normalization case. Select one of " + list},
        {"", "user_settings", "No path specified"},
        {path + "/missing", "user_settings", "Path " + path + "/missing does not exist"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.failure);
        std::string failure;
        EXPECT_EQ(RunNormalize(item.path, item.normalizationCase, false, &failure), "");
        EXPECT_EQ(failure, item.failure);
    }
}

// Opening the persistency would create the missing tables.
TEST(NormalizeTables, AccountCountsNeedTheirTablesAndCreateNone) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    std::string failure;
    RunNormalize(path, "sn_accounts_count", true, &failure);
    // Even a dry run fails here, naming the data file it looked for, and the still-empty folder
    // shows no table was created on the way.
    EXPECT_EQ(failure, "Table storage_node not found at " + path + "/storage_node.d");
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// Node 1 holds one account's cabinet and two account nodes; node 2 holds
// stale counts and nothing; node 3 is right already.
TEST(NormalizeTables, AccountCountsAreRecountedAndDryRunOnlyReports) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    normalizetest::WriteNodesAndOneAccount(
        path, {normalizetest::CountedNode(1, "a", 0, 0), normalizetest::CountedNode(2, "b", 3, 5),
               normalizetest::CountedNode(3, "c", 0, 0)});
    // Node 3 is already right, so it gets no line. A real run's start and finish lines end in a
    // space where a dry run's carry "(dry run)".
    const std::string changed =
        "Storage node #1: active accounts was 0, total accounts was 0, active accounts now is 1, "
        "total accounts now is 2\n"
        "Storage node #2: active accounts was 3, total accounts was 5, active accounts now is 0, "
        "total accounts now is 0\n";
    const std::string head = "Analyzing path for sn_accounts_count: \"" + path + "\"\n";
    EXPECT_EQ(RunNormalize(path, "sn_accounts_count", true),
              head + "Starting storage node accounts count normalization... (dry run)\n" + changed +
                  "Finished storage node accounts count normalization (dry run)\n");
    EXPECT_EQ(RunNormalize(path, "sn_accounts_count", false),
              head + "Starting storage node accounts count normalization... \n" + changed +
                  "Finished storage node accounts count normalization \n");
    // A second real run finds nothing to change, which shows the first one stored the counts.
    EXPECT_EQ(RunNormalize(path, "sn_accounts_count", false),
              head + "Starting storage node accounts count normalization... \n"
                     "Finished storage node accounts count normalization \n");
}

TEST(NormalizeTables, UserSettingsOfTheHighestIdBecomeCurrentOnce) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    {
        // The block ends these writers before the command opens the folder.
        CodeBaseTableFactory factory(path);
        CustomUserSettingsPersistencyCodeBase settings(factory);
        // Records are added for users 1, 2, 1. The report shows user 1's latest as #3 and user 2's
        // only one as #2, so the highest id per user wins.
        for (int user : {1, 2, 1}) {
            UserSettingsInfo record;
            record.UserId = user;
            record.Name = "v";
            settings.AddUserSettings(record);
        }
    }
    const std::string head = "Analyzing path for user_settings: \"" + path + "\"\n";
    const auto before = downgrade_test::SnapshotInput(path);
    EXPECT_EQ(RunNormalize(path, "user_settings", true),
              head + "Starting user settings normalization... (dry run)\n"
                     "User #1: current settings would be #3\n"
                     "User #2: current settings would be #2\n"
                     "Finished user settings normalization (dry run)\n");
    // The dry run leaves the input exactly as it was.
    EXPECT_EQ(downgrade_test::SnapshotInput(path), before);
    EXPECT_EQ(RunNormalize(path, "user_settings", false),
              head + "Starting user settings normalization...\nFinished user settings normalization\n");
    {
        CodeBaseTableFactory factory(path);
        CurrentUserSettingsPersistencyCodeBase current(factory);
        EXPECT_EQ(current.GetCurrentUserSettings(1).Value().UserSettingsId, 3);
        EXPECT_EQ(current.GetCurrentUserSettings(2).Value().UserSettingsId, 2);
    }
    // Once current_user_settings.d exists, the case does nothing more.
    EXPECT_EQ(RunNormalize(path, "user_settings", false),
              head + "Starting user settings normalization...\n"
                     "User settings normalization skipped: current_user_settings.d already exists\n");
}

}  // namespace
