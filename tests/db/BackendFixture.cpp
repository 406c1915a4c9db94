/*
 * Prepares, for each backend target of the parameterized suite, a fresh database with a Parent
 * table, an Item table that references it, and a trigger that refuses renaming the parent named
 * 'frozen'. SetUp runs the base TargetTest setup first and returns early when that marks the test
 * skipped, so a skipped test has neither a database nor a connection. Pick takes the first text on
 * SQLite and the second on MariaDB, and the tables must exist before the trigger that names them.
 */
#include "BackendFixture.h"

#include "db/SqliteForeignKeys.h"

namespace dbtest {

void BackendTest::SetUp() {
    TargetTest::SetUp();
    if (IsSkipped()) return;
    m_database = std::make_unique<TestDatabase>(GetParam());
    m_connection = m_database->Connect();
    // SQLite enforces REFERENCES clauses only after foreign keys are switched on for the
    // connection, while InnoDB always does; without this the foreign key cases would differ
    // between backends.
    if (!IsMySql()) {
        db::SetSqliteForeignKeys(*m_connection, true);
    }
    RunSql(*m_connection,
        Pick("CREATE TABLE Parent(Id INTEGER CONSTRAINT PK_Parent PRIMARY KEY AUTOINCREMENT, "
             "Name TEXT CONSTRAINT NN_Parent_Name NOT NULL UNIQUE)",
             "CREATE TABLE Parent(Id BIGINT UNSIGNED PRIMARY KEY AUTO_INCREMENT, "
             "Name VARCHAR(100) NOT NULL UNIQUE) ENGINE=InnoDB"));
    RunSql(*m_connection,
        Pick("CREATE TABLE Item(Id INTEGER PRIMARY KEY AUTOINCREMENT, ParentId INTEGER REFERENCES Parent(Id), "
             "Name TEXT NOT NULL, Small INTEGER, Big INTEGER, Flag INTEGER, Rate REAL, Data BLOB, "
             "Stamp INTEGER, Note TEXT, Amount INTEGER CHECK (Amount >= 0))",
             "CREATE TABLE Item(Id BIGINT UNSIGNED PRIMARY KEY AUTO_INCREMENT, ParentId BIGINT UNSIGNED NULL, "
             "Name VARCHAR(100) NOT NULL, Small INTEGER NULL, Big BIGINT NULL, Flag TINYINT NULL, "
             "Rate DOUBLE NULL, Data BLOB NULL, Stamp BIGINT NULL, Note TEXT NULL, "
             "Amount INTEGER NULL CHECK (Amount >= 0), "
             "CONSTRAINT FK_Item_Parent FOREIGN KEY (ParentId) REFERENCES Parent(Id)) ENGINE=InnoDB"));
    RunSql(*m_connection,
        Pick("CREATE TRIGGER TRG_Mutability_Parent BEFORE UPDATE ON Parent "
             "WHEN OLD.Name == 'frozen' AND NEW.Name != OLD.Name "
             "BEGIN SELECT RAISE(ABORT, 'Parent.Name can not be changed.'); END",
             "CREATE TRIGGER TRG_Mutability_Parent BEFORE UPDATE ON Parent FOR EACH ROW "
             "BEGIN IF OLD.Name = 'frozen' AND NEW.Name <> OLD.Name THEN "
             "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Parent.Name can not be changed.'; END IF; END"));
}

void BackendTest::TearDown() {
    // The connection came from m_database, so it is released before the database that produced it.
    m_connection.reset();
    m_database.reset();
}

int64_t BackendTest::AddParent(const std::string& name) {
    auto statement = db::PrepareSqlText(*m_connection, "INSERT INTO Parent(Name) VALUES (?1)");
    statement->SetString(1, name);
    return statement->Execute()->GetLastInsertId();
}

int64_t BackendTest::CountItems() {
    auto rows = db::PrepareSqlText(*m_connection, "SELECT count(*) FROM Item")->Execute();
    // count(*) always yields exactly one row; EXPECT rather than ASSERT because this helper
    // returns a value.
    EXPECT_TRUE(rows->Next());
    return rows->GetInt64(0).Value();
}

}  // namespace dbtest
