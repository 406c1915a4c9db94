/*
 * Checks the SQL-backed account statistics store against every backend that QUINDLE_SQL_BACKENDS
 * lists. It covers the common per-installation rows, the per-plugin rows kept apart by statistics
 * kind, and fixed-size bulk inserts. Each test writes through AccountStatisticsPersistencySql and
 * reads back either through the same object or through raw queries via QueryInt. A test that finds
 * no connection is skipped. The fixture builds the persistence object only when a connection
 * exists and destroys it before the base teardown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "base/Exception.h"
#include "db/DbExceptions.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "model/StatisticsFields.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/AccountStatisticsPersistencySql.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds bookkeeping with a default partner of 7 and no flags, so tests only name the values they
// check.
StatisticsBookkeeping Stamp(int64_t time, int32_t partner = 7, uint32_t flags = 0) {
    StatisticsBookkeeping bookkeeping;
    bookkeeping.Timestamp = UnixTime::FromSeconds(time);
    bookkeeping.PartnerId = partner;
    bookkeeping.Flags = flags;
    return bookkeeping;
}

class AccountStatisticsSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    void SetUp() override {
        SqlPersistencyTest::SetUp();
        // The persistence object is built on the fixture's connection, so it exists only when a
        // connection was opened.
        if (m_connection) m_statistics = std::make_unique<AccountStatisticsPersistencySql>(*m_connection);
    }
    void TearDown() override {
        // Destroyed first because it was built on *m_connection, which the base teardown may
        // release.
        m_statistics.reset();
        SqlPersistencyTest::TearDown();
    }

    std::unique_ptr<AccountStatisticsPersistencySql> m_statistics;
};

TEST_P(AccountStatisticsSqlTest, CommonUpsertMergesIntoTheInstallationRow) {
    if (!m_connection) GTEST_SKIP();
    StatisticsValues first;
    first.At(18) = Variant("machine");
    // The installation id is empty and there are no previous-value outputs; both pointers may be
    // null.
    m_statistics->UpdateCommonStatistics("tok", "", Stamp(4102444800), first, nullptr, nullptr);
    // Defaults fill what the first report left out; ProfileId stays NULL.
    EXPECT_EQ(QueryInt("SELECT SimpleStatus FROM CommonStatistics"), 1);
    EXPECT_EQ(QueryInt("SELECT UsedStorage FROM CommonStatistics"), 0);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CommonStatistics WHERE ProfileId IS NULL AND MachineModel = ''"), 1);

    // The row without an installation id is taken over by the installation.
    StatisticsValues second;
    // 2^41 does not fit in 32 bits, so reading it back checks that the field is stored as 64-bit.
    second.At(14) = Variant(int64_t{1} << 41);
    StatisticsBookkeeping previous;
    StatisticsValues previousValues;
    previousValues.At(100) = Variant("kept");
    // The previous outputs receive the row as it stood before this update, not the merged result.
    m_statistics->UpdateCommonStatistics("tok", "inst", Stamp(4102444900, 8, 13), second, &previous,
                                         &previousValues);
    EXPECT_EQ(previous.Timestamp.Seconds(), 4102444800);
    EXPECT_EQ(previousValues.Get(18).ToString(), "machine");
    // The stored TimeStamp field is reported among the previous values and matches the earlier
    // stamp.
    EXPECT_EQ(previousValues.Get(StatisticsField::TimeStamp).ToInt64(), 4102444800);
    // Entries the caller already put in previousValues survive; the old row is merged into them
    // rather than replacing them.
    EXPECT_EQ(previousValues.Get(100).ToString(), "kept");
    // Still one row: the earlier row was updated in place, not joined by a new one.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CommonStatistics"), 1);

    StatisticsBookkeeping bookkeeping;
    StatisticsValues values;
    ASSERT_TRUE(m_statistics->GetCommonStatistics("tok", "inst", &bookkeeping, &values));
    EXPECT_EQ(values.Get(14).ToInt64(), int64_t{1} << 41);
    EXPECT_EQ(values.Get(18).ToString(), "machine");
    EXPECT_EQ(bookkeeping.PartnerId, 8);
    // 13 is binary 1101; keeping the low three bits gives 101, which is 5.
    EXPECT_EQ(bookkeeping.Flags, 5u);  // 13 keeps its low three bits
    // Null outputs turn the call into an existence check.
    EXPECT_TRUE(m_statistics->GetCommonStatistics("tok", "inst", nullptr, nullptr));
    // The empty-installation row no longer exists once the installation took it over.
    EXPECT_FALSE(m_statistics->GetCommonStatistics("tok", "", nullptr, nullptr));

    // Only "BackupAndRestore" installations count as the latest.
    StatisticsValues restoring;
    restoring.At(47) = Variant(int64_t{1});
    // The "other" row carries a later timestamp than "inst", yet the lookup below still expects
    // the "inst" timestamp.
    m_statistics->UpdateCommonStatistics("tok", "other", Stamp(4102449999), restoring, nullptr, nullptr);
    ASSERT_TRUE(m_statistics->GetLatestCommonStatistics("tok", bookkeeping, &values));
    EXPECT_EQ(bookkeeping.Timestamp.Seconds(), 4102444900);
    m_statistics->ModifyAccountFlags("tok", 6);
    m_statistics->UpdateAccountPartnerId("tok", 99);
    m_statistics->UpdateAccountPartnerId("nobody", 99);
    // Both calls act on every row of the token, so both installations match; a token with no rows
    // changes nothing and raises no error.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CommonStatistics WHERE Flags = 6 AND PartnerId = 99"), 2);

    auto rows = m_statistics->EnumerateCommonStatistics();
    std::string token, installation;
    std::vector<std::string> installations;
    while (rows->Next(token, installation, bookkeeping)) installations.push_back(installation);
    // The enumeration is expected in installation order.
    EXPECT_THAT(installations, ElementsAre("inst", "other"));

    m_statistics->RemoveAccountStatistics("tok");
    // A second removal of a token with no rows is expected to pass silently.
    m_statistics->RemoveAccountStatistics("tok");
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CommonStatistics"), 0);
}

TEST_P(AccountStatisticsSqlTest, PluginUpsertsKeepKindsApart) {
    if (!m_connection) GTEST_SKIP();
    // 2*22+5+55 is 104 and 2*22+5+495 is 544, so the two indices differ by 440.
    const int32_t sent = PluginStatisticsFieldIndex(2, 5, false);
    const int32_t restoredSent = PluginStatisticsFieldIndex(2, 5, true);
    // A restore field lies 440 past its backup field: 22 a data source plus
    // the slot plus 495 in all.
    EXPECT_EQ(sent, 2 * 22 + 5 + 55);
    EXPECT_EQ(restoredSent, 2 * 22 + 5 + 495);
    IAccountStatisticsPersistency::PluginValues backup;
    backup[2].At(sent) = Variant(int64_t{500});
    // Kind 1 holds backup fields and kind 2 restore fields; the same plugin gets one row per kind.
    m_statistics->UpdatePluginStatistics("tok", "inst", 1, Stamp(100), backup, nullptr, nullptr);
    IAccountStatisticsPersistency::PluginValues restore;
    restore[2].At(restoredSent) = Variant(int64_t{7});
    m_statistics->UpdatePluginStatistics("tok", "inst", 2, Stamp(90), restore, nullptr, nullptr);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PluginStatistics"), 2);
    // The restore field lands in the same column of the kind-2 row that the backup field uses in
    // the kind-1 row.
    EXPECT_EQ(QueryInt("SELECT LastSessionSentSize FROM PluginStatistics WHERE StatisticsType = 2"), 7);
    EXPECT_EQ(QueryInt("SELECT LastSessionSentSize FROM PluginStatistics WHERE StatisticsType = 1"), 500);
    // Columns the reports left out get their defaults: an empty string and zero.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PluginStatistics WHERE ColorBar = '' AND LastSessionErrorsCount = 0"), 2);

    // Three plugins, one with a row: one update, two inserts, one previous entry.
    IAccountStatisticsPersistency::PluginValues three;
    three[1].At(PluginStatisticsFieldIndex(1, 1, false)) = Variant(int64_t{1});
    three[2];  // nothing defined: only the bookkeeping changes
    three[3].At(PluginStatisticsFieldIndex(3, 1, false)) = Variant(int64_t{3});
    StatisticsBookkeeping previous;
    IAccountStatisticsPersistency::PluginValues previousValues;
    m_statistics->UpdatePluginStatistics("tok", "inst", 1, Stamp(200, 9), three, &previous, &previousValues);
    EXPECT_EQ(previous.Timestamp.Seconds(), 100);
    ASSERT_EQ(previousValues.size(), 1u);
    // Only plugin 2 had a row before, so only it yields previous values; it also supplies the
    // previous timestamp of 100.
    EXPECT_EQ(previousValues[2].Get(sent).ToInt64(), 500);

    StatisticsBookkeeping bookkeeping;
    StatisticsValues values;
    // The plugin's backup and restore rows are merged: the sent value comes from kind 1 and the
    // restored value from kind 2.
    ASSERT_TRUE(m_statistics->GetPluginStatistics("tok", "inst", 2, bookkeeping, values));
    EXPECT_EQ(values.Get(sent).ToInt64(), 500);
    EXPECT_EQ(values.Get(restoredSent).ToInt64(), 7);
    EXPECT_EQ(bookkeeping.Timestamp.Seconds(), 200);  // the backup row's
    // Plugin 3 was first written by the Stamp(200, 9) update, so its partner is 9.
    ASSERT_TRUE(m_statistics->GetLatestBackupPluginStatistics("tok", 3, bookkeeping, values));
    EXPECT_EQ(bookkeeping.PartnerId, 9);

    std::vector<std::pair<int32_t, int32_t>> order;
    auto rows = m_statistics->EnumeratePluginStatistics();
    std::string token, installation;
    int32_t type = 0, plugin = 0;
    while (rows->Next(token, installation, type, plugin, bookkeeping)) order.emplace_back(type, plugin);
    // Rows come sorted by kind, then by plugin.
    EXPECT_THAT(order, ElementsAre(std::pair{1, 1}, std::pair{1, 2}, std::pair{1, 3}, std::pair{2, 2}));

    // An invalid data source is refused before its insert; earlier ones stay.
    IAccountStatisticsPersistency::PluginValues invalid;
    invalid[4];
    invalid[21];
    try {
        // The test expects plugin 4 to be written before plugin 21 is checked and rejected.
        m_statistics->UpdatePluginStatistics("tok", "inst", 1, Stamp(300), invalid, nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const SpecificException<105>& e) {
        // The message names the data source and a slot of 0.
        EXPECT_THAT(e.what(), HasSubstr("Plugin field {21,0} is invalid"));
    }
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PluginStatistics WHERE Plugin = 4"), 1);
}

TEST_P(AccountStatisticsSqlTest, BulkInsertsWriteRecordsAsGiven) {
    if (!m_connection) GTEST_SKIP();
    // Both vectors hold exactly one bulk collection, which the counts below expect to be 100
    // records.
    std::vector<CommonStatisticsRecord> common(AccountStatisticsPersistencySql::BulkInsertCollectionSize);
    std::vector<PluginStatisticsRecord> plugins(AccountStatisticsPersistencySql::BulkInsertCollectionSize);
    for (size_t i = 0; i < common.size(); ++i) {
        common[i].Token = "t" + std::to_string(i);
        common[i].InstallationId = "i";
        common[i].Bookkeeping = Stamp(static_cast<int64_t>(i));
        // Defaults are applied by hand because bulk insert writes each record as given.
        ApplyCommonStatisticsDefaults(common[i].Values);
        plugins[i].Token = common[i].Token;
        plugins[i].InstallationId = "i";
        plugins[i].StatisticsType = 1;
        // Plugins cycle from 1 to 15, but each record has its own token, so no two keys clash.
        plugins[i].Plugin = 1 + static_cast<int32_t>(i % 15);
        ApplyPluginStatisticsDefaults(plugins[i].Values, plugins[i].Plugin, false);
    }
    m_statistics->AddCommonStatisticsBulk(common);
    m_statistics->AddPluginStatisticsBulk(plugins);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CommonStatistics"), 100);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PluginStatistics"), 100);
    // Re-sending the same tokens and installations breaks the unique key.
    EXPECT_THROW(m_statistics->AddCommonStatisticsBulk(common), db::UniqueKeyConstraintException);
    // A collection one short of the bulk size is refused as a logic error before any write.
    EXPECT_THROW(m_statistics->AddCommonStatisticsBulk(std::span(common).first(99)), DatabaseLogicalException);
}

// The TEST_P cases run only through this instantiation, once per listed backend.
QUINDLE_SQL_BACKENDS(AccountStatisticsSqlTest);

}  // namespace
}  // namespace sqltest
