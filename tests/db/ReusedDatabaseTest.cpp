#include <gtest/gtest.h>

#include <string>

#include "DbTestSupport.h"
#include "TargetTest.h"
#include "db/SqliteForeignKeys.h"

namespace dbtest {
namespace {

// A built database: Kind with two rows the build wrote, Item with an
// AUTO_INCREMENT key referring to Kind, an index and a trigger.
class ReusedDatabaseTest : public TargetTest {
protected:
    ReusedDatabase::Build Build() const {
        const bool mySql = IsMySql();
        return [mySql](db::Connection& connection) {
            RunSql(connection, "CREATE TABLE Kind(Id INTEGER PRIMARY KEY, Name VARCHAR(20) NOT NULL)");
            RunSql(connection, "INSERT INTO Kind VALUES (1, 'one'), (2, 'two')");
            RunSql(connection, mySql ? "CREATE TABLE Item(Id INTEGER PRIMARY KEY AUTO_INCREMENT, Kind INTEGER NOT "
                                       "NULL, Note VARCHAR(20), FOREIGN KEY (Kind) REFERENCES Kind(Id))"
                                     : "CREATE TABLE Item(Id INTEGER PRIMARY KEY AUTOINCREMENT, Kind INTEGER NOT "
                                       "NULL REFERENCES Kind(Id), Note VARCHAR(20))");
            RunSql(connection, "CREATE INDEX IDX_Item_Note ON Item(Note)");
            RunSql(connection, mySql ? "CREATE TRIGGER TRG_Item BEFORE UPDATE ON Item FOR EACH ROW SET NEW.Note = "
                                       "UPPER(NEW.Note)"
                                     : "CREATE TRIGGER TRG_Item AFTER UPDATE ON Item BEGIN UPDATE Item SET Note = "
                                       "UPPER(NEW.Note) WHERE Id = NEW.Id AND Note <> UPPER(NEW.Note); END");
        };
    }

    static std::unique_ptr<db::Connection> Open(const TestDatabase& database) {
        auto connection = database.Connect();
        if (!database.IsMySql()) db::SetSqliteForeignKeys(*connection, true);
        return connection;
    }

    static int64_t Query(db::Connection& connection, const std::string& sql) {
        auto rows = db::PrepareSqlText(connection, sql)->Execute();
        return rows->Next() ? rows->GetInt64(0).Value() : -1;
    }

    // What a case finds: the rows, the next key, the index and the trigger.
    std::string State(const TestDatabase& database) {
        auto connection = Open(database);
        const int64_t id =
            RunSql(*connection, "INSERT INTO Item(Kind, Note) VALUES (2, 'probe')") > 0
                ? Query(*connection, "SELECT MAX(Id) FROM Item")
                : -1;
        RunSql(*connection, "UPDATE Item SET Note = 'upper' WHERE Id = " + std::to_string(id));
        const std::string note = Query(*connection, Pick("SELECT COUNT(*) FROM Item WHERE Note = 'UPPER'",
                                                         "SELECT COUNT(*) FROM Item WHERE BINARY Note = 'UPPER'")) == 1
                                     ? "trigger"
                                     : "no trigger";
        const int64_t indexes =
            Query(*connection, Pick("SELECT COUNT(*) FROM sqlite_master WHERE name = 'IDX_Item_Note'",
                                    "SELECT COUNT(*) FROM INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = "
                                    "DATABASE() AND INDEX_NAME = 'IDX_Item_Note'"));
        const int64_t columns = Query(*connection, Pick("SELECT COUNT(*) FROM pragma_table_info('Item')",
                                                        "SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE "
                                                        "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'Item'"));
        return "kinds " + std::to_string(Query(*connection, "SELECT COUNT(*) FROM Kind WHERE Name IN ('one', 'two')")) +
               ", items " + std::to_string(Query(*connection, "SELECT COUNT(*) FROM Item")) + ", new id " +
               std::to_string(id) + ", " + note + ", indexes " + std::to_string(indexes) + ", columns " +
               std::to_string(columns);
    }
};

const std::string kBuilt = "kinds 2, items 1, new id 1, trigger, indexes 1, columns 3";

TEST_P(ReusedDatabaseTest, RowsAndCountersOfACaseAreGoneFromTheNext) {
    ReusedDatabase reused(GetParam(), Build());
    EXPECT_EQ(State(reused.Next()), kBuilt);
    {
        auto connection = Open(reused.Next());
        for (int i = 0; i < 3; ++i) RunSql(*connection, "INSERT INTO Item(Kind, Note) VALUES (1, 'x')");
        connection->Begin();
        RunSql(*connection, "DELETE FROM Item WHERE Id = 3");
        RunSql(*connection, "INSERT INTO Item(Kind, Note) VALUES (2, 'left open')");
    }
    EXPECT_EQ(State(reused.Next()), kBuilt);
    EXPECT_EQ(reused.Builds(), 1);
}

// What a case may change beyond rows in the tables the build left empty:
// the next case gets the database built anew.
TEST_P(ReusedDatabaseTest, ChangesBeyondRowsAreBuiltAnew) {
    struct Change {
        const char* what;
        std::string sql;
    };
    const Change changes[] = {
        {"row the build wrote", "UPDATE Kind SET Name = 'uno' WHERE Id = 1"},
        {"row added to a table the build filled", "INSERT INTO Kind VALUES (3, 'three')"},
        {"index dropped", Pick("DROP INDEX IDX_Item_Note", "DROP INDEX IDX_Item_Note ON Item")},
        {"trigger dropped", "DROP TRIGGER TRG_Item"},
        {"column added", "ALTER TABLE Item ADD COLUMN Extra INTEGER"},
        {"table added", "CREATE TABLE Extra(Id INTEGER)"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ReusedDatabase reused(GetParam(), Build());
        RunSql(*Open(reused.Next()), change.sql);
        EXPECT_EQ(State(reused.Next()), kBuilt);
        // A SQLite file is copied whole from the built one, whatever changed.
        EXPECT_EQ(reused.Builds(), IsMySql() ? 2 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ReusedDatabaseTest, ::testing::Values(Target::SqliteFile, Target::MySql),
                         [](const ::testing::TestParamInfo<Target>& info) { return TargetName(info.param); });

}  // namespace
}  // namespace dbtest
