/*
 * Tests ManagementAuditPersistencySql on the audit schema across back-ends. Records are stored one
 * at a time or in bulk, read back whole, and searched by criteria over a closed time range in
 * either order. The fixed search text and its use of the Timestamp index, the name tables, and
 * bulk inserts too large for one packet are also covered. MakeAudit builds a succeeded account add
 * for one partner, and AuditTimes reduces a result to its timestamps in order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "base/Exception.h"
#include "db/DbExceptions.h"
#include "persistency/schema/StatisticsDatabaseSchemas.h"
#include "persistency/sql/ManagementAuditPersistencySql.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The partner fills both EntityPartnerId and PartnerId; a partner of 0 is what the tests store as
// NULL.
AuditActionInfo MakeAudit(int64_t seconds, int32_t partnerId, const std::string& details = "d") {
    AuditActionInfo action;
    action.Timestamp = UnixTime::FromSeconds(seconds);
    action.EntityPartnerId = partnerId;
    action.Entity = AuditActionEntity::Account;
    action.PartnerId = partnerId;
    action.UserId = 0;
    action.Operation = AuditActionOperation::Add;
    action.Result = AuditActionResult::Succeeded;
    action.ErrorCode = 0;
    action.Details = details;
    return action;
}

std::vector<int64_t> AuditTimes(IForwardIterator<AuditActionInfo>& rows) {
    std::vector<int64_t> times;
    AuditActionInfo action;
    while (rows.Next(action)) times.push_back(action.Timestamp.Seconds());
    return times;
}

class ManagementAuditSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareAuditDatabaseSchema(); }
};

TEST_P(ManagementAuditSqlTest, RecordsComeBackWithZeroIdentifiersStoredAsNull) {
    ManagementAuditPersistencySql audit(*m_connection);
    AuditActionInfo action = MakeAudit(1700000000, 0, "Password=hidden");
    action.UserId = 9;
    action.ErrorCode = -5;
    audit.AddAuditAction(action);
    // Partner 0 lands as NULL in both partner columns while UserId 9 is kept; rows come back
    // tab-separated, one line each.
    EXPECT_EQ(PeerClientRows("SELECT EntityPartnerId IS NULL, PartnerId IS NULL, UserId FROM Audit"), "1\t1\t9\n");
    std::vector<AuditActionInfo> read;
    auto all = audit.EnumerateAllAuditActions();
    for (AuditActionInfo row; all->Next(row);) read.push_back(row);
    EXPECT_THAT(read, ElementsAre(action));
    // Default criteria filter nothing, so the window alone selects the record.
    auto found = audit.EnumerateAuditActions(AuditActionInfo(), UnixTime::FromSeconds(0),
                                             UnixTime::FromSeconds(1800000000), false);
    AuditActionInfo searched;
    ASSERT_TRUE(found->Next(searched));
    EXPECT_EQ(searched, action);
}

TEST_P(ManagementAuditSqlTest, SearchFiltersOnTheGivenCriteriaInTimeOrder) {
    ManagementAuditPersistencySql audit(*m_connection);
    // The record at 300 gets partner 0 and so a NULL partner, which no partner filter matches.
    for (int64_t t : {100, 200, 300, 400}) audit.AddAuditAction(MakeAudit(t, t == 300 ? 0 : 5));
    AuditActionInfo restricted = MakeAudit(250, 6, "other");
    restricted.Result = AuditActionResult::Restricted;
    audit.AddAuditAction(restricted);

    struct SearchCase {
        const char* name;
        std::function<void(AuditActionInfo&)> criteria;
        int64_t from;
        int64_t to;
        bool descending;
        std::vector<int64_t> times;
    };
    // Worked cases: 200 to 400 keeps both ends; partner 5 drops 300 (NULL) and 250 (partner 6);
    // from after to returns nothing rather than swapping.
    const std::vector<SearchCase> cases = {
        {"every row, ends included", [](AuditActionInfo&) {}, 200, 400, false, {200, 250, 300, 400}},
        {"newest first", [](AuditActionInfo&) {}, 0, 1000, true, {400, 300, 250, 200, 100}},
        {"partner 5 never matches NULL", [](AuditActionInfo& c) { c.PartnerId = 5; }, 0, 1000, false,
         {100, 200, 400}},
        {"result", [](AuditActionInfo& c) { c.Result = AuditActionResult::Restricted; }, 0, 1000, false, {250}},
        {"details", [](AuditActionInfo& c) { c.Details = "other"; }, 0, 1000, false, {250}},
        {"from after to", [](AuditActionInfo&) {}, 400, 100, false, {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        AuditActionInfo criteria;
        criteria.Timestamp = UnixTime::FromSeconds(99999);  // not used
        c.criteria(criteria);
        EXPECT_EQ(AuditTimes(*audit.EnumerateAuditActions(criteria, UnixTime::FromSeconds(c.from),
                                                          UnixTime::FromSeconds(c.to), c.descending)),
                  c.times);
    }
}

// 0 is a value of all three numbers (an action whose entity, operation or
// result went unrecorded, as old audit trails hold): it is stored and read
// back, alone and inside a multi-row insert, without a foreign key refusing
// it.
TEST_P(ManagementAuditSqlTest, ZeroEntityOperationAndResultAreStored) {
    struct ZeroCase {
        const char* name;
        std::function<void(AuditActionInfo&)> zero;
    };
    const ZeroCase cases[] = {
        {"entity", [](AuditActionInfo& a) { a.Entity = static_cast<AuditActionEntity::Enum>(0); }},
        {"operation", [](AuditActionInfo& a) { a.Operation = static_cast<AuditActionOperation::Enum>(0); }},
        {"result", [](AuditActionInfo& a) { a.Result = static_cast<AuditActionResult::Enum>(0); }},
    };
    ManagementAuditPersistencySql audit(*m_connection);
    int64_t second = 1000;
    std::vector<AuditActionInfo> expected;
    for (const ZeroCase& zeroCase : cases) {
        // Each record gets its own second, so the exact-time search below finds it alone.
        AuditActionInfo single = MakeAudit(++second, 5);
        zeroCase.zero(single);
        EXPECT_NO_THROW(audit.AddAuditAction(single)) << zeroCase.name;
        expected.push_back(single);
        std::vector<AuditActionInfo> batch;
        for (int64_t t = 0; t < 100; ++t) batch.push_back(MakeAudit(++second, 5));
        // Only the middle record of the batch carries the zero, so a multi-row insert must accept
        // it among ordinary rows.
        zeroCase.zero(batch[50]);
        EXPECT_NO_THROW(audit.BulkInsert(batch)) << zeroCase.name;
        expected.push_back(batch[50]);
    }
    for (const AuditActionInfo& action : expected) {
        // From equal to to is a one-second window that includes its ends.
        auto found = audit.EnumerateAuditActions(AuditActionInfo(), action.Timestamp, action.Timestamp, false);
        AuditActionInfo read;
        ASSERT_TRUE(found->Next(read)) << action.Timestamp.Seconds();
        EXPECT_EQ(read, action);
    }
    // Three cases of one single record and a batch of 100: 3 × 101 = 303.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Audit"), 303);
}

// The search text is fixed; both back-ends find the rows through the
// Timestamp index.
TEST_P(ManagementAuditSqlTest, SearchTextIsGoldenAndUsesTheTimestampIndex) {
    EXPECT_EQ(AuditSearchText().size(), 522U);
    EXPECT_THAT(AuditSearchText(), StartsWith("SELECT Timestamp, EntityPartnerId, Entity, PartnerId, UserId, "));
    // The text ends without a direction; the caller appends ASC or DESC, as done below.
    EXPECT_THAT(AuditSearchText(), ::testing::EndsWith("OR (?10 = 0)) ORDER BY Audit.Timestamp "));
    ManagementAuditPersistencySql audit(*m_connection);
    // 100 days of records, one a 2.4 hours: one day is a small part.
    for (int64_t batch = 0; batch < 10; ++batch) {
        std::vector<AuditActionInfo> rows;
        // 1000 records 8640 seconds apart span 8,640,000 seconds, 100 days; the one-day window of
        // ?1 to ?2 below covers about ten of them.
        for (int64_t t = 0; t < 100; ++t) rows.push_back(MakeAudit(1700000000 + (batch * 100 + t) * 8640, 5));
        audit.BulkInsert(rows);
    }
    std::string text = AuditSearchText() + "ASC";
    // ?10 is replaced before ?1, or the ?1 substitution would also rewrite the front of ?10.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"?10", "0"}, {"?1", "1700000000"}, {"?2", "1700086400"}, {"?3", "0"}, {"?4", "0"},
        {"?5", "0"},  {"?6", "0"},          {"?7", "''"},         {"?8", "0"}, {"?9", "0"}};
    for (const auto& [placeholder, value] : values) {
        for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
            text.replace(at, placeholder.size(), value);
        }
    }
    // Each back-end has its own explain statement, and the expected plan line names IDX__Adt__Tmst
    // in that back-end's format.
    const std::string plan = PeerClientRows((IsMySql() ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + text);
    EXPECT_THAT(plan, HasSubstr(IsMySql() ? "\trange\tIDX__Adt__Tmst\tIDX__Adt__Tmst\t" : "USING INDEX IDX__Adt__Tmst"))
        << plan;
}

TEST_P(ManagementAuditSqlTest, NameTablesStartAtOne) {
    ManagementAuditPersistencySql audit(*m_connection);
    std::vector<AuditActionResultTypeInfo> results;
    auto resultTypes = audit.EnumerateAuditActionResultTypes();
    for (AuditActionResultTypeInfo info; resultTypes->Next(info);) results.push_back(info);
    // Result names start at id 1; there is no row for 0.
    EXPECT_THAT(results, ElementsAre(AuditActionResultTypeInfo{1, "Succeeded"}, AuditActionResultTypeInfo{2, "Restricted"}));
    auto entities = audit.EnumerateAuditActionEntityTypes();
    AuditActionEntityTypeInfo entity;
    int32_t count = 0;
    while (entities->Next(entity)) ++count;
    EXPECT_EQ(count, 161);
    // After Next returns false the record still holds the last row, entity 161.
    EXPECT_EQ(entity, (AuditActionEntityTypeInfo{161, "UserInvitation"}));
    auto operations = audit.EnumerateAuditActionOperationTypes();
    AuditActionOperationTypeInfo operation;
    ASSERT_TRUE(operations->Next(operation));
    EXPECT_EQ(operation, (AuditActionOperationTypeInfo{1, "Add"}));
}

// 100 records of 200,000 characters are over MariaDB's 16 MiB packet: the
// batch is written row by row instead of costing the connection.
TEST_P(ManagementAuditSqlTest, BulkInsertSplitsWhatWouldExceedThePacketLimit) {
    ManagementAuditPersistencySql audit(*m_connection);
    std::vector<AuditActionInfo> batch;
    for (int64_t t = 0; t < 100; ++t) batch.push_back(MakeAudit(t, 5));
    audit.BulkInsert(batch);
    for (AuditActionInfo& action : batch) action.Details = std::string(200000, 'x');
    // The same 100 rows now carry 200,000 characters each, 20,000,000 in all, yet every one is
    // stored.
    audit.BulkInsert(batch);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Audit"), 200);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Audit WHERE LENGTH(Details) = 200000"), 100);
    batch.pop_back();
    try {
        // With the last record dropped, the 99 large records are refused with an exception tagged
        // by the class name, and none of them is stored.
        audit.BulkInsert(batch);
        ADD_FAILURE() << "a batch of 99 was taken";
    } catch (const Exception& failure) {
        EXPECT_THAT(failure.what(), StartsWith("[ManagementAuditPersistencySql] "));
    }
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Audit"), 200);
}

QUINDLE_SQL_BACKENDS(ManagementAuditSqlTest);

}  // namespace
}  // namespace sqltest
