/*
 * Tests SqlPersistencySet over the suite's management database. The first case passes one
 * connection for both roles, and the second passes a separate audit connection. Both cases check
 * that every accessor returns an object and then write through a few of them. The third case
 * builds a fresh database for each of five schema declarations and applies each one twice. Each
 * case counts rows with QueryInt on the main connection, or with SetQueryInt on the other
 * connections.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/SqliteForeignKeys.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/schema/NotificationDatabaseSchema.h"
#include "persistency/schema/SqliteSchema.h"
#include "persistency/schema/StatisticsDatabaseSchemas.h"
#include "persistency/sql/SqlPersistencySet.h"

namespace sqltest {
namespace {

// Used for connections other than m_connection. It expects the first column to be present.
int64_t SetQueryInt(db::Connection& connection, const std::string& sql) {
    auto rows = db::PrepareSqlText(connection, sql)->Execute();
    if (!rows->Next()) return -1;
    return rows->GetInt64(0).Value();
}

// A minimal audit action with a fixed timestamp, so exactly one Audit row can be counted
// afterwards.
AuditActionInfo SetAuditRecord() {
    AuditActionInfo action;
    action.Timestamp = UnixTime::FromSeconds(1700000000);
    action.Entity = AuditActionEntity::Product;
    action.Operation = AuditActionOperation::Add;
    action.Result = AuditActionResult::Succeeded;
    return action;
}

// The main database holds the management schema; with one connection it
// also holds the audit table.
class SqlPersistencySetTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override {
        // The audit tables are declared first and the management tables are added to the same
        // definition, so the single-connection case finds an Audit table on the main database.
        SchemaDefinition schema = DeclareAuditDatabaseSchema();
        DeclareManagementDatabaseSchema(schema);
        return schema;
    }

    // Every member is there, a distinct object except where one object
    // serves two interfaces.
    static void ExpectEveryMember(const SqlPersistencySet& set) {
        // Every accessor is converted to const void*, so pointers of different interface types can
        // be compared in one container.
        const std::vector<const void*> members = {
            set.ManagementAudit(), set.Accounts(), set.AccountNodes(), set.CustomColumns(), set.CloudJobs(),
            set.ReservedStorage(), set.Storages(), set.StorageNodes(), set.Locations(), set.NotificationTransports(),
            set.Products(), set.UnsubscribedNotifications(), set.RestrainedInfo(), set.UserSettings(),
            set.AccountLabels(), set.StorageNodeEnvironments(), set.Partners(), set.Eulas(),
            set.NotificationTemplates(), set.DefragmentationOptions(), set.Regions(), set.AutoDeploymentHistory(),
            set.MultiPurposeTokens(), set.AccountProfiles(), set.AmazonSesEmails(), set.EncryptionKeyFingerprints(),
            set.NotificationRules(), set.ViewDeliveries(), set.SalesForceIntegrations(), set.DownloadLinks(),
            set.InvitationLinks()};
        EXPECT_EQ(members.size(), 31U);
        // A set of 31 from 31 pointers proves that no two members in the list are the same object.
        EXPECT_EQ(std::set<const void*>(members.begin(), members.end()).size(), 31U);
        for (const void* member : members) EXPECT_NE(member, nullptr);
        // These two are left out of the distinctness check because they may be the same object as
        // one of the listed members. They are only required to be non-null.
        EXPECT_NE(set.CurrentUserSettings(), nullptr);
        EXPECT_NE(set.AutoDeploymentPartnerSettings(), nullptr);
    }

    // A write through a few members, the wrapped ones included.
    static void UseMembers(const SqlPersistencySet& set) {
        // Where this audit row lands depends on which connection the set was given for auditing.
        set.ManagementAudit()->AddAuditAction(SetAuditRecord());
        ProductInfo product;
        product.Name = OptionalNonEmptyString("Gold");
        product.PartnerId = 3;
        const int32_t productId = set.Products()->AddProduct(product);
        EXPECT_EQ(set.Products()->GetProduct(productId).Name.Get(), "Gold");
        JobInfo job;
        job.Specification.Type = JobType::DeleteAccount;
        const int32_t jobId = set.CloudJobs()->AddJob(job);
        JobInfo read;
        EXPECT_TRUE(set.CloudJobs()->GetJobById(jobId, read));
        set.UnsubscribedNotifications()->Unsubscribe("ann@example.com", 4);
        StorageNodeInfo node;
        // A fresh database has no storage nodes, so the enumerator's first Next already returns
        // false.
        EXPECT_FALSE(set.StorageNodes()->EnumerateAllStorageNodes()->Next(node));
    }
};

TEST_P(SqlPersistencySetTest, OneConnectionServesEveryMember) {
    // The same connection is passed for both roles, so the audit row and the management rows share
    // one database.
    auto set = std::make_unique<SqlPersistencySet>(*m_connection, *m_connection);
    ExpectEveryMember(*set);
    UseMembers(*set);
    // The set is destroyed before counting, so the counts show what stays in the database after
    // the set is gone.
    set.reset();
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Audit"), 1);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Product"), 1);
}

TEST_P(SqlPersistencySetTest, TheAuditTrailGoesToItsOwnConnection) {
    // A separate database of the same back-end, which only receives the audit schema.
    dbtest::TestDatabase auditDatabase(GetParam());
    auto auditConnection = auditDatabase.Connect();
    ApplyTestSchema(DeclareAuditDatabaseSchema(), *auditConnection, IsMySql());
    {
        SqlPersistencySet set(*m_connection, *auditConnection);
        ExpectEveryMember(set);
        UseMembers(set);
    }
    // The audit row is found on the audit connection.
    EXPECT_EQ(SetQueryInt(*auditConnection, "SELECT COUNT(*) FROM Audit"), 1);
    // The main database's own Audit table stays empty.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Audit"), 0);
    // Management writes such as the job still go to the main database.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Job"), 1);
}

// The five service databases: applying a schema a second time changes
// nothing and fails nothing.
TEST_P(SqlPersistencySetTest, TheFiveSchemasApplyTwice) {
    const std::vector<std::pair<const char*, std::function<SchemaDefinition()>>> schemas = {
        {"audit", DeclareAuditDatabaseSchema},
        {"management", [] { return DeclareManagementDatabaseSchema(); }},
        {"notification", DeclareNotificationDatabaseSchema},
        {"aggregation", DeclareAggregationDatabaseSchema},
        {"statistics history", DeclareStatisticsHistoryDatabaseSchema}};
    for (const auto& [name, declare] : schemas) {
        SCOPED_TRACE(name);
        // Each schema gets a new empty database, so tables left by the previous entry cannot mask
        // a missing table.
        dbtest::TestDatabase database(GetParam());
        auto connection = database.Connect();
        const SchemaDefinition schema = declare();
        ASSERT_NO_THROW(ApplyTestSchema(schema, *connection, IsMySql()));
        // The second application must not throw on tables and indexes that already exist.
        ASSERT_NO_THROW(ApplyTestSchema(schema, *connection, IsMySql()));
        for (const TableDefinition& table : schema.Tables) {
            // A COUNT on a table that is missing would fail, so this checks that every declared
            // table exists and is still empty.
            EXPECT_EQ(SetQueryInt(*connection, "SELECT COUNT(*) FROM " + table.Name), 0) << table.Name;
        }
    }
}

QUINDLE_SQL_BACKENDS(SqlPersistencySetTest);

}  // namespace
}  // namespace sqltest
