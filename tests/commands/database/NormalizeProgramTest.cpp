// "tables.normalize -case sn_accounts_count" through the real program over a
// small database folder: a dry run writes nothing, not even a missing index.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"
#include "persistency/codebase/UserSettingsTables.h"
#include "tests/commands/database/DowngradeTestSupport.h"
#include "tests/commands/database/NormalizeTestSupport.h"
#include "tests/commands/database/migration/MigrationProgram.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {

// Every file of the folder with its bytes.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
    // Keyed by file name, so two snapshots compare equal whatever order directory_iterator yields
    // entries in. The walk is not recursive, so only the folder's own files count.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder)) {
        contents[entry.path().filename().string()] = testsupport::ReadTextFile(entry.path());
    }
    return contents;
}

// Each node claims 7 active and 7 total accounts, but the helper's one account and its two
// account-node records all sit on node 1. So the recount gives node 1 1/2 and nodes 2 and 3 0/0,
// and all three nodes get a change line.
TEST(NormalizeProgramTest, DryRunWritesNothing) {
    migrationtest::MigrationProgramFolder program;
    const std::string db = program.Path("db");
    normalizetest::WriteNodesAndOneAccount(
        db, {normalizetest::CountedNode(1, "n1", 7, 7), normalizetest::CountedNode(2, "n2", 7, 7),
             normalizetest::CountedNode(3, "n3", 7, 7)});
    // Missing index files: opening a table would write them.
    for (const char* table : {"storage_node", "account", "account_node"}) {
        fs::remove(db + "/" + table + ".x");
    }
    // Taken after the index files are gone, so a dry run that recreated any of them shows up as an
    // extra key in the later snapshot.
    const std::map<std::string, std::string> before = FolderContents(db);
    const std::vector<std::string> normalize = {program.Program(), "tables.normalize", "-path", db,
                                                "-case", "sn_accounts_count"};
    // Both runs must print these lines. The checks use find, so the header and closing lines
    // around them are not pinned.
    const std::string changes =
        "Storage node #1: active accounts was 7, total accounts was 7, active accounts now is 1, "
        "total accounts now is 2\n"
        "Storage node #2: active accounts was 7, total accounts was 7, active accounts now is 0, "
        "total accounts now is 0\n"
        "Storage node #3: active accounts was 7, total accounts was 7, active accounts now is 0, "
        "total accounts now is 0\n";

    std::vector<std::string> dryRun = normalize;
    dryRun.push_back("-dry-run");
    testsupport::ChildProgram dry(dryRun);
    ASSERT_EQ(dry.Wait(120000), 0) << dry.Output();
    EXPECT_NE(dry.Output().find(changes), std::string::npos) << dry.Output();
    const std::map<std::string, std::string> after = FolderContents(db);
    // On a mismatch the message lists the files present afterwards, which points at any file the
    // dry run added.
    std::string names;
    for (const auto& [name, bytes] : after) names += name + " ";
    EXPECT_TRUE(after == before) << names;

    testsupport::ChildProgram real(normalize);
    ASSERT_EQ(real.Wait(120000), 0) << real.Output();
    EXPECT_NE(real.Output().find(changes), std::string::npos) << real.Output();
    CodeBaseTableFactory factory(db);
    StorageNodePersistencyCodeBase nodes(factory, false);
    auto iterator = nodes.EnumerateAllStorageNodes();
    StorageNodeInfo node;
    std::vector<std::string> counts;
    // Each node becomes "id active/total". The expectation is ordered, so it also relies on the
    // enumeration yielding nodes 1, 2, 3 in that order.
    while (iterator->Next(node)) {
        counts.push_back(std::to_string(node.Id.Value()) + " " + std::to_string(node.ActiveAccounts.Value()) + "/" +
                       std::to_string(node.TotalAccounts.Value()));
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"1 1/2", "2 0/0", "3 0/0"}));
}

