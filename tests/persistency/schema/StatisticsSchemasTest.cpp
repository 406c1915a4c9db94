/*
 * Applies each statistics database schema to a fresh scratch database on both a SQLite file and
 * MySQL. It checks that a second application leaves the counts of tables, indexes, keys and
 * triggers unchanged, that each table has its declared column count and starts empty, and that
 * each enumeration table holds its values. A second test merges the three schemas into one
 * database and checks which inserts and updates the constraints refuse. Apply must run before any
 * queries, and Inventory and ColumnCount read the catalog of whichever back end the test parameter
 * selects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SchemaTestDatabase.h"
#include "db/ConnectionParameters.h"
#include "db/DbExceptions.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/schema/SqliteSchema.h"
#include "persistency/schema/StatisticsDatabaseSchemas.h"
#include "tests/db/TargetTest.h"

namespace schematest {
namespace {

// One entry drives one pass of the first test. Each entry's declare is called twice: once to count
// its tables and once to apply them.
struct StatisticsDatabase {
    const char* name;
    std::function<SchemaDefinition()> declare;
    // table -> column count, enumeration table -> value count
    std::vector<std::pair<std::string, int64_t>> columns;
    std::vector<std::pair<std::string, int64_t>> values;
};

// The list is built once, on first use.
const std::vector<StatisticsDatabase>& StatisticsDatabases() {
    static const std::vector<StatisticsDatabase> databases = {
        {"audit", DeclareAuditDatabaseSchema, {{"Audit", 10}}, {{"AuditActionResult", 3}}},
        {"aggregation", DeclareAggregationDatabaseSchema, {{"Aggregate", 8}, {"AggregateValue", 6}}, {{"Entity", 2}}},
        {"statistics history",
         DeclareStatisticsHistoryDatabaseSchema,
         {{"CommonStatisticsHistory", 45}, {"PluginStatisticsHistory", 26}},
         {{"StatisticsType", 2},
          {"Plugin", 20},
          {"ProgramMode", 4},
          {"InstallationMode", 5},
          {"SessionStatus", 15},
          {"OsType", 3}}},
    };
    return databases;
}

class StatisticsSchemasTest : public dbtest::TargetTest {
protected:
    // On MySQL, the schema is applied through a connection opened from the database URI rather
    // than through the given connection. On SQLite, the tables are created on the given connection
    // and the indexes follow.
    void Apply(const SchemaDefinition& schema, SchemaTestDatabase& database, db::Connection& connection) {
        if (IsMySql()) {
            OpenMySqlDatabaseWithSchema(db::ConnectionParameters::FromUri(database.Uri()), schema);
        } else {
            CreateSqliteSchema(schema, connection, true);
            CreateSqliteIndexes(schema, connection);
        }
    }

    // The catalog counts are summarised as one string, so two applications can be compared with a
    // single equality. MySQL counts distinct table and index pairs, because STATISTICS has one row
    // per indexed column. SQLite counts sqlite_master entries by type and lists no foreign keys.
    std::string Inventory(db::Connection& connection) {
        if (IsMySql()) {
            return std::to_string(QueryInt(connection, "SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                                                       "TABLE_SCHEMA = DATABASE()")) +
                   " columns, " +
                   std::to_string(QueryInt(connection, "SELECT COUNT(DISTINCT TABLE_NAME, INDEX_NAME) FROM "
                                                       "INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = DATABASE()")) +
                   " indexes, " +
                   std::to_string(QueryInt(connection, "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS "
                                                       "WHERE CONSTRAINT_SCHEMA = DATABASE() AND CONSTRAINT_TYPE = "
                                                       "'FOREIGN KEY'")) +
                   " foreign keys, " +
                   std::to_string(QueryInt(connection, "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TRIGGERS WHERE "
                                                       "TRIGGER_SCHEMA = DATABASE()")) +
                   " triggers";
        }
        return std::to_string(QueryInt(connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'")) +
               " tables, " +
               std::to_string(QueryInt(connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'")) +
               " indexes, " +
               std::to_string(QueryInt(connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'")) +
               " triggers";
    }

    int64_t ColumnCount(db::Connection& connection, const std::string& table) {
        return IsMySql() ? QueryInt(connection, "SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = "
                                                "DATABASE() AND TABLE_NAME = '" + table + "'")
                         : QueryInt(connection, "SELECT COUNT(*) FROM pragma_table_info('" + table + "')");
    }
};

TEST_P(StatisticsSchemasTest, EachDatabaseAppliesTwiceAndReadsBackAsDeclared) {
    for (const StatisticsDatabase& declared : StatisticsDatabases()) {
        SCOPED_TRACE(declared.name);
        // The expected column list must name as many tables as the schema declares.
        EXPECT_EQ(declared.declare().Tables.size(), declared.columns.size());
        // Each schema gets its own scratch database, so no schema sees another's tables.
        SchemaTestDatabase database(GetParam());
        std::unique_ptr<db::Connection> connection = database.Connect();
        const SchemaDefinition schema = declared.declare();
        Apply(schema, database, *connection);
        const std::string first = Inventory(*connection);
        // Applying the schema again must succeed and must add no objects.
        Apply(schema, database, *connection);
        EXPECT_EQ(Inventory(*connection), first);
        for (const auto& [table, count] : declared.columns) {
            EXPECT_EQ(ColumnCount(*connection, table), count) << table;
            // Ordinary tables start empty, while enumeration tables are filled when the schema is
            // applied.
            EXPECT_EQ(QueryInt(*connection, "SELECT COUNT(*) FROM " + table), 0) << table;
        }
        for (const auto& [enumeration, count] : declared.values) {
            EXPECT_EQ(QueryInt(*connection, "SELECT COUNT(*) FROM " + enumeration), count) << enumeration;
        }
    }
}

// What the tables refuse: each statement runs on its own, after the rows it
// needs.
TEST_P(StatisticsSchemasTest, TablesRefuseWhatTheirDeclarationsForbid) {
    SchemaTestDatabase database(GetParam());
    std::unique_ptr<db::Connection> connection = database.Connect();
    // The aggregation schema is the base, and the other two schemas are appended to it. Part is
    // taken by value, so its members can be moved out.
    SchemaDefinition schema = DeclareAggregationDatabaseSchema();
    for (SchemaDefinition part : {DeclareStatisticsHistoryDatabaseSchema(), DeclareAuditDatabaseSchema()}) {
        for (TableDefinition& table : part.Tables) schema.Tables.push_back(std::move(table));
        for (EnumerationDefinition& e : part.Enumerations) schema.Enumerations.push_back(std::move(e));
        for (IndexDefinition& index : part.Indexes) schema.Indexes.push_back(std::move(index));
    }
    Apply(schema, database, *connection);
    // The two aggregates are the first rows on a fresh table, and the cases below refer to them as
    // 1 and 2. Aggregate 7 does not exist.
    RunSql(*connection, "INSERT INTO Aggregate(Timestamp, Entity, Name, Unit, Category, Expression, Filter) "
                        "VALUES (1, 0, 'n', 'u', 'c', 'e', 'f')");
    RunSql(*connection, "INSERT INTO Aggregate(Timestamp, Entity, Name, Unit, Category, Expression, Filter) "
                        "VALUES (2, 1, 'n2', 'u', 'c', 'e', 'f')");
    // The value -9000000000 lies beyond 32 bits, and the final check reads it back.
    RunSql(*connection, "INSERT INTO AggregateValue(Aggregate, Partner, Timestamp, Value, Count) VALUES (1, -5, 10, "
                        "-9000000000, 3)");
    // The shared prefix fills the columns up to PartnerId. Each statement then appends Plugin, the
    // session and size columns, and StatisticsType last.
    const std::string plugin = "INSERT INTO PluginStatisticsHistory(HistoricalDate, Token, InstallationId, Timestamp, "
                               "PartnerId, Plugin, LastSessionStatus, LastSessionSelectedCount, "
                               "LastSessionProcessedCount, LastSessionErrorsCount, LastSessionSelectedSize, "
                               "LastSessionProcessedSize, LastSessionSentSize, ProtectedSize, ColorBar, "
                               "LastSuccessfulSessionTimestamp, PreRecentSessionSelectedCount, "
                               "PreRecentSessionSelectedSize, SessionDuration, Retention, LastSessionTimestamp, "
                               "LastSuccessfulSessionStatus, LastCompletedSessionStatus, "
                               "LastCompletedSessionTimestamp, StatisticsType) VALUES (86400, 't', 'i', 5, 1, ";
    // The baseline snapshot uses plugin 1 and statistics type 1. The cases vary the plugin and the
    // type against this row.
    RunSql(*connection, plugin + "1, 5, 0, 0, 0, 0, 0, 0, 0, '', 0, 0, 0, 0, 0, 0, 5, 5, 0, 1)");
    RunSql(*connection, "INSERT INTO Audit(Timestamp, Entity, Operation, Result, ErrorCode, Details) VALUES (1, 2, 3, "
                        "1, 0, 'd')");

    struct Case {
        const char* what;
        std::string sql;
        bool refused;
    };
    // Aggregate 2 exists, and only one value row exists when the first case runs, so that refusal
    // comes from neither the reference nor uniqueness. A snapshot with type 2 for the same plugin
    // and day is accepted, while a repeat with type 1 is refused.
    const std::vector<Case> cases = {
        {"value moved to another aggregate", "UPDATE AggregateValue SET Aggregate = 2", true},
        {"value of a missing aggregate",
         "INSERT INTO AggregateValue(Aggregate, Partner, Timestamp, Value, Count) VALUES (7, 1, 1, 1, 1)", true},
        {"second value of one aggregate, partner and time",
         "INSERT INTO AggregateValue(Aggregate, Partner, Timestamp, Value, Count) VALUES (1, -5, 10, 1, 1)", true},
        {"value at another time", "INSERT INTO AggregateValue(Aggregate, Partner, Timestamp, Value, Count) VALUES "
                                  "(1, -5, 11, 1, 1)",
         false},
        {"second plugin snapshot of the day", plugin + "1, 5, 0, 0, 0, 0, 0, 0, 0, '', 0, 0, 0, 0, 0, 0, 5, 5, 0, 1)",
         true},
        {"plugin outside its enumeration", plugin + "21, 5, 0, 0, 0, 0, 0, 0, 0, '', 0, 0, 0, 0, 0, 0, 5, 5, 0, 1)",
         true},
        {"statistics type 0", plugin + "2, 5, 0, 0, 0, 0, 0, 0, 0, '', 0, 0, 0, 0, 0, 0, 5, 5, 0, 0)", true},
        {"restore snapshot of the same plugin", plugin + "1, 5, 0, 0, 0, 0, 0, 0, 0, '', 0, 0, 0, 0, 0, 0, 5, 5, 0, 2)",
         false},
        {"audit without its partner and user", "INSERT INTO Audit(Timestamp, EntityPartnerId, Entity, PartnerId, "
                                               "UserId, Operation, Result, ErrorCode, Details) VALUES (1, NULL, 1, "
                                               "NULL, NULL, 1, 2, 0, '')",
         false},
        {"audit without details", "INSERT INTO Audit(Timestamp, Entity, Operation, Result, ErrorCode, Details) "
                                  "VALUES (1, 2, 3, 1, 0, NULL)",
         true},
        {"audit result outside its enumeration", "INSERT INTO Audit(Timestamp, Entity, Operation, Result, ErrorCode, "
                                                 "Details) VALUES (1, 2, 3, 3, 0, 'd')",
         true},
    };
    // Only db::ConstraintException counts as a refusal, and any other exception fails the test.
    // Rows from accepted cases stay in the tables for the cases that follow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool refused = false;
        try {
            RunSql(*connection, c.sql);
        } catch (const db::ConstraintException&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused);
    }
    // The 64-bit value survives, and none of the statements that followed changed it.
    EXPECT_EQ(QueryInt(*connection, "SELECT Value FROM AggregateValue WHERE Timestamp = 10"), -9000000000);
}

// Every test runs once on a SQLite file and once on MySQL, and PrintTarget names the back end in
// the test name.
INSTANTIATE_TEST_SUITE_P(Backends, StatisticsSchemasTest,
                         ::testing::Values(Target::SqliteFile, Target::MySql), dbtest::PrintTarget);

}  // namespace
}  // namespace schematest
