/*
 * Exercises the SQL migration command in-process, and its rollback, for the aggregate, statistics
 * history, user, profile, notification queue, storage node and related tables. The fixture makes
 * three source folders (main, statistics, aggregates) and a secure configuration holding the user
 * password key. It points every target database at its own SQLite file. Each test writes source
 * rows through the code-base persistency classes, runs one table or all of them, and checks the
 * captured console text. It then reads the targets back with the sqlite3 shell, or with the
 * mariadb client when a MySQL test server is configured. Rollback tests first migrate into that
 * server, then roll the rows back into a code-base folder and compare its records.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "codebase/CodeBaseTableFactory.h"
#include "commands/database/SqlMigration.h"
#include "commands/database/SqlRollback.h"
#include "commands/database/migration/ManagementTableMigrators.h"
#include "db/ConnectionParameters.h"
#include "db/SQLiteInitializer.h"
#include "model/StatisticsFields.h"
#include "persistency/codebase/AccountLabelPersistencyCodeBase.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AutoDeploymentHistoryPersistencyCodeBase.h"
#include "persistency/codebase/AutoDeploymentPartnerSettingsPersistencyCodeBase.h"
#include "persistency/codebase/CloudJobPersistencyCodeBase.h"
#include "persistency/codebase/CustomColumnPersistencyCodeBase.h"
#include "persistency/codebase/EncryptionKeyFingerprintPersistencyCodeBase.h"
#include "persistency/codebase/EulaPersistencyCodeBase.h"
#include "persistency/codebase/LocationPersistencyCodeBase.h"
#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "persistency/codebase/MultiPurposeTokenPersistencyCodeBase.h"
#include "persistency/codebase/NotificationAmazonSesEmailPersistencyCodeBase.h"
#include "persistency/codebase/NotificationTemplatePersistencyCodeBase.h"
#include "persistency/codebase/NotificationTransportPersistencyCodeBase.h"
#include "persistency/codebase/PartnerOptionPersistencyCodeBase.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/ProductPersistencyCodeBase.h"
#include "persistency/codebase/SalesForceIntegrationPersistencyCodeBase.h"
#include "persistency/codebase/StoragePersistencyCodeBase.h"
#include "persistency/codebase/VerbPersistencyCodeBase.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/AccountProfilePersistencyCodeBase.h"
#include "persistency/codebase/AccountStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/AggregatedStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/LocationPersistencyCodeBase.h"
#include "persistency/codebase/NotificationEnginePersistencyCodeBase.h"
#include "persistency/codebase/NotificationRulePersistencyCodeBase.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodeEnvironmentPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"
#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"
#include "persistency/codebase/ViewDeliveryPersistencyCodeBase.h"
#include "persistency/codebase/UserPersistencyCodeBase.h"
#include "persistency/codebase/UserTable.h"
#include "persistency/codebase/StorageNodeTable.h"
#include "codebase/TableFileSwap.h"
#include "tests/commands/database/migration/HistoryTestDays.h"
#include "tests/commands/database/migration/MigrationConfigFixture.h"
#include "tests/commands/database/migration/MigrationProgram.h"
#include "tests/support/ProgramRun.h"

namespace {

using namespace migrationtest;
using ::testing::HasSubstr;
using ::testing::Not;

// A token in GUID form, which the history migration accepts. It sorts first of the three tokens
// used here ("1111…" < "5555…" < "aaaa…"), and the token ranges of the partial-history test rely
// on that order.
const std::string kLiveToken = "11111111-2222-3333-4444-555555555555";
// Differs from kLiveToken only in its first group. It sorts after every other token, so its rows
// come last under ORDER BY Token. In the common history test it belongs to a removed account.
const std::string kRemovedToken = "aaaaaaaa-2222-3333-4444-555555555555";

// Source folders (main, statistics, aggregates), five SQLite targets read
// back with the sqlite3 shell, and the secure configuration; the command
// runs in-process.
class StatisticsAndUserTablesTest : public migrationtest::MigrationConfigTest {
protected:
    // The base setup runs first, so m_folder exists before the folders and the configuration file
    // are made inside it.
    void SetUp() override {
        MigrationConfigTest::SetUp();
        // The initializer lives for the whole test. TearDown drops it before the base teardown,
        // the reverse of the order here.
        m_sqlite = std::make_unique<db::SQLiteInitializer>(0);
        // These folder names are the ones Arguments passes as the main, statistics and aggregate
        // source paths.
        for (const char* folder : {"db", "statdb", "aggrdb"}) std::filesystem::create_directories(Folder(folder));
        // The key under [EncryptionKeys] is what the user and storage node passwords are
        // enciphered and deciphered with. The wrong-key rollback test overwrites this file with
        // another key.
        std::ofstream(m_folder.Path() / "secure_config.ini") << "[EncryptionKeys]\nUserPasswordEncryptionKey=k\n";
    }
    void TearDown() override {
        m_sqlite.reset();
        MigrationConfigTest::TearDown();
    }

    // A subfolder of the test folder, e.g. Folder("db") gives "<test folder>/db".
    std::string Folder(const std::string& name) const { return (m_folder.Path() / name).string(); }
    // Each target is a ".db" file beside the source folders, e.g. Target("audit") gives "<test
    // folder>/audit.db". Sqlite() reads the same files.
    std::string Target(const std::string& name) const { return (m_folder.Path() / (name + ".db")).string(); }

    // An empty table name runs every step, as the full-run tests do. Foreign key checks are off
    // unless a test passes true to see partner or location ordering.
    cloud::SqlMigrationArguments Arguments(const std::string& table, bool foreignKeys = false) const {
        cloud::SqlMigrationArguments arguments;
        arguments.codebaseDbPath = Folder("db");
        arguments.codebaseStatdbPath = Folder("statdb");
        arguments.codebaseAggrdbPath = Folder("aggrdb");
        // The table name goes through as given. Tests use lower and upper case forms of it.
        arguments.onlyOneTable = table;
        arguments.auditDbUri = "sqlite://" + Target("audit");
        arguments.managementDbUri = "sqlite://" + Target("management");
        arguments.notificationDbUri = "sqlite://" + Target("notification");
        arguments.aggregationDbUri = "sqlite://" + Target("aggregation");
        arguments.statHistoryDbUri = "sqlite://" + Target("history");
        // The flag is inverted: the default false here disables the checks.
        arguments.disableForeignKeyChecks = !foreignKeys;
        return arguments;
    }

    // Runs the command with stdout captured and returns the console text. If the command throws, a
    // null `failure` turns the exception into a test failure. Otherwise the message is stored in
    // `failure` and the test goes on.
    std::string Migrate(const cloud::SqlMigrationArguments& arguments, std::string* failure = nullptr) {
        // Every path below ends the capture exactly once, so a later Migrate or Rollback can start
        // its own capture.
        testing::internal::CaptureStdout();
        try {
            cloud::SqlMigration().Execute(false, arguments);
        } catch (const std::exception& error) {
            // Reported once the capture has ended: a failure reported
            // during it would go into the console text only.
            const std::string console = testing::internal::GetCapturedStdout();
            // Tests that expect a refusal pass `failure`. All others get the error and the console
            // text in the failure report.
            if (failure == nullptr) {
                ADD_FAILURE() << error.what() << "\n" << console;
            } else {
                *failure = error.what();
            }
            // The text printed before the throw is still returned, so tests can look for the
            // "Error!" lines.
            return console;
        }
        return testing::internal::GetCapturedStdout();
    }

    // Runs the sqlite3 shell on the named target, without a header and with '|' between columns.
    // Stderr is merged, so an SQL error shows up in the returned text instead of an empty result.
    // Because the SQL is wrapped in double quotes, queries may use single-quoted literals only.
    // Several statements separated by ';' run in one call.
    std::string Sqlite(const std::string& database, const std::string& sql) const {
        return testsupport::ShellOutput("sqlite3 -batch -noheader -separator '|' '" + Target(database) +
                                        "' \"" + sql + "\" 2>&1");
    }

    // Created in SetUp and reset in TearDown.
    std::unique_ptr<db::SQLiteInitializer> m_sqlite;
};

// Writes two aggregates with 2503 values in all into the aggregate folder, then migrates only the
// aggregation database. Two values with a negative partner must be dropped with warnings, and
// every other value arrives, including one that needs more than 32 bits.
TEST_F(StatisticsAndUserTablesTest, AggregatesGoInThousandsAndNegativePartnersAreDroppedInBothPaths) {
    {
        // The aggregate source folder, closed with the braces before the migration reads it.
        CodeBaseTableFactory tables(Folder("aggrdb"));
        AggregatedStatisticsPersistencyCodeBase aggregates(tables);
        StatisticsAggregateDescriptor descriptor;
        descriptor.Name = "used storage";
        descriptor.Expression = "SUM(US)";
        descriptor.Timestamp = UnixTime::FromSeconds(1000);
        // The first aggregate added. The read-back expects it as Id 1 and the second as Id 2.
        const int32_t big = aggregates.AddAggregate(descriptor);
        descriptor.Name = "accounts";
        // Reuses the descriptor with only its name changed.
        const int32_t small = aggregates.AddAggregate(descriptor);
        // 2502 values: one negative partner inside the first full batch and
        // one in the tail; 2500 remain, two batches and 500 single rows.
        for (int32_t i = 0; i < 2502; ++i) {
            // Only i = 10 and i = 2400 get partner -1. Every other value has a partner from 0 to
            // 6, so MIN(Partner) of the survivors is 0.
            const int32_t partner = i == 10 || i == 2400 ? -1 : i % 7;
            // The value equals i. That lets the sum of the survivors be computed in closed form
            // below.
            aggregates.InsertAggregatedValue(big, partner, TimeSeriesPoint{UnixTime::FromSeconds(100000 + i), i}, 1);
        }
        // The value 2^40 = 1099511627776 checks that a value beyond 32 bits survives the migration
        // unchanged.
        aggregates.InsertAggregatedValue(small, 3, TimeSeriesPoint{UnixTime::FromSeconds(5), int64_t{1} << 40}, 9);
    }
    const std::string console = Migrate(Arguments("aggregation"));
    EXPECT_THAT(console, HasSubstr("[Aggregates] preparing for migration...\n[Aggregates] start migration!\n"));
    size_t warnings = 0;
    // Counts every occurrence by restarting the search one character past the previous hit.
    for (size_t at = console.find("Warning! "); at != std::string::npos; at = console.find("Warning! ", at + 1)) {
        ++warnings;
    }
    EXPECT_EQ(warnings, 3u) << console;  // the two values and the total
    EXPECT_THAT(console, HasSubstr("[Aggregates] Warning! migration warning for record number 10: Record with "
                                   "negative partner ID\n"));
    EXPECT_THAT(console, HasSubstr("[Aggregates] Warning! migration warning for record number 2399: Record with "
                                   "negative partner ID\n"));
    EXPECT_THAT(console, HasSubstr("2 values with a negative partner ID were not migrated\n"));
    // 2502 values of the first aggregate plus one of the second make 2503; the two with a negative
    // partner leave 2501.
    EXPECT_THAT(console, HasSubstr("migration is finished! 2501 records were processed\n"));
    EXPECT_THAT(console, HasSubstr("Database \"aggregation\" migration transaction has been committed\n"));
    EXPECT_EQ(Sqlite("aggregation", "SELECT Id, Name FROM Aggregate ORDER BY Id"), "1|used storage\n2|accounts\n");
    // Aggregate 1 keeps 2500 values whose sum is 0+…+2501 = 2501·2502/2 = 3128751, minus 10 and
    // 2400, giving 3126341. Aggregate 2 has its one value, with partner 3.
    EXPECT_EQ(Sqlite("aggregation", "SELECT Aggregate, COUNT(*), MIN(Partner), SUM(Value) FROM AggregateValue GROUP BY "
                                    "Aggregate"),
              "1|2500|0|" + std::to_string(2501LL * 2502 / 2 - 10 - 2400) + "\n2|1|3|1099511627776\n");
}

// History rows of the statistics folder: each update of a later day files
// the previous one.
void WriteCommonHistory(const std::string& folder, const std::string& token, const std::vector<int64_t>& times) {
    // Opens the statistics folder and files one common statistics update per time for `token`.
    // Each later update files the history of the previous one.
    CodeBaseTableFactory tables(folder);
    AccountStatisticsPersistencyCodeBase statistics(tables);
    // The persistency is opened before the updates are written.
    statistics.Open(nullptr);
    for (const int64_t time : times) {
        StatisticsBookkeeping bookkeeping;
        bookkeeping.Timestamp = UnixTime::FromSeconds(time);
        // Every update uses partner 4. Only the token and time vary between rows.
        bookkeeping.PartnerId = 4;
        StatisticsValues values;
        // UsedStorage is set to the update time, so each migrated row shows which update it came
        // from.
        values.Set(StatisticsField::UsedStorage, Variant(time));
        statistics.UpdateCommonStatistics(token, "installation", bookkeeping, values, nullptr, nullptr);
    }
}

// Builds a removed account and history for a live, a removed and a malformed token. It checks the
// expansion into one row per day and that a rerun after a partial loss restores the same rows.
TEST_F(StatisticsAndUserTablesTest, CommonHistoryIsExpandedToDaysAndARerunWritesTheSameRows) {
    {
        CodeBaseTableFactory tables(Folder("db"));
        AccountPersistencyCodeBase accounts(tables);
        AccountInfoWithPlacement row;
        // The account row carries kRemovedToken and a removal time one hour into June 25. That
        // limits the removed token's history to that day.
        row.Account.Id = 1;
        row.Account.Name = NameText(OptionalNonEmptyString("removed"));
        row.Account.Password = NameText(OptionalNonEmptyString("pw"));
        row.Account.Token = NameText(OptionalNonEmptyString(kRemovedToken));
        row.Account.RemovalTime = UnixTime::FromSeconds(kJune25 + 3600);
        accounts.StoreWithId(row);
        accounts.Flush();
    }
    // The live token files 06-20 and 06-25 (the last update stays current);
    // the removed one 06-20 only, up to its removal day. An update before
    // 2012 and one of a malformed token are filed too and dropped.
    WriteCommonHistory(Folder("statdb"), kLiveToken, {kJune20 + 3600, kJune25 + 3600, kJune30 + 3600});
    // The second update comes after the account's removal day, so it contributes no days.
    WriteCommonHistory(Folder("statdb"), kRemovedToken, {kJune20 + 7200, kJune30});
    // A token that is not a GUID. Both of its rows are reported as not migrated.
    WriteCommonHistory(Folder("statdb"), "not-a-guid", {kJune20, kJune25});
    // The account step runs first so the history step finds accounts; the console below must not
    // say "holds no accounts".
    Migrate(Arguments("account"));

    cloud::SqlMigrationArguments arguments = Arguments("common_stat_history");
    // The end date bounds the expansion: days run up to June 30 and stop before July 1.
    arguments.endDate = kJuly1;
    const std::string console = Migrate(arguments);
    EXPECT_THAT(console, HasSubstr("[CommonStatisticsHistory] start migration!\n"));
    EXPECT_THAT(console, Not(HasSubstr("holds no accounts")));
    EXPECT_THAT(console, HasSubstr("2 history rows were not migrated: 0 older than 2012-01-01, 2 with a token that "
                                   "is not a GUID (record numbers 6, 7; they were not written to the log, which "
                                   "is not at level Debug"));
    const std::string days =
        "SELECT Token, date(HistoricalDate, 'unixepoch'), Timestamp FROM CommonStatisticsHistory ORDER BY 1, 2";
    // The rows of the first run are kept as the reference for the rerun below.
    const std::string expected = Sqlite("history", days);
    std::string live;
    // The live token gives 11 days, June 20 to 30. Days 20 to 24 carry the June 20 update's stamp
    // and days 25 to 30 the June 25 one. For example, day 24 gives kJune20+3600 and day 25 gives
    // kJune25+3600. The June 30 update is the current one and adds no history rows.
    for (int day = 20; day <= 30; ++day) {
        live += kLiveToken + "|2019-06-" + std::to_string(day) + "|" +
                std::to_string((day < 25 ? kJune20 : kJune25) + 3600) + "\n";
    }
    std::string removed;
    // The removed token gives 6 days, June 20 to 25, all with its first update's stamp. Its
    // expansion stops at the removal day.
    for (int day = 20; day <= 25; ++day) {
        removed += kRemovedToken + "|2019-06-" + std::to_string(day) + "|" + std::to_string(kJune20 + 7200) + "\n";
    }
    // The live rows come before the removed ones because the query orders by token and "1111…"
    // sorts before "aaaa…".
    EXPECT_EQ(expected, live + removed);

    // A run cut short leaves some of the rows; running again completes
    // them without doubling any.
    Sqlite("history", "DELETE FROM CommonStatisticsHistory WHERE HistoricalDate > " + std::to_string(kJune25) +
                          "; DELETE FROM MigrationCommittedRange");
    Migrate(arguments);
    // Equality with the first run shows the rerun restored the missing days and doubled none of
    // the kept ones.
    EXPECT_EQ(Sqlite("history", days), expected);
}

// Runs one statement with the mariadb client against a server URI. The password goes through
// MYSQL_PWD. -N drops the column names and -B gives tab-separated rows. The database name is the
// URI path without its leading '/', so a path "/x" names database "x". Stderr is merged into the
// result.
std::string MariaDb(const std::string& serverUri, const std::string& sql) {
    const db::DatabaseUri uri = db::DatabaseUri::Parse(serverUri);
    return testsupport::ShellOutput("MYSQL_PWD='" + uri.password + "' mariadb -N -B -h " + uri.host + " -P " +
                                    uri.port + " -u " + uri.user + " " + uri.path.substr(1) + " -e \"" + sql +
                                    "\" 2>&1");
}

// The history moved in token and date parts, some overlapping, gives the
// rows of one whole run on both back-ends; a part that an earlier part holds
// whole is skipped.
TEST_F(StatisticsAndUserTablesTest, HistoryInOverlappingPartsGivesTheRowsOfOneRun) {
    // A third token that sorts between kLiveToken and kRemovedToken. Its rows fall into the second
    // and third parts below.
    const std::string thirdToken = "55555555-2222-3333-4444-555555555555";
    WriteCommonHistory(Folder("statdb"), kLiveToken, {kJune20 + 3600, kJune25 + 3600, kJune30 + 3600});
    WriteCommonHistory(Folder("statdb"), thirdToken, {kJune20 + 60, kJune28 + 60});
    WriteCommonHistory(Folder("statdb"), kRemovedToken, {kJune25 + 7200});
    // Ordering by token and then date gives one fixed order, so the outputs of both back-ends can
    // be compared as text.
    const std::string rows =
        "SELECT Token, HistoricalDate, Timestamp, UsedStorage FROM CommonStatisticsHistory ORDER BY 1, 2";
    cloud::SqlMigrationArguments whole = Arguments("common_stat_history");
    whole.endDate = kJuly1;
    Migrate(whole);
    const std::string expected = Sqlite("history", rows);
    // 11 live days (June 20 to 30), 11 days of the third token, and 6 of the removed token (June
    // 25 to 30). No account is migrated here, so the removed token is not cut at a removal day.
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 11 + 11 + 6);

    // One partial run: a token range, a date range, and whether the command should skip it as
    // already committed.
    struct Part {
        std::string startToken;
        std::string endToken;
        int64_t startDate;
        int64_t endDate;
        bool skipped;
    };
    // The first part takes tokens below "5", which is the live token, over all dates. The second
    // takes "5" and above, the third and removed tokens, up to June 25. The third part starts at
    // "4" with dates from the day before June 25, so it overlaps the second. The fourth repeats
    // the third. The fifth ("1" to "2", June 25 to 28) lies inside the first.
    const Part parts[] = {
        {"", "5", 0, kJuly1, false},
        {"5", "", 0, kJune25, false},
        {"4", "", kJune25 - 86400, kJuly1, false},  // overlaps the day before
        {"4", "", kJune25 - 86400, kJuly1, true},   // the same part again
        {"1", "2", kJune25, kJune28, true},         // inside the first part
    };
    // Runs every part into `historyUri`. It expects the skip message exactly for the parts marked
    // skipped, and reports the range and the console otherwise.
    const auto migrateParts = [&](const std::string& historyUri) {
        for (const Part& part : parts) {
            cloud::SqlMigrationArguments arguments = Arguments("common_stat_history");
            arguments.statHistoryDbUri = historyUri;
            arguments.startToken = part.startToken;
            arguments.endToken = part.endToken;
            arguments.startDate = part.startDate;
            arguments.endDate = part.endDate;
            const std::string console = Migrate(arguments);
            EXPECT_EQ(console.find("was committed by an earlier run") != std::string::npos,
                      part.skipped)
                << part.startToken << ".." << part.endToken << "\n"
                << console;
        }
    };
    // A fresh SQLite file, so the parts alone must rebuild what the whole run wrote.
    migrateParts("sqlite://" + Target("history-parts"));
    EXPECT_EQ(testsupport::ShellOutput("sqlite3 -batch -noheader -separator '|' '" + Target("history-parts") +
                                       "' \"" + rows + "\" 2>&1"),
              expected);

    // The skip comes after the SQLite half, so that half still runs without a server.
    if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
    dbtest::TestDatabase server(dbtest::Target::MySql);
    migrateParts(server.Uri());
    std::string tabbed = expected;
    // mariadb -B separates columns with tabs, so the SQLite reference is converted before
    // comparing.
    std::replace(tabbed.begin(), tabbed.end(), '|', '\t');
    EXPECT_EQ(MariaDb(server.Uri(), rows), tabbed);
}

// Moves a long history into a MySQL server and checks that every day arrives with the right stamp
// and that no error is printed.
TEST_F(StatisticsAndUserTablesTest, CommonHistoryReachesMariaDbFromItsWorkerThread) {
    if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
    dbtest::TestDatabase server(dbtest::Target::MySql);
    // 300 days of one row: three full batches handed over while reading.
    WriteCommonHistory(Folder("statdb"), kLiveToken, {kJuly1 - 300 * 86400 + 60, kJuly1 + 60});
    // The table name is given in upper case and is still accepted.
    cloud::SqlMigrationArguments arguments = Arguments("COMMON_STAT_HISTORY");
    arguments.statHistoryDbUri = server.Uri();
    arguments.endDate = kJuly1;
    const std::string console = Migrate(arguments);
    EXPECT_THAT(console, HasSubstr("[CommonStatisticsHistory] "));
    EXPECT_THAT(console, Not(HasSubstr("Error!")));
    const db::DatabaseUri uri = db::DatabaseUri::Parse(server.Uri());
    const std::string rows = testsupport::ShellOutput(
        "MYSQL_PWD='" + uri.password + "' mariadb -N -B -h " + uri.host + " -P " + uri.port + " -u " +
        uri.user + " " + uri.path.substr(1) +
        " -e \"SELECT COUNT(*), COUNT(DISTINCT HistoricalDate), MIN(Timestamp), MAX(Timestamp) FROM "
        "CommonStatisticsHistory\" 2>&1");
    const std::string stamp = std::to_string(kJuly1 - 300 * 86400 + 60);
    // Each of the 300 rows has its own day, and all carry the first update's stamp, so MIN and MAX
    // of Timestamp are equal.
    EXPECT_EQ(rows, "300\t300\t" + stamp + "\t" + stamp + "\n");
}

// Files plugin statistics for two data sources that drop in and out across three updates. It
// checks that each data source's history runs on its own rows.
TEST_F(StatisticsAndUserTablesTest, PluginHistoryIsExpandedPerDataSource) {
    {
        CodeBaseTableFactory tables(Folder("statdb"));
        AccountStatisticsPersistencyCodeBase statistics(tables);
        statistics.Open(nullptr);
        // Data source 3 is in every update. Data source 5 is missing from the June 25 update.
        const struct {
            int64_t time;
            std::vector<int32_t> dataSources;
        } updates[] = {{kJune20 + 3600, {3, 5}}, {kJune25 + 3600, {3}}, {kJune30 + 3600, {3, 5}}};
        for (const auto& update : updates) {
            StatisticsBookkeeping bookkeeping;
            bookkeeping.Timestamp = UnixTime::FromSeconds(update.time);
            IAccountStatisticsPersistency::PluginValues values;
            for (const int32_t dataSource : update.dataSources) values[dataSource] = StatisticsValues();
            statistics.UpdatePluginStatistics(kLiveToken, "installation", 1, bookkeeping, values, nullptr, nullptr);
        }
    }
    cloud::SqlMigrationArguments arguments = Arguments("plugin_stat_history");
    arguments.endDate = kJuly1;
    const std::string console = Migrate(arguments);
    EXPECT_THAT(console, HasSubstr("[PluginStatisticsHistory] start migration!\n"));
    // No account step runs here, so the missing accounts are only warned about and the migration
    // still goes on.
    EXPECT_THAT(console, HasSubstr("Warning! migration warning for record number 0: The management database holds "
                                   "no accounts"));
    // Each data source runs up to the end date on its own rows.
    EXPECT_EQ(Sqlite("history", "SELECT Plugin, Timestamp, COUNT(*), MIN(date(HistoricalDate, 'unixepoch')), "
                                "MAX(date(HistoricalDate, 'unixepoch')) FROM PluginStatisticsHistory GROUP BY 1, 2 "
                                "ORDER BY 1, 2"),
              "3|" + std::to_string(kJune20 + 3600) + "|5|2019-06-20|2019-06-24\n3|" +
                  std::to_string(kJune25 + 3600) + "|6|2019-06-25|2019-06-30\n5|" + std::to_string(kJune20 + 3600) +
                  "|11|2019-06-20|2019-06-30\n");
}

// Runs every step on sources with no rows. First the folders are empty and must be refused; then
// they hold empty tables and must pass; a rerun must skip everything.
TEST_F(StatisticsAndUserTablesTest, AFullRunOfEmptySourcesTakesEveryStepAndCommitsFourDatabases) {
    cloud::SqlMigrationArguments arguments = Arguments("");
    // Empty folders are refused, naming the folder and the first table missing.
    std::string failure;
    // The folders exist but hold no tables yet, so the command throws and the message is kept.
    Migrate(arguments, &failure);
    EXPECT_THAT(failure, HasSubstr("The source folder \"" + Folder("db") + "\" has no table \"audit\""));
    // Creates the empty source tables in all three folders.
    CreateEmptySources(Folder("db"), Folder("statdb"), Folder("aggrdb"));
    const std::string console = Migrate(arguments);
    size_t requested = 0;
    // Counts the request line that each step prints. The full run is expected to request 36 steps.
    for (size_t at = console.find(" migration is requested\n"); at != std::string::npos;
         at = console.find(" migration is requested\n", at + 1)) {
        ++requested;
    }
    EXPECT_EQ(requested, 36u);
    for (const char* database : {"audit", "management", "notification", "aggregation"}) {
        EXPECT_THAT(console, HasSubstr(std::string("Database \"") + database +
                                       "\" migration transaction has been committed\n"));
    }
    EXPECT_THAT(console, Not(HasSubstr("Warning!")));
    EXPECT_THAT(console, Not(HasSubstr("Error!")));
    // A second run finds every step committed.
    const std::string again = Migrate(arguments);
    EXPECT_THAT(again, HasSubstr("Table \"PLUGIN_STAT_HISTORY\" was committed by an earlier run"));
    EXPECT_THAT(again, Not(HasSubstr("start migration!")));
}

// Migrates three users, one stored deleted. Their deletion must show in RemovalTime, and no
// clear-text password may reach the target.
TEST_F(StatisticsAndUserTablesTest, UsersKeepTheirDeletionAndLoseTheirClearPasswords) {
    {
        CodeBaseTableFactory tables(Folder("db"));
        UserPersistencyCodeBase users(tables);
        for (int32_t id = 1; id <= 3; ++id) {
            UserInfo user;
            user.Id = id;
            user.PartnerId = 2;
            user.Name = NameText(OptionalNonEmptyString("user" + std::to_string(id)));
            user.Password = NameText(OptionalNonEmptyString("secret" + std::to_string(id)));
            // Only the user with Id 2 is stored deleted.
            users.StoreWithId(user, id == 2);
        }
        users.Flush();
    }
    const std::string console = Migrate(Arguments("user"));
    EXPECT_THAT(console, HasSubstr("migration is finished! 3 records were processed"));
    // The deleted user arrives with RemovalTime 2 and the others with 0.
    EXPECT_EQ(Sqlite("management", "SELECT Id, Name, RemovalTime FROM User ORDER BY Id"),
              "1|user1|0\n2|user2|2\n3|user3|0\n");
    // Every source password starts with "secret", so a count of 0 shows none was stored as given.
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM User WHERE Password LIKE 'secret%'"), "0\n");
}

// Three profiles of one partner share a name, and the clashes must be renamed. It then checks that
// a clash on the Id fails instead of renaming, and that a missing partner skips the profile when
// foreign keys are checked.
TEST_F(StatisticsAndUserTablesTest, ProfilesAreRenamedOnATakenNameAndSkippedWithoutTheirPartner) {
    {
        CodeBaseTableFactory tables(Folder("db"));
        AccountProfilePersistencyCodeBase profiles(tables);
        // The same partner and the same name three times, so the second and third profiles clash
        // on the name.
        for (int32_t i = 0; i < 3; ++i) {
            AccountProfileInfo profile;
            profile.PartnerId = 6;
            profile.Name = NameText(OptionalNonEmptyString("nightly"));
            profile.ProfileData = AccountProfileData();
            profiles.AddAccountProfile(profile);
        }
    }
    const std::string console = Migrate(Arguments("account_profile"));
    // The third profile clashes twice, first with "nightly" and then with "nightly - clone", so a
    // second suffix is added.
    EXPECT_THAT(console, HasSubstr("[AccountProfile] Warning! Duplicated partner profile name. AccountProfile(Id: 3, "
                                   "PartnerId: 6, Name: \"nightly - clone\") will be renamed to \"nightly - clone - "
                                   "clone\"\n"));
    EXPECT_THAT(console, HasSubstr("migration is finished! 3 records were processed"));
    EXPECT_EQ(Sqlite("management", "SELECT Id, Name FROM AccountProfile ORDER BY Id"),
              "1|nightly\n2|nightly - clone\n3|nightly - clone - clone\n");

    // A taken id cannot be cured by renaming: the record fails after a
    // bounded number of renames instead of renaming for ever.
    Sqlite("management", "DELETE FROM AccountProfile WHERE Id <> 1; DELETE FROM MigrationCommittedStep; "
                         "UPDATE AccountProfile SET Name = 'other'");
    std::string failure;
    const std::string taken = Migrate(Arguments("account_profile"), &failure);
    EXPECT_FALSE(failure.empty());
    EXPECT_THAT(taken, HasSubstr("[AccountProfile] Error! "));
    // The target is unchanged, so nothing of the failed step was kept.
    EXPECT_EQ(Sqlite("management", "SELECT Id, Name FROM AccountProfile"), "1|other\n");

    // With foreign keys checked the partner is missing.
    std::filesystem::remove(Target("management"));
    const std::string checked = Migrate(Arguments("account_profile", true));
    EXPECT_THAT(checked, HasSubstr("[AccountProfile] Warning! AccountProfile(Id: 1, PartnerId: 6) skipped because "
                                   "of partner missing!\n"));
    // The only profile is skipped, so the table exists and holds no rows.
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM AccountProfile"), "0\n");
}

// Queues three items and migrates them from a configured start time. It then checks that an
// unreadable start time is refused.
TEST_F(StatisticsAndUserTablesTest, QueueItemsFromTheConfiguredTimeOnWithoutRuleZero) {
    {
        CodeBaseTableFactory tables(Folder("db"));
        NotificationQueuePersistencyCodeBase queue(tables);
        queue.Open(nullptr);
        // Three timestamps around the configured start of 100. Only the item at 100 has rule 0.
        for (const int64_t timestamp : {int64_t{99}, int64_t{100}, int64_t{101}}) {
            NotificationQueueItem item;
            item.RuleId = timestamp == 100 ? 0 : 7;
            item.TransportId = 2;
            item.Timestamp = timestamp;
            item.Body = "body";
            item.Recipients = "a@example.com";
            item.Sender = "b@example.com";
            queue.AddQueueItem(item);
        }
    }
    // Sets the start time the queue step reads.
    WriteConfig("[NotificationQueueSqlMigration]\nTimestampToStart=100\n");
    const std::string console = Migrate(Arguments("notification_queue"));
    EXPECT_THAT(console, Not(HasSubstr("[NotificationQueue] preparing")));
    EXPECT_THAT(console, HasSubstr("[NotificationQueue] start migration!\n"));
    // The item at 99 is before the start, so 2 of the 3 items are migrated.
    EXPECT_THAT(console, HasSubstr("migration is finished! 2 records were processed"));
    EXPECT_EQ(Sqlite("notification", "SELECT CreationTime, IFNULL(RuleId, 'none') FROM NotificationQueue ORDER BY 1"),
              "100|none\n101|7\n");

    // A value that is not a number must make the step throw with a message naming the setting.
    WriteConfig("[NotificationQueueSqlMigration]\nTimestampToStart=yesterday\n");
    // The target is removed first, so the count below shows that no row was written.
    std::filesystem::remove(Target("notification"));
    std::string failure;
    Migrate(Arguments("notification_queue"), &failure);
    EXPECT_THAT(failure, HasSubstr("TimestampToStart"));
    EXPECT_EQ(Sqlite("notification", "SELECT COUNT(*) FROM NotificationQueue"), "0\n");
}

// A source storage node whose name, host and password include its id. That lets migration and
// rollback results be told apart per node.
StorageNodeInfo SourceStorageNode(int32_t id) {
    StorageNodeInfo node;
    node.Id = id;
    node.LocationId = 2;
    node.ActiveAccounts = 3;
    node.TotalAccounts = 4;
    node.CommonInfo.StorageId = 1;
    node.CommonInfo.Name = NameText(OptionalNonEmptyString("node" + std::to_string(id)));
    node.CommonInfo.Family = NameText(OptionalNonEmptyString("family"));
    node.CommonInfo.User = NameText(OptionalNonEmptyString("admin"));
    // A per-node password lets the tests check that it is enciphered in the target and comes back
    // as given after rollback.
    node.CommonInfo.Password = NameText(OptionalNonEmptyString("node password " + std::to_string(id)));
    node.CommonInfo.Host = NameText(OptionalNonEmptyString("10.0.0." + std::to_string(id)));
    // The largest int64_t value, to check that UsedStorage keeps its full range on both back-ends.
    node.StateInfo.UsedStorage = int64_t{9223372036854775807};
    return node;
}

// Stores users firstId..lastId, each with password "secret<id>", and marks deletedId as deleted.
// Passing an id outside the range, such as 0, deletes none.
void WriteUsers(const std::string& folder, int32_t firstId, int32_t lastId, int32_t deletedId) {
    CodeBaseTableFactory tables(folder);
    UserPersistencyCodeBase users(tables);
    for (int32_t id = firstId; id <= lastId; ++id) {
        UserInfo user;
        user.Id = id;
        user.PartnerId = 2;
        user.Name = NameText(OptionalNonEmptyString("user" + std::to_string(id)));
        user.Password = NameText(OptionalNonEmptyString("secret" + std::to_string(id)));
        users.StoreWithId(user, id == deletedId);
    }
    users.Flush();
}

// Writes one storage node, its environment, a custom view set as current, an inactive rule and a
// view delivery. It migrates five tables and checks each target table.
TEST_F(StatisticsAndUserTablesTest, StorageNodesEnvironmentsViewsRulesAndDeliveries) {
    {
        CodeBaseTableFactory tables(Folder("db"));
        StorageNodePersistencyCodeBase nodes(tables, true);
        nodes.InsertStorageNode(SourceStorageNode(5));
        StorageNodeEnvironmentPersistencyCodeBase environments(tables);
        StorageNodeEnvironmentInfo environment;
        environment.StorageNodeId = 5;
        environment.StorageNodeVersion = "7.1.2 Linux";
        environment.Timestamp = UnixTime::FromSeconds(1500000000);
        environments.AddStorageNodeEnvironment(environment);
        CustomUserSettingsPersistencyCodeBase views(tables);
        UserSettingsInfo view;
        view.UserId = 3;
        view.Name = NameText(OptionalNonEmptyString("my view"));
        view.Type = UserViewType::Custom;
        const int32_t viewId = views.AddUserSettings(view);
        CurrentUserSettingsPersistencyCodeBase current(tables);
        current.SetCurrentUserSettings(CurrentUserSettingsInfo{3, viewId});
        NotificationRulePersistencyCodeBase rules(tables);
        NotificationRule rule;
        rule.Name = OptionalNonEmptyString("low space");
        rule.PartnerId = 2;
        rule.Expression = OptionalNonEmptyString("US > 5");
        rule.Schedule = OptionalNonEmptyString("daily");
        rule.Recipients = OptionalNonEmptyString("ops@example.com");
        const int32_t ruleId = rules.AddNotificationRule(rule);
        // Leaves a record for partner 9; the check below expects it as the inactive rule row
        // "1|9".
        rules.EnableNotificationRule(ruleId, 9, false);
        ViewDeliveryPersistencyCodeBase deliveries(tables);
        ViewDeliveryInfo delivery;
        delivery.UserId = 3;
        delivery.ViewId = viewId;
        delivery.Active = true;
        delivery.Subject = std::string("weekly");
        delivery.Recipients = std::set<int32_t>{3, 4};
        delivery.Schedule = NameText(OptionalNonEmptyString("weekly"));
        deliveries.AddViewDelivery(delivery);
    }
    std::string console;
    // Each table is migrated by its own run. The console texts are concatenated so that all topics
    // can be checked together.
    for (const char* table : {"storage_node", "storage_node_environment", "user_view", "notification_rule",
                              "view_delivery"}) {
        console += Migrate(Arguments(table));
    }
    // Five tables give seven topics. The user_view run prints UserSettings and
    // CurrentUserSettings, and the notification_rule run prints NotificationRule and InactiveRule.
    for (const char* topic : {"StorageNode", "StorageNodeEnvironment", "UserSettings", "CurrentUserSettings",
                              "NotificationRule", "InactiveRule", "ViewDelivery"}) {
        EXPECT_THAT(console, HasSubstr(std::string("[") + topic + "] start migration!\n")) << topic;
    }
    EXPECT_THAT(console, Not(HasSubstr("Error!")));
    // The password is stored encoded, never as it came.
    EXPECT_EQ(Sqlite("management", "SELECT Id, Name, Host, UsedStorage, Password = 'node password 5' FROM "
                                   "StorageNode"),
              "5|node5|10.0.0.5|9223372036854775807|0\n");
    // The source version "7.1.2 Linux" is split into Version "7.1.2" and OperationSystem "Linux".
    EXPECT_EQ(Sqlite("management", "SELECT StorageNodeId, Version, OperationSystem, ReportTime FROM StorageNodeEnvironment"),
              "5|7.1.2|Linux|1500000000\n");
    EXPECT_EQ(Sqlite("management", "SELECT UserId, Name FROM UserView"), "3|my view\n");
    EXPECT_EQ(Sqlite("management", "SELECT UserId, UserViewId FROM CurrentUserView"), "3|1\n");
    EXPECT_EQ(Sqlite("management", "SELECT Id, Name FROM NotificationRule"), "1|low space\n");
    EXPECT_EQ(Sqlite("management", "SELECT RuleId, PartnerId FROM NotificationInactiveRule"), "1|9\n");
    EXPECT_EQ(Sqlite("management", "SELECT Id, UserId, Subject FROM ViewDelivery"), "1|3|weekly\n");
}

// Migrates users, profiles and a storage node into a MySQL server. It checks the deletion, the
// rename on a clash the server reports, and the full UsedStorage range.
TEST_F(StatisticsAndUserTablesTest, ProfilesUsersAndNodesReachMariaDb) {
    if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
    dbtest::TestDatabase server(dbtest::Target::MySql);
    WriteUsers(Folder("db"), 1, 2, 2);
    {
        CodeBaseTableFactory tables(Folder("db"));
        AccountProfilePersistencyCodeBase profiles(tables);
        for (int32_t i = 0; i < 2; ++i) {
            AccountProfileInfo profile;
            profile.PartnerId = 6;
            // Two profiles of partner 6 with the same 200-character name, so the second must be
            // renamed.
            profile.Name = NameText(OptionalNonEmptyString(std::string(200, 'p')));
            profile.ProfileData = AccountProfileData();
            profiles.AddAccountProfile(profile);
        }
        StorageNodePersistencyCodeBase nodes(tables, true);
        nodes.InsertStorageNode(SourceStorageNode(7));
    }
    std::string console;
    for (const char* table : {"user", "account_profile", "storage_node"}) {
        cloud::SqlMigrationArguments arguments = Arguments(table);
        arguments.managementDbUri = server.Uri();
        console += Migrate(arguments);
    }
    // The server's duplicate-key error is what starts the renaming.
    EXPECT_THAT(console, HasSubstr("[AccountProfile] Warning! Duplicated partner profile name."));
    EXPECT_THAT(console, Not(HasSubstr("Error!")));
    // The renamed profile grows by the 8 characters of " - clone", from 200 to 208.
    EXPECT_EQ(MariaDb(server.Uri(), "SELECT Id, LENGTH(Name), RIGHT(Name, 8) FROM AccountProfile ORDER BY Id"),
              "1\t200\tpppppppp\n2\t208\t - clone\n");
    EXPECT_EQ(MariaDb(server.Uri(), "SELECT Id, Name, RemovalTime FROM User ORDER BY Id"),
              "1\tuser1\t0\n2\tuser2\t2\n")
        << console;
    // 1 means the stored password differs from the source text.
    EXPECT_EQ(MariaDb(server.Uri(), "SELECT Id, Name, UsedStorage, Password <> 'node password 7' FROM StorageNode"),
              "7\tnode7\t9223372036854775807\t1\n");
}

// A partner's current version names its location: with foreign keys
// checked, a full run fills the locations before the partners, on both
// back-ends.
TEST_F(StatisticsAndUserTablesTest, AFullRunWithForeignKeysFillsLocationsBeforePartners) {
    // Both locations and one partner are written on top of the empty tables, so a full run with
    // foreign keys has a partner version that names a location.
    CreateEmptySources(Folder("db"), Folder("statdb"), Folder("aggrdb"));
    {
        CodeBaseTableFactory tables(Folder("db"));
        LocationPersistencyCodeBase locations(tables);
        LocationInfo location;
        location.Name = NameText(OptionalNonEmptyString("Berlin"));
        locations.AddLocation(location);
        location.Name = NameText(OptionalNonEmptyString("Oslo"));
        // The second location added. The partner version read back expects it as LocationId 2.
        const int32_t oslo = locations.AddLocation(location);
        PartnerPersistencyCodeBase partners(tables);
        partners.Open(nullptr);
        PartnerInfo partner;
        partner.Name = NameText(OptionalNonEmptyString("root"));
        partner.Level = PartnerLevel::Reseller;
        partner.State = PartnerState::InTrial;
        partner.ServiceType = PartnerServiceType::AllInclusive;
        partner.LocationId = oslo;
        partners.AddPartner(partner, UnixTime::FromSeconds(1000));
    }
    const std::string query = "SELECT PartnerId, LocationId FROM PartnerVersion";
    // All tables, with foreign key checks on.
    cloud::SqlMigrationArguments arguments = Arguments("", true);
    std::string console = Migrate(arguments);
    EXPECT_THAT(console, HasSubstr("Database \"management\" migration transaction has been committed\n"));
    // The location step must be requested before the partner step, or the partner version would
    // name a location not yet there.
    EXPECT_LT(console.find("Table \"LOCATION\" migration is requested"),
              console.find("Table \"PARTNER\" migration is requested"));
    EXPECT_EQ(Sqlite("management", query), "1|2\n");

    // The SQLite half has already run when the skip happens.
    if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
    dbtest::TestDatabase server(dbtest::Target::MySql);
    // Only the management database moves to the server. The other targets stay the SQLite files of
    // the first run.
    arguments.managementDbUri = server.Uri();
    console = Migrate(arguments);
    EXPECT_THAT(console, HasSubstr("Database \"management\" migration transaction has been committed\n"));
    EXPECT_EQ(MariaDb(server.Uri(), query), "1\t2\n");
}

// Adds a rollback helper to the fixture, for tests that move rows back from a target into a
// code-base folder.
class StatisticsAndUserRollbackTest : public StatisticsAndUserTablesTest {
protected:
    // Rolls one table back from `uri` into `folder` with stdout captured and returns the console
    // text. The exception message goes into `failure` when it is given, and into a test failure
    // otherwise.
    std::string Rollback(const std::string& folder, const std::string& table, const std::string& uri,
                         std::string* failure = nullptr) {
        cloud::SqlRollbackArguments arguments{folder, table, uri};
        testing::internal::CaptureStdout();
        try {
            cloud::SqlRollback().Execute(false, arguments);
        } catch (const std::exception& error) {
            if (failure == nullptr) ADD_FAILURE() << error.what();
            if (failure != nullptr) *failure = error.what();
        }
        return testing::internal::GetCapturedStdout();
    }
};

// Reads every record of the user table in `folder`, deleted ones included, as "<id> <name>
// <password>" with " deleted" appended where marked. The texts are sorted so they can be compared
// with a fixed list.
std::vector<std::string> UserRows(const std::string& folder) {
    CodeBaseTableFactory tables(folder);
    UserPersistencyCodeBase users(tables);
    auto rows = users.EnumerateAllRecords();
    std::vector<std::string> texts;
    UserInfo user;
    bool deleted = false;
    while (rows->Next(user, deleted)) {
        texts.push_back(std::to_string(user.Id.Value()) + " " + user.Name.Value().Get() + " " +
                        user.Password.Value().Get() + (deleted ? " deleted" : ""));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Migrates users and storage nodes into a MySQL server and rolls them back into a folder that
// already holds other rows. The passwords must come back as given, a repeated rollback must fail
// without changes, and a wrong key must be refused.
TEST_F(StatisticsAndUserRollbackTest, UsersAndStorageNodesComeBackBesideTheOldRows) {
    if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
    dbtest::TestDatabase server(dbtest::Target::MySql);
    // Users 1 to 3, with user 2 deleted.
    WriteUsers(Folder("db"), 1, 3, 2);
    {
        CodeBaseTableFactory tables(Folder("db"));
        StorageNodePersistencyCodeBase nodes(tables, true);
        nodes.InsertStorageNode(SourceStorageNode(5));
        nodes.InsertStorageNode(SourceStorageNode(6));
    }
    for (const char* table : {"user", "storage_node"}) {
        cloud::SqlMigrationArguments arguments = Arguments(table);
        arguments.managementDbUri = server.Uri();
        Migrate(arguments);
    }

    const std::string back = Folder("back");
    std::filesystem::create_directories(back);
    // The rollback target already holds user 40 and storage node 1. These must stay beside the
    // rolled-back rows.
    WriteUsers(back, 40, 40, 0);
    {
        CodeBaseTableFactory tables(back);
        StorageNodePersistencyCodeBase nodes(tables, true);
        nodes.InsertStorageNode(SourceStorageNode(1));
    }
    const std::string users = Rollback(back, "user", server.Uri());
    EXPECT_THAT(users, HasSubstr("[User] preparing for rollback...\n[User] start rollback!\n"
                                 "[User] 3 records were processed in "));
    EXPECT_THAT(users, HasSubstr("[User] rollback is finished! Records processed 3, time elapsed "));
    // The three users are added beside user 40, with their clear passwords and user 2 still
    // deleted.
    EXPECT_EQ(UserRows(back), (std::vector<std::string>{"1 user1 secret1", "2 user2 secret2 deleted",
                                                        "3 user3 secret3", "40 user40 secret40"}));

    // The table name is accepted in upper case here too.
    const std::string nodes = Rollback(back, "STORAGE_NODE", server.Uri());
    EXPECT_THAT(nodes, HasSubstr("[StorageNode] rollback is finished! Records processed 2, time elapsed "));
    CodeBaseTableFactory tables(back);
    StorageNodePersistencyCodeBase rolledBack(tables, false);
    CodeBaseTableFactory sourceTables(Folder("db"));
    StorageNodePersistencyCodeBase source(sourceTables, false);
    // Node 6 read back from the rolled-back folder equals the source node, so every field made the
    // round trip.
    EXPECT_EQ(rolledBack.GetStorageNodeInfo(6), source.GetStorageNodeInfo(6));
    EXPECT_EQ(rolledBack.GetStorageNodeInfo(6).CommonInfo.Password.Value().Get(), "node password 6");
    EXPECT_EQ(rolledBack.GetStorageNodeInfo(1).CommonInfo.Password.Value().Get(), "node password 1");

    // A second rollback of the same users: the deleted one (read first) is
    // taken, the first active one breaks its id; the table stays as it was.
    std::string failure;
    // The same users again: the rollback must fail on an Id that is already there.
    const std::string again = Rollback(back, "user", server.Uri(), &failure);
    EXPECT_FALSE(failure.empty());
    EXPECT_THAT(again, HasSubstr("[User] Rollback error for record number 2: User.Id is 1\n"));
    // Still the four rows of the first rollback, so the failed rollback added nothing.
    EXPECT_EQ(UserRows(back).size(), 4u);

    // Another key would decipher the passwords into garbage: refused before
    // a row is written.
    std::ofstream(m_folder.Path() / "secure_config.ini", std::ios::trunc)
        << "[EncryptionKeys]\nUserPasswordEncryptionKey=another key\n";
    const std::string fresh = Folder("fresh");
    std::filesystem::create_directories(fresh);
    std::string wrongKey;
    // A fresh folder, so an empty result shows that no row was written before the refusal.
    Rollback(fresh, "user", server.Uri(), &wrongKey);
    EXPECT_THAT(wrongKey, HasSubstr("does not match its digest"));
    EXPECT_TRUE(UserRows(fresh).empty());
}

// The records of a data file, after its header (whose length is stored in
// bytes 8 and 9).
std::string DataFileRecords(const std::string& folder, const std::string& table) {
    // The data component of `table` in `folder`, read whole as bytes.
    std::ifstream file(tablefiles::ComponentPath(folder, table, 'd'), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file shorter than 10 bytes cannot hold the header length, so it counts as having no
    // records.
    if (bytes.size() < 10) return "";
    // The header length is a little-endian 16-bit value: bytes 0x20 and 0x01 give 0x0120 = 288.
    const size_t header = static_cast<uint8_t>(bytes[8]) | (static_cast<size_t>(static_cast<uint8_t>(bytes[9])) << 8);
    // A header length beyond the file end gives an empty result instead of an out-of-range substr.
    return bytes.substr(std::min(header, bytes.size()));
}

// A user removed and made again under the same name, and a removed storage
// node: a rollback with nothing to bring back leaves both tables byte for
// byte (no record dropped, no password enciphered anew); a removed user
// rolled back beside a live one of the same name is appended deleted.
TEST_F(StatisticsAndUserRollbackTest, TheOldTableStaysAsItWasPlusTheRolledBackRows) {
    // Snapshots the records of a user table and a storage node table that already hold a removed
    // user and a removed node. It checks that an empty rollback leaves both unchanged, and that a
    // real rollback only appends.
    if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
    dbtest::TestDatabase server(dbtest::Target::MySql);
    const std::string back = Folder("back");
    std::filesystem::create_directories(back);
    // Each call opens its own factory and flushes one user, so the records are on disk before the
    // snapshot below.
    const auto writeUser = [](const std::string& folder, int32_t id, const std::string& name, bool deleted) {
        CodeBaseTableFactory tables(folder);
        UserPersistencyCodeBase users(tables);
        UserInfo user;
        user.Id = id;
        user.PartnerId = 2;
        user.Name = NameText(OptionalNonEmptyString(name));
        user.Password = NameText(OptionalNonEmptyString("secret" + std::to_string(id)));
        users.StoreWithId(user, deleted);
        users.Flush();
    };
    // Two users named "bob": the first is stored deleted and the second is live.
    writeUser(back, 1, "bob", true);
    writeUser(back, 2, "bob", false);
    {
        CodeBaseTableFactory tables(back);
        StorageNodePersistencyCodeBase nodes(tables, true);
        nodes.InsertStorageNode(SourceStorageNode(1));
        nodes.InsertStorageNode(SourceStorageNode(2));
        // Node 1 is removed, so the table holds a removed node and a live one.
        nodes.RemoveStorageNode(1);
    }
    // Record bytes after the header, taken before any rollback so they can be compared afterwards.
    const std::string users = DataFileRecords(back, kUserTableName);
    const std::string nodes = DataFileRecords(back, kStorageNodeTableName);
    for (const char* table : {"user", "storage_node"}) {
        // Nothing has been migrated into the server yet, so each rollback processes 0 records.
        const std::string console = Rollback(back, table, server.Uri());
        EXPECT_THAT(console, HasSubstr("rollback is finished! Records processed 0, ")) << table;
    }
    EXPECT_EQ(DataFileRecords(back, kUserTableName), users);
    EXPECT_EQ(DataFileRecords(back, kStorageNodeTableName), nodes);
    EXPECT_EQ(UserRows(back), (std::vector<std::string>{"1 bob secret1 deleted", "2 bob secret2"}));

    // A deleted "bob" and a live "carol" are migrated into the server. The deleted bob shares his
    // name with the live bob in the back folder.
    writeUser(Folder("db"), 5, "bob", true);
    writeUser(Folder("db"), 6, "carol", false);
    cloud::SqlMigrationArguments arguments = Arguments("user");
    arguments.managementDbUri = server.Uri();
    Migrate(arguments);
    const std::string console = Rollback(back, "user", server.Uri());
    EXPECT_THAT(console, HasSubstr("[User] rollback is finished! Records processed 2, "));
    // Both rolled-back users are added, the new bob still deleted, beside the two existing ones.
    EXPECT_EQ(UserRows(back), (std::vector<std::string>{"1 bob secret1 deleted", "2 bob secret2",
                                                        "5 bob secret5 deleted", "6 carol secret6"}));
    // The old records are still the leading bytes of the data file, so the rollback only appended.
    EXPECT_EQ(DataFileRecords(back, kUserTableName).substr(0, users.size()), users);
}

}  // namespace
