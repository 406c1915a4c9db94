/*
 * Runs a private copy of the built program as child processes doing cloud.sql.migration from
 * generated CodeBase data into SQLite files. Some runs are killed at chosen points and then
 * re-run, and the result must match an uninterrupted reference run. One fixture covers the account
 * and account_node tables, killed at lines of the program's output. The other covers
 * common_stat_history, killed once the history file has grown by a chosen share. Every target
 * prefix names five SQLite files, one per URI argument, and all table contents are read back
 * through the sqlite3 command-line tool for comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "codebase/CodeBaseTableFactory.h"
#include "model/StatisticsFields.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/AccountStatisticsPersistencyCodeBase.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Runs sqlite3 in batch mode without headers and returns its standard output. In its default list
// mode that is one row per line with columns joined by '|', which the checks below rely on.
std::string Sqlite(const std::string& file, const std::string& sql) {
    return testsupport::RunProgram({"/usr/bin/sqlite3", "-batch", "-noheader", file, sql}).out;
}

// A copy of the program (a hard link) in a folder of its own, with the
// secure configuration it reads from its folder, and a generated CodeBase
// database of accounts and account nodes.
class SqlMigrationRestartTest : public ::testing::Test {
protected:
    // The program reads secure_config.ini from its own folder, so it is hard-linked into a private
    // folder, or copied when the link cannot be made. copy_file throws on failure. The key file
    // lets the migration get past its check for key material.
    void SetUp() override {
        m_program = (m_folder.Path() / "quindle").string();
        std::error_code error;
        fs::create_hard_link(QUINDLE_BINARY, m_program, error);
        if (error) fs::copy_file(QUINDLE_BINARY, m_program);
        std::ofstream(m_folder.Path() / "secure_config.ini")
            << "[EncryptionKeys]\nUserPasswordEncryptionKey=restart test key\n";
        const std::string source = (m_data.Path() / "db").string();
        fs::create_directories(source);
        CodeBaseTableFactory tables(source);
        AccountPersistencyCodeBase accounts(tables, false);
        AccountNodePersistencyCodeBase nodes(tables, false);
        // Builds 450 accounts with matching nodes. For id 10 that gives partner 10 % 7 = 3,
        // storage node 1 + 10 % 3 = 2 and reserved storage 10 % 5 = 0.
        for (int32_t id = 1; id <= kRows; ++id) {
            AccountInfoWithPlacement row;
            row.Account.Id = id;
            row.Account.Name = NameText(OptionalNonEmptyString("account" + std::to_string(id)));
            row.Account.Password = NameText(OptionalNonEmptyString("pw"));
            row.Account.Token = NameText(OptionalNonEmptyString("token" + std::to_string(id)));
            row.Account.PartnerId = id % 7;
            row.Account.CreationTime = UnixTime::FromSeconds(id);
            // 2147483647 is the largest signed 32-bit value.
            row.Account.ExpirationTime = UnixTime::FromSeconds(2147483647);
            row.Account.RemovalTime = UnixTime();
            accounts.StoreWithId(row);
            AccountNodeInfo node;
            node.Id = id;
            node.AccountId = id;
            node.StorageNodeId = 1 + id % 3;
            node.StorageNodeGuid = "g" + std::to_string(id);
            node.ReservedStorage_Obsolete = int64_t{id % 5};
            nodes.StoreWithId(node);
        }
        // Both tables are flushed so the files are complete before any child process reads them.
        accounts.Flush();
        nodes.Flush();
    }

    // Each URI argument gets a file named from the target and the argument itself, dash included.
    // For target "killed0" that gives ".../killed0-audit-db-uri.db" and so on.
    std::vector<std::string> Command(const std::string& target) const {
        std::vector<std::string> command = {m_program, "cloud.sql.migration", "-codebase-db-path",
                                            (m_data.Path() / "db").string()};
        for (const char* name : kUriArguments) {
            command.push_back(name);
            command.push_back("sqlite://" + (m_data.Path() / (target + name + ".db")).string());
        }
        return command;
    }

    // Must match the naming in Command for the -management-db-uri argument.
    std::string Management(const std::string& target) const {
        return (m_data.Path() / (target + "-management-db-uri.db")).string();
    }

    // Both tables, every column, in id order.
    std::string Contents(const std::string& target) const {
        // The three queries run in one sqlite3 call, so their outputs come back concatenated in
        // this order.
        return Sqlite(Management(target), "SELECT * FROM Account ORDER BY Id; SELECT * FROM AccountNode ORDER BY Id; "
                                          "SELECT * FROM ReservedStorage ORDER BY AccountNodeId;");
    }

    // A failing ASSERT here returns only from this helper, and the calling test carries on.
    void RunTable(const std::string& target, const char* table) {
        std::vector<std::string> command = Command(target);
        command.push_back("-only-one-table");
        command.push_back(table);
        testsupport::ChildProgram child(command, testsupport::ChildProgram::Errors::Dropped);
        ASSERT_EQ(child.Wait(120000), 0) << child.Output();
    }

    // Runs the two tables in turn, as an operator would after a kill.
    void RunToTheEnd(const std::string& target) {
        // Same table order as the reference run, so a re-run after a kill retraces it.
        RunTable(target, "account");
        RunTable(target, "account_node");
    }

    // The target databases of one name copied under another.
    void CopyTargets(const std::string& from, const std::string& to) const {
        for (const char* name : kUriArguments) {
            fs::copy_file(m_data.Path() / (from + name + ".db"), m_data.Path() / (to + name + ".db"));
        }
    }

    // Fixes both the order of the URI arguments and the file names Command derives from them.
    static constexpr const char* kUriArguments[] = {"-audit-db-uri", "-management-db-uri", "-notification-db-uri",
                                                    "-aggregation-db-uri", "-stat-history-db-uri"};

    static constexpr int32_t kRows = 450;
    testsupport::TempFolder m_folder;
    testsupport::TempFolder m_data{testsupport::TempFolder::Place::Memory};
    std::string m_program;
};

TEST_F(SqlMigrationRestartTest, AKilledRunFollowedByARerunGivesTheUninterruptedTables) {
    // The reference's state between its two tables is where the kills of the
    // second table start from.
    RunTable("reference", "account");
    CopyTargets("reference", "account-only");
    RunTable("reference", "account_node");
    const std::string reference = Contents("reference");
    // Checks that the last account made it into the reference, as a '|'-separated row, before
    // kills are compared against it.
    ASSERT_NE(reference.find("450|account450|"), std::string::npos) << reference.substr(0, 200);

    struct KillPoint {
        const char* table;
        const char* afterText;
    };
    // The kill lands at or a little after its line: after "start migration!"
    // it falls among the row inserts, after "migration is finished!" every row
    // is written and nothing committed.
    const KillPoint points[] = {
        {"account", "migration is requested\n"},
        {"account", "start migration!\n"},
        {"account", "is being committed...\n"},
        {"account_node", "start migration!\n"},
        {"account_node", "migration is finished!"},
        {"account_node", "has been committed\n"},
    };
    // Gives each kill point its own target, killed0 to killed5, since CopyTargets cannot
    // overwrite.
    int run = 0;
    for (const KillPoint& point : points) {
        const std::string target = "killed" + std::to_string(run++);
        // The account table is in before its nodes are killed.
        if (std::string(point.table) == "account_node") CopyTargets("account-only", target);
        std::vector<std::string> command = Command(target);
        command.insert(command.end(), {"-only-one-table", point.table});
        {
            testsupport::ChildProgram child(command, testsupport::ChildProgram::Errors::Dropped);
            // WaitForText returns false if the text does not appear in time. The kill comes right
            // after the text is seen, so it may land a little later.
            ASSERT_TRUE(child.WaitForText(point.afterText, 120000)) << child.Output();
            child.Kill();
        }
        // Both tables are re-run even after an account_node kill, so re-running a finished account
        // table must leave it as it was.
        RunToTheEnd(target);
        EXPECT_EQ(Contents(target), reference) << point.table << " killed after \"" << point.afterText << "\"";
    }
}

// A statistics folder whose history expands to some 12000 daily rows (120
// batches of the history writer), for kills inside the batches.
class SqlHistoryRestartTest : public ::testing::Test {
protected:
    // Same program setup as the other fixture. The empty db folder is still needed because the
    // command takes -codebase-db-path. Each of 40 accounts gets snapshots at 320, 150 and 0 days
    // back from the base second. Adding the account number keeps the timestamps distinct.
    void SetUp() override {
        m_program = (m_folder.Path() / "quindle").string();
        std::error_code error;
        fs::create_hard_link(QUINDLE_BINARY, m_program, error);
        if (error) fs::copy_file(QUINDLE_BINARY, m_program);
        std::ofstream(m_folder.Path() / "secure_config.ini")
            << "[EncryptionKeys]\nUserPasswordEncryptionKey=restart test key\n";
        const std::string statistics = (m_data.Path() / "statdb").string();
        fs::create_directories(statistics);
        fs::create_directories(m_data.Path() / "db");
        CodeBaseTableFactory tables(statistics);
        AccountStatisticsPersistencyCodeBase history(tables);
        history.Open(nullptr);
        constexpr int64_t kJuly2019 = 1561939200;
        for (int32_t account = 0; account < 40; ++account) {
            // The formatted token is 8+1+4+1+4+1+4+1+12 = 36 characters plus the terminator, which
            // fits in 40. Account 10 gives "0000000a-0000-4000-8000-00000000000a".
            char token[40];
            std::snprintf(token, sizeof token, "%08x-0000-4000-8000-%012x", account, account);
            for (const int64_t daysBack : {int64_t{320}, int64_t{150}, int64_t{0}}) {
                StatisticsBookkeeping bookkeeping;
                bookkeeping.Timestamp = UnixTime::FromSeconds(kJuly2019 - daysBack * 86400 + account);
                bookkeeping.PartnerId = account % 5;
                StatisticsValues values;
                // UsedStorage is 1048576 × (account + daysBack). Account 2 at 150 days back gets
                // 1048576 × 152 = 159383552.
                values.Set(StatisticsField::UsedStorage, Variant(int64_t{1048576} * (account + daysBack)));
                history.UpdateCommonStatistics(token, "installation", bookkeeping, values, nullptr, nullptr);
            }
        }
    }

    // Restricts the run to common_stat_history up to the end date. Only that table's file is
    // inspected afterwards.
    std::vector<std::string> Command(const std::string& target) const {
        std::vector<std::string> command = {m_program,
                                            "cloud.sql.migration",
                                            "-codebase-db-path",
                                            (m_data.Path() / "db").string(),
                                            "-codebase-statdb-path",
                                            (m_data.Path() / "statdb").string(),
                                            "-only-one-table",
                                            "common_stat_history",
                                            "-end-date",
                                            "2019-07-01"};
        const char* names[] = {"-audit-db-uri", "-management-db-uri", "-notification-db-uri", "-aggregation-db-uri",
                               "-stat-history-db-uri"};
        for (const char* name : names) {
            command.push_back(name);
            command.push_back("sqlite://" + (m_data.Path() / (target + name + ".db")).string());
        }
        return command;
    }

    fs::path HistoryFile(const std::string& target) const {
        return m_data.Path() / (target + "-stat-history-db-uri.db");
    }

    // Every column but the row id, which a re-run may give anew to a row it
    // writes again; nothing refers to it.
    std::string Contents(const std::string& target) const {
        const std::string file = HistoryFile(target).string();
        std::string columns;
        std::istringstream names(Sqlite(file, "SELECT name FROM pragma_table_info('CommonStatisticsHistory') "
                                              "WHERE name <> 'Id';"));
        for (std::string name; std::getline(names, name);) columns += (columns.empty() ? "" : ", ") + name;
        return Sqlite(file, "SELECT " + columns + " FROM CommonStatisticsHistory ORDER BY HistoricalDate, Token;");
    }

    testsupport::TempFolder m_folder;
    testsupport::TempFolder m_data{testsupport::TempFolder::Place::Memory};
    std::string m_program;
};

// Returns 0 while the file is missing or unreadable, so polling before the file exists counts it
// as empty.
uintmax_t FileSize(const fs::path& path) {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

TEST_F(SqlHistoryRestartTest, AHistoryKilledInsideItsBatchesIsCompletedByARerun) {
    {
        testsupport::ChildProgram reference(Command("reference"), testsupport::ChildProgram::Errors::Dropped);
        ASSERT_EQ(reference.Wait(300000), 0) << reference.Output();
    }
    const std::string reference = Contents("reference");
    // 40 accounts × 320 = 12800 rows, one output line each, are what a full run yields.
    ASSERT_EQ(std::count(reference.begin(), reference.end(), '\n'), 40 * 320) << reference.substr(0, 300);

    // A batch reaches the file with its commit, so the file grows batch by
    // batch from about the size it has at the start line (a page or two may
    // come from elsewhere). Kills: at the start line, once an eighth of the
    // batches are in, and once half of them are.
    const uintmax_t referenceSize = FileSize(HistoryFile("reference"));
    const struct {
        const char* name;
        int eighths;  // of the growth a full run gives
    } kills[] = {{"at the start line", 0}, {"after an eighth", 1}, {"halfway", 4}};
    int run = 0;
    for (const auto& point : kills) {
        const std::string target = "killed" + std::to_string(run++);
        {
            testsupport::ChildProgram child(Command(target), testsupport::ChildProgram::Errors::Dropped);
            ASSERT_TRUE(child.WaitForText("[CommonStatisticsHistory] start migration!\n", 120000)) << child.Output();
            const uintmax_t start = FileSize(HistoryFile(target));
            // The file must still have room to grow. The unsigned subtraction below would wrap if
            // start exceeded referenceSize.
            ASSERT_LT(start, referenceSize);
            // Multiplying before dividing keeps precision. With start 40960 and referenceSize
            // 1089536, one eighth wants 40960 + 1048576 × 1 / 8 = 172032. With 0 eighths, wanted
            // equals start and the kill comes at once.
            const uintmax_t wanted = start + (referenceSize - start) * point.eighths / 8;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            // Stops polling when the file reaches the wanted size, when the child ends, or after
            // 120 seconds, checking every 2 ms.
            while (FileSize(HistoryFile(target)) < wanted && !child.Ended() &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            child.Kill();
        }
        const std::string left = Contents(target);
        // Counted before the re-run, for the check below and the failure message.
        const auto rows = std::count(left.begin(), left.end(), '\n');
        // A kill after the file has grown lands between two batches.
        if (point.eighths > 0) {
            EXPECT_TRUE(rows > 0 && rows < 40 * 320) << point.name << ": " << rows << " rows";
        }
        // The re-run uses the same command on the partly written target, and its result must equal
        // the reference in every column but Id.
        testsupport::ChildProgram rerun(Command(target), testsupport::ChildProgram::Errors::Dropped);
        ASSERT_EQ(rerun.Wait(300000), 0) << rerun.Output();
        EXPECT_EQ(Contents(target), reference) << "killed " << point.name << ", " << rows << " rows in";
    }
}

}  // namespace
