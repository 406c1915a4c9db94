/*
 * Runs StatisticsHistoryPersistencySql against both back-ends. The cases store common and plugin
 * history rows, look up the day in force for a time, write whole days in groups, page through
 * enumerations and update machine details. The persistence object works through
 * InsertCountingConnection, which forwards every call to the fixture's connection and counts
 * prepared inserts by their row count. Results are checked through the class itself, through
 * QueryInt and, in one place, through the back-end's own command-line client. The row builders
 * fill every value column so inserts pass the schema's NOT NULL rules.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/ConnectionParameters.h"
#include "db/DbExceptions.h"
#include "db/QueryDescription.h"
#include "model/StatisticsFields.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/StatisticsDatabaseSchemas.h"
#include "persistency/sql/StatisticsHistoryPersistencySql.h"
#include "tests/support/ProgramRun.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;

// Seconds per day. Days are stored as whole-day Unix times.
constexpr int64_t kDay = 86400;
// A day after 2038, so times must travel as 64-bit values.
constexpr int64_t kHistoryDay = 4102444800;  // 2100-01-01

// Forwards to a real connection and counts the inserts by their row count.
class InsertCountingConnection : public db::Connection {
public:
    // Holds a reference only. TearDown destroys this wrapper before the fixture releases the inner
    // connection.
    explicit InsertCountingConnection(db::Connection& inner) : m_inner(inner) {}

    void Begin() override { m_inner.Begin(); }
    void Commit() override { m_inner.Commit(); }
    void Rollback() override { m_inner.Rollback(); }
    void Reconnect() override { m_inner.Reconnect(); }
    void Close() override { m_inner.Close(); }
    void Connect() override { m_inner.Connect(); }
    bool IsConnected() const override { return m_inner.IsConnected(); }
    db::Backend GetBackend() const override { return m_inner.GetBackend(); }
    std::unique_ptr<db::Statement> Prepare(const db::QueryDescription& description) override {
        // Only InsertQuery descriptions are counted, keyed by RowCount(). Writing a day of 250
        // entries, for example, gives {100: 2, 1: 50}.
        if (const auto* insert = dynamic_cast<const db::InsertQuery*>(&description)) ++Inserts[insert->RowCount()];
        return m_inner.Prepare(description);
    }

    // Maps a row count per insert to how many such inserts were prepared. Tests clear it between
    // rounds.
    std::map<int32_t, int> Inserts;

private:
    db::Connection& m_inner;
};

struct CommonEntry {
    std::string Token;
    StatisticsBookkeeping Bookkeeping;
    StatisticsValues Values;
};

// An enumerator over a fixed list. Every entry reports installation "inst".
class CommonEntryList : public ICommonStatisticsHistoryEnumerator {
public:
    explicit CommonEntryList(std::vector<CommonEntry> entries) : m_entries(std::move(entries)) {}
    bool Next(std::string& token, std::string& installationId, StatisticsBookkeeping& bookkeeping) override {
        if (m_next == m_entries.size()) return false;
        const CommonEntry& entry = m_entries[m_next++];
        token = entry.Token;
        installationId = "inst";
        bookkeeping = entry.Bookkeeping;
        return true;
    }
    // Reads the entry returned by the last Next, so it is only valid after a Next that returned
    // true.
    void ReadValues(StatisticsValues& values) override { values = m_entries[m_next - 1].Values; }
    // Does nothing, so every entry is read.
    void SkipToken(const std::string&) override {}

private:
    std::vector<CommonEntry> m_entries;
    size_t m_next = 0;
};

CommonStatisticsHistoryRecord CommonRow(const std::string& token, int64_t day, int64_t timestamp, int32_t mode,
                                        const std::string& machine) {
    // Partner 7 and flags 5 are fixed here. Tests that need another partner change the row
    // afterwards.
    CommonStatisticsHistoryRecord row;
    row.HistoricalDate = UnixTime::FromSeconds(day);
    row.Token = token;
    row.InstallationId = "inst";
    row.Bookkeeping.Timestamp = UnixTime::FromSeconds(timestamp);
    row.Bookkeeping.PartnerId = 7;
    row.Bookkeeping.Flags = 5;
    StatisticsValues& v = row.Values;
    // Every NOT NULL statistics column gets a value; ProfileId stays NULL.
    for (int32_t field : {14, 27, 26, 28, 29, 30, 22, 24, 35, 36, 37, 38, 49, 51, 55, 41, 42}) v.At(field) = Variant(int64_t{0});
    for (int32_t field : {25, 15, 23, 16, 17, 19, 20, 21, 39, 40, 44, 45, 48, 50, 43}) v.At(field) = Variant("");
    v.At(33) = Variant(int64_t{1});
    v.At(32) = Variant(int64_t{1});
    v.At(52) = Variant(int64_t{5});
    v.At(47) = Variant(int64_t{mode});
    v.At(18) = Variant(machine);
    // This runs after the zero-filling loop and overwrites field 14 with 2^40 = 1099511627776, a
    // value beyond 32 bits that is later read back exactly.
    v.At(14) = Variant(int64_t{1} << 40);
    return row;
}

PluginStatisticsHistoryRecord PluginRow(const std::string& token, int64_t day, int32_t plugin, int32_t type,
                                        int64_t sentSize) {
    PluginStatisticsHistoryRecord row;
    row.HistoricalDate = UnixTime::FromSeconds(day);
    row.Token = token;
    row.InstallationId = "inst";
    row.Plugin = plugin;
    row.StatisticsType = type;
    // The timestamp is 100 seconds into the row's day.
    row.Bookkeeping.Timestamp = UnixTime::FromSeconds(day + 100);
    row.Bookkeeping.PartnerId = 7;
    // The third argument passes whether the type is 2, which selects the index layout used for
    // that type.
    for (int32_t slot : {0, 1, 2, 6, 3, 4, 5, 7, 9, 10, 11, 12, 14, 15, 16, 17, 18}) {
        row.Values.At(PluginStatisticsFieldIndex(plugin, slot, type == 2)) = Variant(int64_t{5});
    }
    row.Values.At(PluginStatisticsFieldIndex(plugin, 8, type == 2)) = Variant("bar");
    // Set after the loop, so slot 5 carries sentSize instead of the 5 written above.
    row.Values.At(PluginStatisticsFieldIndex(plugin, 5, type == 2)) = Variant(sentSize);
    return row;
}

class StatisticsHistorySqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareStatisticsHistoryDatabaseSchema(); }

    void SetUp() override {
        SqlPersistencyTest::SetUp();
        // A skipped back-end leaves no connection, so no wrapper is built. Each test checks the
        // same condition and skips.
        if (!m_connection) return;
        m_counting = std::make_unique<InsertCountingConnection>(*m_connection);
        m_history = std::make_unique<StatisticsHistoryPersistencySql>(*m_counting);
    }
    void TearDown() override {
        // Released in reverse order of construction: the persistence object, then the counting
        // wrapper, then the base class's connection.
        m_history.reset();
        m_counting.reset();
        SqlPersistencyTest::TearDown();
    }

    // A one-element span over the caller's row.
    void Store(const CommonStatisticsHistoryRecord& row) { m_history->InsertCommonStatisticsHistoryRecords({&row, 1}); }
    void Store(const PluginStatisticsHistoryRecord& row) { m_history->InsertPluginStatisticsHistoryRecords({&row, 1}); }

    // The first field of the query's first row, read by the back-end's own
    // command-line client, apart from our database layer.
    std::string ClientQuery(const std::string& sql) {
        std::string command;
        if (IsMySql()) {
            const db::ConnectionParameters p = db::ConnectionParameters::FromUri(m_database->Uri());
            // The client reads the password from MYSQL_PWD. It is removed again once the command
            // returns.
            setenv("MYSQL_PWD", p.password.c_str(), 1);
            command = "mariadb --no-defaults -N -B -h " + p.host + " -P " + std::to_string(p.port) + " -u " + p.user +
                      " " + p.database + " -e \"" + sql + "\"";
        } else {
            std::string path = m_database->Uri();
            // Strips the scheme only when it is present, unlike PeerClientRows.
            if (path.rfind("sqlite://", 0) == 0) path = path.substr(9);
            command = "sqlite3 -readonly '" + path + "' \"" + sql + "\"";
        }
        std::string output = testsupport::ShellOutput(command);
        unsetenv("MYSQL_PWD");
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
        // Trailing line breaks are trimmed, so the output compares equal to a bare number.
        return output;
    }

    std::unique_ptr<InsertCountingConnection> m_counting;
    std::unique_ptr<StatisticsHistoryPersistencySql> m_history;
};

TEST_P(StatisticsHistorySqlTest, LookupsFindTheDayInForce) {
    if (!m_connection) GTEST_SKIP();
    // The token "tok" has one row on the day before and two on day d, with different installations
    // and timestamps d+20 and d+30. A second token is stored in mode 1.
    const int64_t d = kHistoryDay;
    Store(CommonRow("tok", d - kDay, d - kDay + 10, 0, "old"));
    Store(CommonRow("tok", d, d + 20, 0, "noon"));
    CommonStatisticsHistoryRecord later = CommonRow("tok", d, d + 30, 0, "late");
    later.InstallationId = "second";
    Store(later);
    Store(CommonRow("restoring", d, d + 5, 1, "r"));

    // Two days before the earliest stored day, there is no day in force and the result is 0.
    EXPECT_EQ(m_history->GetClosestStatisticsHistoricalDate(UnixTime::FromSeconds(d - 2 * kDay)).Seconds(), 0);
    EXPECT_EQ(m_history->GetClosestStatisticsHistoricalDate(UnixTime::FromSeconds(d)).Seconds(), d);
    // 15 hours into day d still resolves to day d.
    EXPECT_EQ(m_history->GetClosestStatisticsHistoricalDate(UnixTime::FromSeconds(d + 15 * 3600)).Seconds(), d);

    StatisticsBookkeeping bookkeeping;
    StatisticsValues values;
    // Preset so the test can check that fields the lookup does not read are left as they were.
    values.At(3) = Variant("kept");
    ASSERT_TRUE(m_history->GetCommonStatisticsHistory("tok", UnixTime::FromSeconds(d + 15 * 3600), bookkeeping, values));
    EXPECT_EQ(values.Get(18).ToString(), "late");  // the greatest time stamp of the day
    EXPECT_EQ(bookkeeping.Timestamp.Seconds(), d + 30);
    EXPECT_EQ(bookkeeping.Flags, 5u);
    EXPECT_EQ(values.Get(StatisticsField::TimeStamp).ToInt64(), d + 30);
    EXPECT_EQ(values.Get(14).ToInt64(), int64_t{1} << 40);
    // A field CommonRow never set comes back undefined.
    EXPECT_FALSE(values.Get(54).IsDefined());
    EXPECT_EQ(values.Get(3).ToString(), "kept");
    // One second before day d falls back to the previous day's row.
    ASSERT_TRUE(m_history->GetCommonStatisticsHistory("tok", UnixTime::FromSeconds(d - 1), bookkeeping, values));
    EXPECT_EQ(values.Get(18).ToString(), "old");
    // The token whose only row is in mode 1 is not found.
    EXPECT_FALSE(m_history->GetCommonStatisticsHistory("restoring", UnixTime::FromSeconds(d), bookkeeping, values));
    // The stored day and size as the back-end's own client reads them.
    EXPECT_EQ(ClientQuery("SELECT HistoricalDate FROM CommonStatisticsHistory WHERE Token = 'tok' AND InstallationId "
                          "= 'second'"),
              std::to_string(d));
    EXPECT_EQ(ClientQuery("SELECT UsedStorage FROM CommonStatisticsHistory WHERE Timestamp = " + std::to_string(d + 30)),
              std::to_string(int64_t{1} << 40));

    // Backup history for plugins 1 and 5 only: 3 falls through to 5, 6 finds none.
    Store(PluginRow("tok", d, 1, 1, 11));
    Store(PluginRow("tok", d, 5, 1, 55));
    Store(PluginRow("tok", d, 4, 2, 44));
    int32_t found = -1;
    StatisticsValues pluginValues;
    // Returns false for plugin 3 but still reports plugin 5 in found and fills the values from it.
    EXPECT_FALSE(m_history->GetBackupPluginStatisticsHistory("tok", 3, UnixTime::FromSeconds(d), found, bookkeeping,
                                                             pluginValues));
    EXPECT_EQ(found, 5);
    EXPECT_EQ(pluginValues.Get(PluginStatisticsFieldIndex(5, 5, false)).ToInt64(), 55);
    EXPECT_EQ(pluginValues.Get(PluginStatisticsFieldIndex(5, 8, false)).ToString(), "bar");
    StatisticsBookkeeping untouched;
    untouched.PartnerId = 99;
    EXPECT_FALSE(m_history->GetBackupPluginStatisticsHistory("tok", 6, UnixTime::FromSeconds(d), found, untouched,
                                                             pluginValues));
    // With no match, found becomes 0 and the bookkeeping passed in keeps its fields.
    EXPECT_EQ(found, 0);
    EXPECT_EQ(untouched.PartnerId, 99);
    // An exact plugin match returns true. d+60 still lies on day d.
    EXPECT_TRUE(m_history->GetBackupPluginStatisticsHistory("tok", 1, UnixTime::FromSeconds(d + 60), found,
                                                            bookkeeping, pluginValues));
    EXPECT_EQ(pluginValues.Get(PluginStatisticsFieldIndex(1, 5, false)).ToInt64(), 11);
}

TEST_P(StatisticsHistorySqlTest, DaysAreWrittenInHundredsAndASecondWriteWins) {
    if (!m_connection) GTEST_SKIP();
    // Three days past the other dates, so this test's rows form a day of their own.
    const int64_t d = kHistoryDay + 3 * kDay;
    auto entries = [&](int count, const std::string& machine) {
        std::vector<CommonEntry> list;
        for (int i = 0; i < count; ++i) {
            // Tokens t0..t(count-1) with timestamps d+i.
            CommonStatisticsHistoryRecord row = CommonRow("t" + std::to_string(i), d, d + i, 0, machine);
            list.push_back({row.Token, row.Bookkeeping, row.Values});
        }
        return std::make_unique<CommonEntryList>(std::move(list));
    };
    struct Case {
        int entries;
        std::map<int32_t, int> inserts;
    };
    // 250 entries are written as two 100-row inserts plus 50 single-row ones, 200 as two 100-row
    // inserts, and 0 as nothing. Rounds two and three rewrite tokens already stored.
    for (const Case& c : std::vector<Case>{{250, {{100, 2}, {1, 50}}}, {200, {{100, 2}}}, {0, {}}}) {
        SCOPED_TRACE(c.entries);
        m_counting->Inserts.clear();
        // Written at d + 13 hours, yet the rows are stored under day d, as the next query shows.
        m_history->UpdateCommonStatisticsHistory(UnixTime::FromSeconds(d + 13 * 3600), entries(c.entries, "first"));
        EXPECT_EQ(m_counting->Inserts, c.inserts);
    }
    // 250 and not 450 rows, so the later rounds replaced rows instead of adding them.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CommonStatisticsHistory"), 250);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CommonStatisticsHistory WHERE HistoricalDate = " + std::to_string(d)), 250);

    // Read a few rows a page, the day comes back whole and in the same order.
    auto tokens = [&](StatisticsHistoryPersistencySql& history, const OptionalValue<int32_t>& partner) {
        std::vector<std::string> out;
        auto rows = history.EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(UnixTime::FromSeconds(d),
                                                                                           partner);
        std::string token, installation;
        StatisticsBookkeeping bookkeeping;
        while (rows->Next(token, installation, bookkeeping)) out.push_back(token);
        return out;
    };
    // The second argument makes this instance read the day in pages of 7 rows.
    StatisticsHistoryPersistencySql paged(*m_connection, 7);
    const std::vector<std::string> whole = tokens(*m_history, OptionalValue<int32_t>());
    ASSERT_EQ(whole.size(), 250u);
    // Tokens come in descending text order, so "t99" sorts above "t249".
    EXPECT_EQ(whole.front(), "t99");
    EXPECT_EQ(tokens(paged, OptionalValue<int32_t>()), whole);
    // CommonRow gives every row partner 7, so filtering on 7 keeps all 250.
    EXPECT_EQ(tokens(paged, OptionalValue<int32_t>(7)), whole);
    // 125 divides 250 exactly, which tests a last page that is completely full.
    StatisticsHistoryPersistencySql exact(*m_connection, 125);
    EXPECT_EQ(tokens(exact, OptionalValue<int32_t>()), whole);

    // Writing the day again replaces the rows of the same keys, on both back-ends.
    m_history->UpdateCommonStatisticsHistory(UnixTime::FromSeconds(d), entries(120, "second"));
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CommonStatisticsHistory"), 250);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CommonStatisticsHistory WHERE MachineName = 'second'"), 120);

    PluginStatisticsHistoryRecord plugin = PluginRow("t0", d, 2, 1, 1);
    // The same key is stored twice, and the second value, 2, is the one that stays.
    Store(plugin);
    plugin.Values.At(PluginStatisticsFieldIndex(2, 5, false)) = Variant(int64_t{2});
    Store(plugin);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM PluginStatisticsHistory"), 1);
    EXPECT_EQ(QueryInt("SELECT LastSessionSentSize FROM PluginStatisticsHistory"), 2);

    // 101 records in one call is too many for the insert and must throw.
    std::vector<CommonStatisticsHistoryRecord> tooMany(101, CommonRow("x", d, d, 0, "m"));
    EXPECT_THROW(m_history->InsertCommonStatisticsHistoryRecords(tooMany), DatabaseLogicalException);
}

TEST_P(StatisticsHistorySqlTest, EnumerationsAndMachineDetails) {
    if (!m_connection) GTEST_SKIP();
    const int64_t d = kHistoryDay;
    // On day d: "a" in mode 0, "b" in mode 4 with partner 8, and "c" in mode 2. "a" also has rows
    // one and two days earlier.
    Store(CommonRow("a", d, d + 1, 0, "a1"));
    CommonStatisticsHistoryRecord initial = CommonRow("b", d, d + 2, 4, "b1");
    initial.Bookkeeping.PartnerId = 8;
    Store(initial);
    Store(CommonRow("c", d, d + 3, 2, "c1"));  // bare-metal restore: never listed
    Store(CommonRow("a", d - kDay, d - kDay, 0, "a0"));
    Store(CommonRow("a", d - 2 * kDay, d - 2 * kDay, 0, "a-"));

    auto tokens = [](std::unique_ptr<ICommonStatisticsHistoryEnumerator> rows) {
        std::vector<std::string> out;
        std::string token, installation;
        StatisticsBookkeeping bookkeeping;
        while (rows->Next(token, installation, bookkeeping)) out.push_back(token);
        return out;
    };
    // "c" is left out, and "b" sorts before "a".
    EXPECT_THAT(tokens(m_history->EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(
                    UnixTime::FromSeconds(d), OptionalValue<int32_t>())),
                ElementsAre("b", "a"));
    EXPECT_THAT(tokens(m_history->EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(
                    UnixTime::FromSeconds(d), OptionalValue<int32_t>(8))),
                ElementsAre("b"));
    // The enumeration only matches the exact stored day, so d + 12 hours finds nothing, unlike the
    // closest-day lookup.
    EXPECT_TRUE(tokens(m_history->EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(
                           UnixTime::FromSeconds(d + 12 * 3600), OptionalValue<int32_t>()))
                    .empty());
    auto rows = m_history->EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(UnixTime::FromSeconds(d),
                                                                                           OptionalValue<int32_t>());
    std::string token, installation;
    StatisticsBookkeeping bookkeeping;
    ASSERT_TRUE(rows->Next(token, installation, bookkeeping));
    StatisticsValues values;
    // GetValues reads the row Next has just returned, here "b".
    rows->GetValues(values);
    EXPECT_EQ(values.Get(18).ToString(), "b1");
    EXPECT_EQ(values.Get(StatisticsField::TimeStamp).ToInt64(), d + 2);

    Store(PluginRow("a", d, 2, 1, 1));
    Store(PluginRow("a", d, 2, 2, 2));
    Store(PluginRow("a", d, 3, 1, 3));
    // For plugin 2 only the type-1 row is listed. The type-2 row and plugin 3's row are not.
    auto plugins = m_history->EnumerateBackupPluginStatisticsHistoryOrderedByTokenAndTimestampDesc(
        UnixTime::FromSeconds(d), 2, OptionalValue<int32_t>());
    int32_t type = 0, plugin = 0;
    ASSERT_TRUE(plugins->Next(token, installation, type, plugin, bookkeeping));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(plugin, 2);
    EXPECT_FALSE(plugins->Next(token, installation, type, plugin, bookkeeping));

    // The machine details of every day of the token change, nothing else.
    StatisticsValues details;
    details.At(18) = Variant("renamed");
    details.At(15) = Variant("Mail@Example.com");
    for (int32_t field : {19, 20, 21, 44, 45, 48}) details.At(field) = Variant("x");
    // "a" has rows on three days, and all of them are updated. A token with no rows changes
    // nothing and throws nothing.
    m_history->UpdateCommonStatisticsHistoryMachineInfo("a", details);
    m_history->UpdateCommonStatisticsHistoryMachineInfo("nobody", details);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CommonStatisticsHistory WHERE MachineName = 'renamed'"), 3);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CommonStatisticsHistory WHERE DashboardEmail = 'Mail@Example.com'"), 3);
    // The 2^40 value set by CommonRow is still on all three rows of "a", so the update touched the
    // machine fields only.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CommonStatisticsHistory WHERE Token = 'a' AND UsedStorage = " +
                       std::to_string(int64_t{1} << 40)),
              3);
}

// Runs each case once on the SQLite file and once on MySql.
QUINDLE_SQL_BACKENDS(StatisticsHistorySqlTest);

}  // namespace
}  // namespace sqltest
