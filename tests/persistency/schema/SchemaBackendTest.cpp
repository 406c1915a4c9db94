/*
 * Applies the management database schema on each back-end named in the instantiation, a SQLite
 * file and MySQL, and checks what the database then enforces. Cases about creating or repairing
 * the schema start from an empty database through UseFreshDatabase. The other cases call
 * UseBuiltSchema, which builds one schema database per target the first time it is needed and
 * keeps it in s_built until the suite ends. Both set m_connection, which Apply, Inventory and
 * Insert rely on, so a case must call one of them first. On SQLite, foreign key enforcement is
 * switched on for every connection the cases use.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "SchemaTestDatabase.h"
#include "tests/db/TargetTest.h"
#include "db/ConnectionParameters.h"
#include "db/DbExceptions.h"
#include "db/SqliteForeignKeys.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/schema/SqliteSchema.h"

namespace schematest {
namespace {

// The management schema on each back-end: created on a fresh database by
// the cases about creating it, built once for the suite for the others.
class SchemaBackendTest : public dbtest::TargetTest {
protected:
    // Drops the built databases after the last case of the suite, so they do not outlive it.
    static void TearDownTestSuite() { s_built.clear(); }

    // A database of the case's own, with nothing in it.
    void UseFreshDatabase() {
        m_database = std::make_unique<SchemaTestDatabase>(GetParam());
        m_ownConnection = m_database->Connect();
        // m_ownConnection owns the connection, and m_connection is the raw pointer the helpers
        // use.
        m_connection = m_ownConnection.get();
    }

    // The suite's database with the schema applied and no rows of another case.
    void UseBuiltSchema() {
        // operator[] creates an empty slot on the first use of a target, so the schema is built
        // once per target.
        std::unique_ptr<dbtest::ReusedDatabase>& built = s_built[GetParam()];
        if (!built) {
            built = std::make_unique<dbtest::ReusedDatabase>(
                GetParam(), [schema = m_schema, mySql = IsMySql()](db::Connection& connection) {
                    // SQLite foreign key enforcement is a per-connection setting. It is set on the
                    // building connection here and again on the case's own connection below.
                    if (!mySql) db::SetSqliteForeignKeys(connection, true);
                    Apply(schema, connection, mySql);
                });
        }
        m_ownConnection = built->Next().Connect();
        if (!IsMySql()) db::SetSqliteForeignKeys(*m_ownConnection, true);
        m_connection = m_ownConnection.get();
    }

    void Apply() { Apply(m_schema, *m_connection, IsMySql()); }
    // MySQL needs one call. SQLite creates the tables first and then the indexes in a second call.
    static void Apply(const SchemaDefinition& schema, db::Connection& connection, bool mySql) {
        if (mySql) {
            ApplyMySqlSchema(schema, connection);
        } else {
            CreateSqliteSchema(schema, connection, true);
            CreateSqliteIndexes(schema, connection);
        }
    }

    // Tables, indexes, foreign keys and triggers of the database, counted apart.
    std::string Inventory() {
        // Cases compare these strings before and after a change. MySQL lists each column of an
        // index as its own row in STATISTICS, so a three-column index such as the unique User
        // index counts once through the DISTINCT pair.
        if (IsMySql()) {
            return std::to_string(QueryInt(*m_connection, "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE "
                                                          "TABLE_SCHEMA = DATABASE()")) +
                   " tables, " +
                   std::to_string(QueryInt(*m_connection,
                                           "SELECT COUNT(DISTINCT TABLE_NAME, INDEX_NAME) FROM "
                                           "INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = DATABASE()")) +
                   " indexes, " +
                   std::to_string(QueryInt(*m_connection,
                                           "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE "
                                           "CONSTRAINT_SCHEMA = DATABASE() AND CONSTRAINT_TYPE = 'FOREIGN KEY'")) +
                   " foreign keys, " +
                   std::to_string(QueryInt(*m_connection, "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TRIGGERS WHERE "
                                                          "TRIGGER_SCHEMA = DATABASE()")) +
                   " triggers";
        }
        // SQLite keeps foreign keys inside each table's definition rather than as entries of
        // sqlite_master, so this inventory has no foreign key count.
        return std::to_string(QueryInt(*m_connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'")) +
               " tables, " +
               std::to_string(QueryInt(*m_connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'")) +
               " indexes, " + std::to_string(QueryInt(*m_connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")) +
               " triggers";
    }

    // The back-end's last generated key lets later statements refer to the row just inserted.
    int64_t Insert(const std::string& sql) {
        auto result = db::PrepareSqlText(*m_connection, sql)->Execute();
        return result->GetLastInsertId();
    }

    // Each fixture object declares the schema anew. Only the built databases are shared between
    // cases.
    const SchemaDefinition m_schema = DeclareManagementDatabaseSchema();
    std::unique_ptr<SchemaTestDatabase> m_database;
    std::unique_ptr<db::Connection> m_ownConnection;
    db::Connection* m_connection = nullptr;

private:
    // One built database per target, created lazily by UseBuiltSchema.
    static std::map<Target, std::unique_ptr<dbtest::ReusedDatabase>> s_built;
};

std::map<Target, std::unique_ptr<dbtest::ReusedDatabase>> SchemaBackendTest::s_built;

TEST_P(SchemaBackendTest, CreatedTwiceTheSecondTimeChangesNothing) {
    UseFreshDatabase();
    Apply();
    const std::string first = Inventory();
    if (IsMySql()) {
        // On MySQL the second pass goes through the opening path, which connects on its own from
        // the database URI. On SQLite it is a second Apply.
        OpenMySqlDatabaseWithSchema(db::ConnectionParameters::FromUri(m_database->Uri()), m_schema);
    } else {
        Apply();
    }
    // Equal counts show that the second pass created nothing new and raised no error.
    EXPECT_EQ(Inventory(), first);
    // Every declared table and enumeration table is there, with the
    // shortened index names and the triggers.
    for (const TableDefinition& table : m_schema.Tables) {
        // Selecting from every table fails if one is missing. A count of 0 shows that creation put
        // no rows into the declared tables.
        EXPECT_EQ(QueryInt(*m_connection, "SELECT COUNT(*) FROM " + table.Name), 0) << table.Name;
    }
    // SEQ_IN_INDEX = 1 keeps one STATISTICS row per MySQL index, so both names together give 2 on
    // either back-end.
    const std::string indexQuery =
        IsMySql() ? "SELECT COUNT(*) FROM INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                    "INDEX_NAME IN ('U_IDX__Usr__PrtnId_Nm_RmvlTm', 'IDX__VwDlvr__Actv_NxtSndnTm') AND SEQ_IN_INDEX = 1"
                  : "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                    "('U_IDX__Usr__PrtnId_Nm_RmvlTm', 'IDX__VwDlvr__Actv_NxtSndnTm')";
    EXPECT_EQ(QueryInt(*m_connection, indexQuery), 2);
    // Creation fills the enumeration tables: 9 intentions, and mode 2 reads OutOfService.
    EXPECT_EQ(QueryInt(*m_connection, "SELECT COUNT(*) FROM StorageNodeIntention"), 9);
    auto rows = db::PrepareSqlText(*m_connection, "SELECT Value FROM StorageNodeMode WHERE Id = 2")->Execute();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(0).Value(), "OutOfService");
}

TEST_P(SchemaBackendTest, ApplyingAgainRestoresWhatIsMissing) {
    UseFreshDatabase();
    Apply();
    const std::string complete = Inventory();
    // MySQL's DROP INDEX needs the table, while SQLite index names are unique across the whole
    // database.
    RunSql(*m_connection, IsMySql() ? "DROP INDEX IDX__Usr__Nm ON User" : "DROP INDEX IDX__Usr__Nm");
    RunSql(*m_connection, "DROP TRIGGER TRG_Mutability_User");
    // SQLite cannot drop a single foreign key, and its inventory does not count them, so only
    // MySQL loses one.
    if (IsMySql()) RunSql(*m_connection, "ALTER TABLE ViewDelivery DROP FOREIGN KEY FK_ViewDelivery_UserId");
    // This makes sure the drops really changed the counts, so the equality after Apply proves they
    // were restored.
    EXPECT_NE(Inventory(), complete);
    Apply();
    EXPECT_EQ(Inventory(), complete);
    const int64_t user = Insert("INSERT INTO User(RemovalTime, PartnerId, Name, Password, RoleId, PasswordHash) "
                                "VALUES (0, 1, 'bob', 'x', 1, 'h')");
    // The recreated mutability trigger refuses a change of the immutable PartnerId.
    EXPECT_THROW(RunSql(*m_connection, "UPDATE User SET PartnerId = 2 WHERE Id = " + std::to_string(user)),
                 db::TriggerException);
}

TEST_P(SchemaBackendTest, RefusedValuesRaiseTheMappedExceptions) {
    UseBuiltSchema();
    // A NULL key lets the back-end assign one, and the partner's key is then used in the rows
    // below.
    const int64_t partner = Insert("INSERT INTO Partner(Id) VALUES (NULL)");
    const std::string p = std::to_string(partner);
    const int64_t user = Insert("INSERT INTO User(RemovalTime, PartnerId, Name, Password, RoleId, PasswordHash) "
                                "VALUES (0, " + p + ", 'anna', 'x', 1, 'h')");
    const std::string u = std::to_string(user);
    const int64_t view = Insert("INSERT INTO UserView(UserId, Name, ViewType, Settings) VALUES (" + u +
                                ", 'v', 1, '{}')");
    // 1001 characters is one more than the limit of 1000 named in the expected message.
    const std::string longText(1001, 'x');
    const int64_t location = Insert("INSERT INTO LocationInfo(Name) VALUES ('here')");
    const int64_t version = Insert(
        "INSERT INTO PartnerVersion(ActiveSince, ActiveUntil, RemovalTime, PartnerId, Name, Level, ServiceTypes, "
        "State, LocationId, Origin) VALUES (1, 2147483647, 0, " + p + ", 'acme', 1, 1, 1, " +
        std::to_string(location) + ", 1)");
    const std::string v = std::to_string(version);

    // Each refusal kind matches one of the exception classes caught below. Accepted means the
    // statement ran without an exception.
    enum Refusal { UniqueKey, ForeignKey, Check, Trigger, Accepted };
    struct Case {
        const char* what;
        std::string sql;
        // The outcome is expected per back-end because they refuse some values differently.
        // Overlong text, for example, fails a check on SQLite and a trigger on MySQL.
        Refusal sqlite;
        Refusal mySql;
        std::string message;  // a part of the message, when it is ours
    };
    // The cases run in order against the same rows. An accepted case changes what later cases and
    // the final check see, for example the rename to 'anne'.
    const Case cases[] = {
        {"duplicate user", "INSERT INTO User(RemovalTime, PartnerId, Name, Password, RoleId, PasswordHash) VALUES (0, " +
                               p + ", 'anna', 'y', 1, 'h')",
         UniqueKey, UniqueKey, ""},
        {"missing name", "INSERT INTO User(RemovalTime, PartnerId, Name, Password, RoleId, PasswordHash) VALUES (0, " +
                             p + ", NULL, 'y', 1, 'h')",
         Check, Check, ""},
        {"unknown partner", "INSERT INTO NotificationTransport(PartnerId, Type, Parameters) VALUES (999, 1, 'p')",
         ForeignKey, ForeignKey, ""},
        {"unknown enumeration value",
         "INSERT INTO NotificationTransport(PartnerId, Type, Parameters) VALUES (" + p + ", 7, 'p')", ForeignKey,
         ForeignKey, ""},
        {"name longer than its column", "UPDATE User SET Name = '" + std::string(51, 'n') + "' WHERE Id = " + u,
         Check, Check, ""},
        {"text longer than declared",
         "INSERT INTO NotificationTransport(PartnerId, Type, Parameters) VALUES (" + p + ", 1, '" + longText + "')",
         Check, Trigger, "NotificationTransport.Parameters is longer than 1000"},
        {"boolean out of range",
         "INSERT INTO ViewDelivery(UserId, ViewId, Active, Subject, Schedule, SendEmptyReport, "
         "IncludeDashboardSummary, CreationTime, SendingTimeShift) VALUES (" + u + ", " + std::to_string(view) +
             ", 2, 's', 's', 0, 0, 1, 0)",
         Check, Trigger, "ViewDelivery.Active is out of range"},
        {"time beyond its column", "UPDATE User SET LastLoginTime = 4294967296 WHERE Id = " + u, Check, Check, ""},
        {"immutable column changed", "UPDATE User SET PartnerId = PartnerId + 1 WHERE Id = " + u, Trigger, Trigger,
         "User.PartnerId can not be changed."},
        {"immutable column kept, mutable changed",
         "UPDATE User SET PartnerId = " + p + ", Name = 'anne', EmailAddress = 'A@b.c' WHERE Id = " + u, Accepted,
         Accepted, ""},
        {"immutable text changed in letter case only", "UPDATE PartnerVersion SET Name = 'ACME' WHERE Id = " + v,
         Trigger, Trigger, "PartnerVersion.Name can not be changed."},
        {"version closed, company and deployment state set in place",
         "UPDATE PartnerVersion SET ActiveUntil = 5, Company = '{}', AutoDeployState = 3 WHERE Id = " + v, Accepted,
         Accepted, ""},
        {"reference to a missing account", "INSERT INTO ShortLink(Verb, AccountId) VALUES ('go', 12345)",
         ForeignKey, ForeignKey, ""},
        {"account with a role outside its enumeration",
         "INSERT INTO AccountNode(AccountId, StorageNodeId, StorageNodeGuid, NodeRole) VALUES (1, 1, 'g', 9)",
         ForeignKey, ForeignKey, ""},
        {"free identifier may be 0",
         "INSERT INTO NotificationTemplate(TemplateId, PartnerId, Name, Body) VALUES (0, " + p + ", 't', 'b')",
         Accepted, Accepted, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Refusal expected = IsMySql() ? c.mySql : c.sqlite;
        std::string message;
        Refusal actual = Accepted;
        try {
            // Any exception other than the four caught below escapes and fails the whole case.
            db::PrepareSqlText(*m_connection, c.sql)->Execute();
        } catch (const db::UniqueKeyConstraintException& e) {
            actual = UniqueKey;
            message = e.what();
        } catch (const db::ForeignKeyConstraintException& e) {
            actual = ForeignKey;
            message = e.what();
        } catch (const db::CheckConstraintException& e) {
            actual = Check;
            message = e.what();
        } catch (const db::TriggerException& e) {
            actual = Trigger;
            message = e.what();
        }
        EXPECT_EQ(actual, expected) << message;
        // An empty expected part always matches, because find("") returns 0, so this check only
        // matters for messages the schema writes itself.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // The row still has its first partner and the accepted name 'anne'. This shows the refused
    // updates left it alone and the accepted update was applied.
    auto rows = db::PrepareSqlText(*m_connection, "SELECT PartnerId, Name FROM User WHERE Id = " + u)->Execute();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt64(0).Value(), partner);
    EXPECT_EQ(rows->GetString(1).Value(), "anne");
}

TEST_P(SchemaBackendTest, InsertIgnoreAndReplaceResolveUniqueTextConflicts) {
    UseBuiltSchema();
    // Each dialect has its own syntax for ignoring or replacing a conflicting row.
    const std::string ignore = IsMySql() ? "INSERT IGNORE INTO " : "INSERT OR IGNORE INTO ";
    const std::string replace = IsMySql() ? "REPLACE INTO " : "INSERT OR REPLACE INTO ";
    EXPECT_EQ(RunSql(*m_connection, ignore + "Region(Name) VALUES ('north')"), 1);
    // The second insert hits the unique name and is skipped, affecting 0 rows.
    EXPECT_EQ(RunSql(*m_connection, ignore + "Region(Name) VALUES ('north')"), 0);
    EXPECT_EQ(QueryInt(*m_connection, "SELECT COUNT(*) FROM Region"), 1);
    const int64_t first = QueryInt(*m_connection, "SELECT Id FROM Region WHERE Name = 'north'");
    // The replace removes the row that conflicts on 'north' and inserts the new Id. The count
    // stays 1 and the Id becomes first + 10.
    RunSql(*m_connection, replace + "Region(Id, Name) VALUES (" + std::to_string(first + 10) + ", 'north')");
    EXPECT_EQ(QueryInt(*m_connection, "SELECT COUNT(*) FROM Region"), 1);
    EXPECT_EQ(QueryInt(*m_connection, "SELECT Id FROM Region WHERE Name = 'north'"), first + 10);
    // Without IGNORE or REPLACE, the same conflict raises the mapped unique-key exception.
    EXPECT_THROW(RunSql(*m_connection, "INSERT INTO Region(Name) VALUES ('north')"),
                 db::UniqueKeyConstraintException);
}

TEST_P(SchemaBackendTest, JsonColumnsHoldDocuments) {
    UseBuiltSchema();
    const int64_t partner = Insert("INSERT INTO Partner(Id) VALUES (NULL)");
    RunSql(*m_connection, "INSERT INTO SalesForceIntegration(PartnerId, LastIntegratedData) VALUES (" +
                              std::to_string(partner) + ", '{\"a\":1}')");
    // A second row for the same partner is refused by a unique key even though its document
    // differs.
    EXPECT_THROW(RunSql(*m_connection, "INSERT INTO SalesForceIntegration(PartnerId, LastIntegratedData) VALUES (" +
                                           std::to_string(partner) + ", '{}')"),
                 db::UniqueKeyConstraintException);
}

TEST_P(SchemaBackendTest, MutableReferencesAreCheckedAtCommitOnSqlite) {
    UseBuiltSchema();
    // ViewDeliveryRecipient.UserId is a mutable reference, NotificationInactiveRule.PartnerId an immutable one.
    const std::string deferred = "INSERT INTO ViewDeliveryRecipient(UserId, ViewDeliveryId) VALUES (998, 999)";
    const std::string immediate = "INSERT INTO NotificationInactiveRule(PartnerId, RuleId) VALUES (998, 999)";
    // An open transaction is needed so that a deferred check can wait until Commit.
    m_connection->Begin();
    // The immutable reference is checked as soon as the statement runs.
    EXPECT_THROW(RunSql(*m_connection, immediate), db::ForeignKeyConstraintException);
    if (IsMySql()) {
        EXPECT_THROW(RunSql(*m_connection, deferred), db::ForeignKeyConstraintException);
    } else {
        // On SQLite the mutable reference is checked only at commit, so the insert succeeds with 1
        // row and the failure comes from Commit. MySQL has no deferred foreign keys and refuses
        // the insert at once.
        EXPECT_EQ(RunSql(*m_connection, deferred), 1);
        EXPECT_THROW(m_connection->Commit(), db::ForeignKeyConstraintException);
    }
    // The rollback after the failed commit leaves the table empty, as the count shows.
    m_connection->Rollback();
    EXPECT_EQ(QueryInt(*m_connection, "SELECT COUNT(*) FROM ViewDeliveryRecipient"), 0);
}

// PrintTarget gives each instantiation a readable name for its target.
INSTANTIATE_TEST_SUITE_P(Backends, SchemaBackendTest, ::testing::Values(Target::SqliteFile, Target::MySql),
                         dbtest::PrintTarget);

}  // namespace
}  // namespace schematest
