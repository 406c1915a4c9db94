/*
 * Tests the SQL migration of account statistics from a code base store into the management target.
 * Each test writes common and plugin statistics through AccountStatisticsPersistencyCodeBase into
 * a statdb folder, runs Migrate with arguments pointing there, and reads the target back by SQL.
 * The expectations keep common records only for GUID tokens, and plugin records only where a
 * common record exists for the same token and installation; the rest are dropped with one warning
 * line per table. Other tests check many records in batches, a MySQL target when one is
 * configured, and an empty store.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "codebase/CodeBaseTableFactory.h"
#include "model/StatisticsValues.h"
#include "persistency/codebase/AccountStatisticsPersistencyCodeBase.h"
#include "tests/commands/database/migration/MigrationRunFixture.h"
#include "tests/db/DbTestSupport.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Token that has plugin statistics but never gets common statistics.
const std::string kStatNoCommonToken = "00000000-0000-0000-0000-000000000000";
const std::string kStatFirstToken = "11111111-1111-1111-1111-111111111111";
// Not GUID text, so its common record is dropped, and its plugin record goes with it.
const std::string kStatNoGuidToken = "2-not-a-guid";
// Upper-case hex GUID, which the expectations keep exactly as written.
const std::string kStatUpperCaseToken = "3333AAAA-3333-3333-3333-33333333BBBB";

StatisticsBookkeeping StatisticsStamp(int64_t time) {
    StatisticsBookkeeping bookkeeping;
    bookkeeping.Timestamp = UnixTime::FromSeconds(time);
    // Every stamp uses partner 4; only the time differs, 100 for common records and 200 for plugin
    // records.
    bookkeeping.PartnerId = 4;
    return bookkeeping;
}

class AccountStatisticsMigrationTest : public migrationtest::MigrationRunTest {
protected:
    std::string StatisticsFolder() const { return (m_folder.Path() / "statdb").string(); }

    cloud::SqlMigrationArguments StatisticsArguments() const {
        // Arguments("stat") comes from the fixture; the source path is then pointed at the folder
        // that WriteStatistics fills.
        cloud::SqlMigrationArguments arguments = Arguments("stat");
        arguments.codebaseStatdbPath = StatisticsFolder();
        return arguments;
    }

    template <typename Write>
    void WriteStatistics(Write&& write) {
        // The folder must exist before the table factory is built on it.
        std::filesystem::create_directories(StatisticsFolder());
        // The factory and persistency object are local, so they are gone before the test calls
        // Migrate.
        CodeBaseTableFactory tables(StatisticsFolder());
        AccountStatisticsPersistencyCodeBase statistics(tables);
        write(statistics);
    }

    static void AddCommon(AccountStatisticsPersistencyCodeBase& statistics, const std::string& token,
                          const std::string& installationId) {
        StatisticsValues values;
        // The values come from the defaults helper; the tests vary only token, installation, type
        // and plugin.
        ApplyCommonStatisticsDefaults(values);
        statistics.UpdateCommonStatistics(token, installationId, StatisticsStamp(100), values, nullptr, nullptr);
    }

    static void AddPlugin(AccountStatisticsPersistencyCodeBase& statistics, const std::string& token,
                          const std::string& installationId, int32_t type, int32_t plugin) {
        StatisticsValues values;
        // The last argument is true only for statistics type 2.
        ApplyPluginStatisticsDefaults(values, plugin, type == 2);
        // A single plugin entry, keyed by the plugin number.
        statistics.UpdatePluginStatistics(token, installationId, type, StatisticsStamp(200), {{plugin, values}},
                                          nullptr, nullptr);
    }
};

TEST_F(AccountStatisticsMigrationTest, PluginRecordsFollowTheirInstallationAndTheRestIsDroppedAloud) {
    WriteStatistics([](AccountStatisticsPersistencyCodeBase& statistics) {
        AddCommon(statistics, kStatFirstToken, "a");
        AddCommon(statistics, kStatFirstToken, "b");
        AddCommon(statistics, kStatNoGuidToken, "a");
        AddCommon(statistics, kStatUpperCaseToken, "a");
        // Dropped: no common statistics exist for this token.
        AddPlugin(statistics, kStatNoCommonToken, "a", 1, 1);
        AddPlugin(statistics, kStatFirstToken, "a", 1, 1);
        AddPlugin(statistics, kStatFirstToken, "a", 2, 1);
        // Dropped: installation c has no common record for this token, although a and b do.
        AddPlugin(statistics, kStatFirstToken, "c", 1, 2);
        // Dropped together with its token's common record, because the token is not a GUID.
        AddPlugin(statistics, kStatNoGuidToken, "a", 1, 1);
        AddPlugin(statistics, kStatUpperCaseToken, "a", 1, 3);
        // After the last installation with common statistics.
        AddPlugin(statistics, "44444444-4444-4444-4444-444444444444", "a", 1, 1);
        AddPlugin(statistics, "55555555-5555-5555-5555-555555555555", "a", 1, 1);
    });
    const std::string console = Migrate(StatisticsArguments());
    EXPECT_EQ(Sqlite("management", "SELECT Token, InstallationId FROM CommonStatistics ORDER BY Token, "
                                   "InstallationId"),
              kStatFirstToken + "|a\n" + kStatFirstToken + "|b\n" + kStatUpperCaseToken + "|a\n");
    EXPECT_EQ(Sqlite("management", "SELECT Token, InstallationId, StatisticsType, Plugin FROM PluginStatistics "
                                   "ORDER BY Token, InstallationId, StatisticsType"),
              kStatFirstToken + "|a|1|1\n" + kStatFirstToken + "|a|2|1\n" + kStatUpperCaseToken + "|a|1|3\n");
    // One line a table; the log is not at level Debug, so the records are
    // not in it and the line says how to have them logged.
    const std::string notLogged = "; they were not written to the log, which is not at level Debug: with "
                                  "LoggingLevel=Debug in the Logging section of config.ini the migration logs each "
                                  "one)\n";
    // Common records are numbered in write order here: the third, with the non-GUID token, is the
    // only one dropped.
    EXPECT_THAT(console, HasSubstr("[CommonStatistics] Warning! migration warning for record number 3: 1 records "
                                   "without a GUID token were dropped (record number 3" + notLogged));
    // Plugin records are numbered in write order: 1 has no common token, 4 is installation c, 5
    // follows the non-GUID token, and 7 and 8 have tokens with no common record, which makes five.
    EXPECT_THAT(console, HasSubstr("[PluginStatistics] Warning! migration warning for record number 3: 5 records of "
                                   "installations without common statistics were dropped (record numbers 1, 4, 5, "
                                   "7, 8" + notLogged));
    EXPECT_THAT(console, Not(HasSubstr("The record is dropped")));
    EXPECT_THAT(console, HasSubstr("[CommonStatistics] ("));
    // The finished line reports three records, matching the number of rows kept above.
    EXPECT_THAT(console, HasSubstr("migration is finished! 3 records were processed"));
    // The dropped token is not named on the console, since each record is written to the log only
    // at level Debug.
    EXPECT_THAT(console, Not(HasSubstr(kStatNoGuidToken)));
}

TEST_F(AccountStatisticsMigrationTest, FullBatchesAndTheTailAllArrive) {
    WriteStatistics([](AccountStatisticsPersistencyCodeBase& statistics) {
        // 250 tokens, each with one common and one plugin record, so batches fill and a remainder
        // is left.
        for (int i = 0; i < 250; ++i) {
            char token[40];
            // The index is printed as eight hex digits to give distinct GUID-shaped tokens; i = 26
            // gives 0000001a-0000-0000-0000-000000000000.
            std::snprintf(token, sizeof token, "%08x-0000-0000-0000-000000000000", i);
            AddCommon(statistics, token, "i");
            AddPlugin(statistics, token, "i", 1, 1);
        }
    });
    const std::string console = Migrate(StatisticsArguments());
    // A distinct count equal to the row count shows that no record was written twice across
    // batches.
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*), COUNT(DISTINCT Token) FROM CommonStatistics"), "250|250\n");
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM PluginStatistics"), "250\n");
    EXPECT_THAT(console, Not(HasSubstr("dropped")));
}

TEST_F(AccountStatisticsMigrationTest, ABatchAndTheTailReachMariaDb) {
    // Skipped when no MySQL test server is configured.
    if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
    dbtest::TestDatabase server(dbtest::Target::MySql);
    WriteStatistics([](AccountStatisticsPersistencyCodeBase& statistics) {
        for (int i = 0; i < 120; ++i) {
            char token[40];
            // Upper-case hex tail, like kStatUpperCaseToken.
            std::snprintf(token, sizeof token, "%08x-0000-0000-0000-00000000ABCD", i);
            AddCommon(statistics, token, "i");
            AddPlugin(statistics, token, "i", 1, 1);
            // Two plugin types per token, so the target must hold 120 rows of each type.
            AddPlugin(statistics, token, "i", 2, 1);
        }
    });
    cloud::SqlMigrationArguments arguments = StatisticsArguments();
    arguments.managementDbUri = server.Uri();
    Migrate(arguments);
    // The MariaDb helper's output is tab separated, unlike the pipe-separated output of Sqlite.
    EXPECT_EQ(MariaDb(server.Uri(), "SELECT COUNT(*), COUNT(DISTINCT Token) FROM CommonStatistics"), "120\t120\n");
    EXPECT_EQ(MariaDb(server.Uri(), "SELECT StatisticsType, COUNT(*) FROM PluginStatistics GROUP BY 1 ORDER BY 1"),
              "1\t120\n2\t120\n");
}

TEST_F(AccountStatisticsMigrationTest, NoStatisticsAtAll) {
    // Only Open is called, so the store holds no records.
    WriteStatistics([](AccountStatisticsPersistencyCodeBase& statistics) { statistics.Open(nullptr); });
    const std::string console = Migrate(StatisticsArguments());
    EXPECT_THAT(console, HasSubstr("[CommonStatistics] start migration!\n"));
    EXPECT_THAT(console, HasSubstr("[PluginStatistics] start migration!\n"));
    EXPECT_EQ(Sqlite("management", "SELECT COUNT(*) FROM CommonStatistics"), "0\n");
}

}  // namespace