// A stored view that is no JSON stops the normalization with the logical
// failure of the persistency, which names the record and its table.
TEST(NormalizeProgramTest, UnreadableUserSettingsAreALogicalFailure) {
    migrationtest::MigrationProgramFolder program;
    const std::string db = program.Path("db");
    fs::create_directories(db);
    // One record, id 4 for user 2, whose memo is not JSON; the expected message names that id and
    // the table.
    downgrade_test::WriteTable(db, "user_settings", UserSettingsTableStructure(), {[](ICodeBaseTable& table) {
                                   table.SetInt32(table.GetFieldPosition("id"), 4);
                                   table.SetInt32(table.GetFieldPosition("user_id"), 2);
                                   table.SetMemoValue(table.GetFieldPosition("user_set"), "{not json");
                               }});
    testsupport::ProgramRunOptions options;
    options.timeLimitSeconds = 120;
    // -machine-readable comes before the command name and gives the error the ERROR(1800): form
    // checked below. That text is compared whole, including its newline.
    const testsupport::ProgramResult result = testsupport::RunProgram(
        {program.Program(), "-machine-readable", "tables.normalize", "-path", db, "-case", "user_settings"}, options);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.err,
              "ERROR(1800):Command `tables.normalize' failed: [CustomUserSettingsPersistencyCodeBase] Cannot parse "
              "user settings value. Record #4 in table user_settings.\n");
}

// A dry run reads private copies in the program's temporary folder: a
// folder of the run's own (0700, the copies 0600) that goes when TERM or
// INT stops the run.
TEST(NormalizeProgramTest, ADryRunsCopiesArePrivateAndGoOnTermAndInt) {
    migrationtest::MigrationProgramFolder program;
    const std::string db = program.Path("db");
    const std::string temporary = program.Path("tmp");
    fs::create_directories(temporary);
    const testsupport::ScopedTemporaryFolder scoped(temporary);
    // Enough accounts that the run is still at work when it is stopped.
    migrationtest::WriteNumberedAccounts(db, 20000);
    normalizetest::WriteNodesAndOneAccount(db, {normalizetest::CountedNode(1, "n1", 7, 7)});
    // The error_code overloads end the walk instead of throwing when the run removes its folder
    // mid-listing. A folder is yielded before its contents, so with only the run's folder in
    // temporary, found[0] is that folder and the rest are the copies.
    const auto copies = [&] {
        std::vector<fs::path> found;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(temporary, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            found.push_back(it->path());
        }
        return found;
    };
    // lstat reports a link's own mode. The mask keeps the permission and special bits, and a
    // failed lstat gives 0, which matches no expected mode.
    const auto modeOf = [](const fs::path& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0u;
    };
    // A fresh run for each signal. The check on what is left behind also makes the second run
    // start from an empty temporary folder.
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t run = testsupport::SpawnProgram(
            {program.Program(), "tables.normalize", "-path", db, "-case", "sn_accounts_count", "-dry-run"},
            program.Path("dry.out"), program.Path("dry.err"));
        // Stopped once the last table is copied and every copy is the
        // owner's alone.
        const bool stopped = testsupport::StopWhen(run, [&] {
            const std::vector<fs::path> found = copies();
            const bool copied = std::any_of(found.begin(), found.end(),
                                            [](const fs::path& path) { return path.filename() == "account_node.x"; });
            // begin() + 1 skips the run's own folder, whose mode is 0700, so only the copies must
            // be 0600.
            return copied && std::all_of(found.begin() + 1, found.end(),
                                         [&](const fs::path& path) { return modeOf(path) == 0600u; });
        });
        // Read while the run is held and before any signal, since the folder is expected to be
        // gone afterwards.
        const std::vector<fs::path> held = copies();
        const unsigned folderMode = held.empty() ? 0u : modeOf(held[0]);
        ::kill(run, signal);
        ::kill(run, SIGCONT);
        // SIGCONT follows the signal because a stopped run acts on TERM or INT only once
        // continued.
        int status = 0;
        // The run is reaped before the ASSERT on StopWhen's result, so a failed check never leaves
        // a child behind.
        ASSERT_EQ(::waitpid(run, &status, 0), run);
        ASSERT_TRUE(stopped) << testsupport::ReadTextFile(program.Path("dry.err"));
        ASSERT_FALSE(held.empty());
        // rfind with position 0 tests that the folder name starts with the fixed prefix, the run's
        // pid and a dash.
        EXPECT_EQ(held[0].filename().string().rfind("quindle-normalize-" + std::to_string(run) + "-", 0), 0u)
            << held[0];
        EXPECT_EQ(folderMode, 0700u);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        for (const fs::path& left : copies()) ADD_FAILURE() << "left behind: " << left;
    }
}

}  // namespace
