/*
 * Runs the db layer against every backend target through the BackendTest fixture, covering value
 * round trips, numbered placeholders, reuse of cached statements, row counts, insert modes,
 * transactions, open result sets, error mapping and deadlocks. Statements come either from
 * descriptions (SelectQuery, InsertQuery, UpdateQuery, DeleteQuery) that the connection turns into
 * backend SQL, or from raw text through PrepareSqlText. Each test starts from the empty tables
 * that SetUp creates. Tests that need a second session skip the in-memory target, whose database
 * belongs to one connection.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

#include "BackendFixture.h"
#include "base/Exception.h"
#include "core/logging/InternalLogicConsistencyException.h"
#include "db/Binders.h"
#include "db/DbExceptions.h"
#include "db/QueryDescription.h"
#include "db/Transaction.h"

using namespace db;

namespace dbtest {

namespace {

// This order fixes the placeholder numbers of an InsertQuery: with these 10 columns and 2 rows,
// row 1 takes ?1 to ?10 and row 2 takes ?11 to ?20; result columns 0 to 9 follow the same order.
const std::vector<std::string> kItemColumns = {"ParentId", "Name", "Small", "Big", "Flag",
                                               "Rate",     "Data", "Stamp", "Note", "Amount"};

// Selects all kItemColumns of the rows whose Name equals placeholder ?101, ordered by Id; callers
// bind the name with SetString(101, ...).
std::unique_ptr<SelectQuery> SelectItemsByName() {
    auto query = std::make_unique<SelectQuery>("Item", kItemColumns);
    query->SetCondition(MakeFieldEqualsPlaceholder("Item", "Name", FieldType::Text, 101));
    query->SetOrderBy(OrderByToText("Item", "Id", 0));
    return query;
}

}  // namespace

TEST_P(BackendTest, RoundTripsEveryValueKind) {
    const int64_t parent = AddParent("p");
    const InsertQuery insert(InsertMode::Insert, "Item", kItemColumns, 2);
    auto statement = m_connection->Prepare(insert);
    // Zero bytes inside the blob, with a byte after them, show that the stored value isn't cut at
    // the first zero.
    const Bytes blob = {0, 1, 2, 0xFF, 0, 'x'};
    // Row 1: every kind, at its extremes.
    statement->SetInt64(1, parent);
    // Non-ASCII text and both kinds of quote have to pass through binding unchanged.
    statement->SetString(2, "Zoë ✓ 'quoted' \"double\"");
    statement->SetInt32(3, std::numeric_limits<int32_t>::min());
    statement->SetInt64(4, std::numeric_limits<int64_t>::max());
    statement->SetBool(5, true);
    statement->SetDouble(6, 0.1);
    statement->SetBlob(7, blob);
    // 5000000000 exceeds INT32_MAX (2147483647), so it survives only if the time is kept in 64
    // bits.
    statement->SetTime(8, 5000000000LL);  // beyond 32 bits
    statement->SetNull(9);
    statement->SetInt32(10, 0);
    // Row 2: NULLs and empty values, which must stay apart.
    statement->SetNull(11);
    statement->SetString(12, "");
    // Positions 13 to 16 are Small, Big, Flag and Rate of row 2.
    for (int32_t n = 13; n <= 16; ++n) statement->SetNull(n);
    // Row 2 stores an empty blob in Data and an empty string in Note and Name, each of which must
    // read back as present, unlike the NULLs beside them.
    statement->SetBlob(17, {});
    statement->SetNull(18);
    statement->SetString(19, "");
    statement->SetNull(20);
    // One statement carrying two value rows reports both rows as affected.
    EXPECT_EQ(statement->Execute()->GetAffectedRowCount(), 2);

    auto select = std::make_unique<SelectQuery>("Item", kItemColumns);
    select->SetOrderBy(OrderByToText("Item", "Id", 0));
    auto query = m_connection->Prepare(*select);
    EXPECT_TRUE(query->IsQuery());
    auto rows = query->Execute();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt64(0).Value(), parent);
    EXPECT_EQ(rows->GetString(1).Value(), "Zoë ✓ 'quoted' \"double\"");
    EXPECT_EQ(rows->GetInt32(2).Value(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(rows->GetInt64(3).Value(), std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(rows->GetBool(4).Value());
    EXPECT_DOUBLE_EQ(rows->GetDouble(5).Value(), 0.1);
    EXPECT_EQ(rows->GetBlob(6).Value(), blob);
    EXPECT_EQ(rows->GetTime(7).Value(), 5000000000LL);
    EXPECT_FALSE(rows->GetString(8).IsPresent());
    EXPECT_EQ(rows->GetInt32(9).Value(), 0);
    // Column types follow the values in the current row: Note is NULL in row 1, so types[8] is
    // Null and not Text.
    const std::vector<ColumnValueType> types = rows->GetColumnTypes();
    ASSERT_EQ(types.size(), kItemColumns.size());
    EXPECT_EQ(types[1], ColumnValueType::Text);
    EXPECT_EQ(types[6], ColumnValueType::Blob);
    EXPECT_EQ(types[5], ColumnValueType::Real);
    EXPECT_EQ(types[8], ColumnValueType::Null);
    // A 64-bit value is not cut down to 32 bits.
    EXPECT_THROW(rows->GetInt32(3), DbException);
    // Reading the text column Name as a number throws instead of converting.
    EXPECT_THROW(rows->GetInt64(1), DbException);

    // ReadVariant maps an integer column to an int64 Variant, text to a string Variant and NULL to
    // an undefined Variant.
    Variant variant;
    ReadVariant(3, variant, *rows);
    EXPECT_EQ(variant, Variant(std::numeric_limits<int64_t>::max()));
    ReadVariant(1, variant, *rows);
    EXPECT_EQ(variant.ToString(), "Zoë ✓ 'quoted' \"double\"");
    ReadVariant(8, variant, *rows);
    EXPECT_TRUE(variant.IsUndefined());

    ASSERT_TRUE(rows->Next());
    EXPECT_FALSE(rows->GetInt64(0).IsPresent());
    EXPECT_TRUE(rows->GetString(1).IsPresent());
    EXPECT_EQ(rows->GetString(1).Value(), "");
    EXPECT_FALSE(rows->GetBool(4).IsPresent());
    EXPECT_FALSE(rows->GetDouble(5).IsPresent());
    ASSERT_TRUE(rows->GetBlob(6).IsPresent());
    EXPECT_TRUE(rows->GetBlob(6).Value().empty());
    EXPECT_FALSE(rows->GetTime(7).IsPresent());
    EXPECT_EQ(rows->GetString(8).Value(), "");
    EXPECT_FALSE(rows->Next());
    // Once past the last row, Next keeps returning false and reading a column throws.
    EXPECT_FALSE(rows->Next());
    EXPECT_THROW(rows->GetString(1), DbException);
}

TEST_P(BackendTest, NumberedPlaceholdersBindEveryOccurrence) {
    // ?2 appears twice, so one SetInt32(2, 7) fills both Small and Big; ?101 shows numbers need
    // not be consecutive.
    const SqlTextQuery insert("INSERT INTO Item(Name, Small, Big) VALUES (?101, ?2, ?2)");
    auto statement = m_connection->Prepare(insert);
    statement->SetString(101, "a");
    statement->SetInt32(2, 7);
    statement->Execute();
    try {
        // Index 3 occurs nowhere in the statement text, so binding it throws.
        statement->SetInt32(3, 1);
        ADD_FAILURE() << "no exception";
    } catch (const DbException& e) {
        EXPECT_STREQ(e.what(), "Invalid placeholder index");
    }

    const auto select = SelectItemsByName();
    {
        auto query = m_connection->Prepare(*select);
        query->SetString(101, "a");
        auto rows = query->Execute();
        ASSERT_TRUE(rows->Next());
        EXPECT_EQ(rows->GetInt32(2).Value(), 7);
        EXPECT_EQ(rows->GetInt64(3).Value(), 7);
    }
    // The released statement came back from the cache with its parameters
    // cleared: ?101 is NULL now and matches nothing.
    auto again = m_connection->Prepare(*select);
    EXPECT_FALSE(again->Execute()->Next());
    again->SetString(101, "a");
    EXPECT_TRUE(again->Execute()->Next());
    // ClearParameters returns ?101 to NULL, the same state the reused statement had.
    again->ClearParameters();
    EXPECT_FALSE(again->Execute()->Next());
}

TEST_P(BackendTest, AffectedRowsCountMatchedRowsAndInsertIdsFollow) {
    const int64_t first = AddParent("one");
    const int64_t second = AddParent("two");
    // On a fresh table the auto-increment ids are consecutive.
    EXPECT_EQ(second, first + 1);

    // The updated column takes placeholder ?1, while the condition uses ?101.
    UpdateQuery update("Parent", {"Name"});
    update.SetCondition(MakeFieldEqualsPlaceholder("Parent", "Id", FieldType::Id, 101));
    auto statement = m_connection->Prepare(update);
    statement->SetString(1, "one");  // unchanged value: the row still counts
    statement->SetInt64(101, first);
    EXPECT_EQ(statement->Execute()->GetAffectedRowCount(), 1);
    // No parent has id 999, so nothing is updated.
    statement->SetInt64(101, 999);
    EXPECT_EQ(statement->Execute()->GetAffectedRowCount(), 0);
    // GetText(1) shows the SQL with the bound values written in: the text value is masked as '***'
    // and the id appears as 999; SQLite spells equality '==' and MariaDB '='.
    EXPECT_EQ(statement->GetText(1), Pick("UPDATE Parent SET Name = '***' WHERE (Parent.Id == 999)",
                                          "UPDATE Parent SET Name = '***' WHERE (Parent.Id = 999)"));

    DeleteQuery remove("Parent");
    // A DeleteQuery without a condition removes both parents.
    EXPECT_EQ(m_connection->Prepare(remove)->Execute()->GetAffectedRowCount(), 2);
    // The select runs on the now empty table, and its affected-row count is 0.
    EXPECT_EQ(m_connection->Prepare(SelectQuery("Parent", {"Id"}))->Execute()->GetAffectedRowCount(), 0);
}

TEST_P(BackendTest, InsertModes) {
    const int64_t id = AddParent("p");
    // Every write reuses the existing id, so each mode meets a key conflict on Id.
    auto write = [&](int32_t mode, const std::string& name) {
        InsertQuery insert(mode, "Parent", {"Id", "Name"});
        auto statement = m_connection->Prepare(insert);
        statement->SetInt64(1, id);
        statement->SetString(2, name);
        return statement->Execute()->GetAffectedRowCount();
    };
    auto name = [&] {
        auto query = PrepareSqlText(*m_connection, "SELECT Name FROM Parent WHERE Id = ?1");
        query->SetInt64(1, id);
        auto rows = query->Execute();
        EXPECT_TRUE(rows->Next());
        return rows->GetString(0).Value();
    };
    // A plain insert throws; InsertIgnore reports 0 rows and keeps "p"; Replace and InsertOrUpdate
    // overwrite the name.
    EXPECT_THROW(write(InsertMode::Insert, "x"), UniqueKeyConstraintException);
    EXPECT_EQ(write(InsertMode::InsertIgnore, "ignored"), 0);
    EXPECT_EQ(name(), "p");
    write(InsertMode::Replace, "replaced");
    EXPECT_EQ(name(), "replaced");
    write(InsertMode::InsertOrUpdate, "updated");
    EXPECT_EQ(name(), "updated");
}

TEST_P(BackendTest, TransactionsCommitAndRollBack) {
    {
        Transaction transaction(*m_connection, "kept");
        AddParent("kept");
        transaction.Commit();
        try {
            // A second Commit throws code 102 with a message naming the transaction.
            transaction.Commit();
            ADD_FAILURE() << "no exception";
        } catch (const InternalLogicConsistencyException& e) {
            EXPECT_EQ(e.Code(), 102);
            EXPECT_STREQ(e.what(), "kept is already committed or rolled back");
        }
    }
    {
        // This transaction leaves its scope without Commit; the check below finds only "kept", so
        // its insert was rolled back.
        Transaction transaction(*m_connection, "dropped");
        AddParent("dropped");
        // Begin while a transaction is open throws.
        EXPECT_THROW(m_connection->Begin(), DbException);  // no nesting
    }
    auto rows = PrepareSqlText(*m_connection, "SELECT Name FROM Parent ORDER BY Id")->Execute();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(0).Value(), "kept");
    EXPECT_FALSE(rows->Next());

    if (!IsMemory()) {
        // Another session sees only committed work.
        auto other = m_database->Connect();
        // This transaction stays open until the end of the block, so the other session counts only
        // the committed "kept" row: 1.
        Transaction transaction(*m_connection, "open");
        AddParent("uncommitted");
        auto count = PrepareSqlText(*other, "SELECT count(*) FROM Parent")->Execute();
        ASSERT_TRUE(count->Next());
        EXPECT_EQ(count->GetInt64(0).Value(), 1);
    }
}

TEST_P(BackendTest, ResultSetOutlivesItsStatementWhileOthersRun) {
    for (const char* name : {"a", "b", "c"}) AddParent(name);
    // The statement and its description end with the inner scope, while rows stays readable.
    std::unique_ptr<ResultSet> rows;
    {
        const SelectQuery select("Parent", {"Id", "Name"});
        rows = m_connection->Prepare(select)->Execute();
    }
    UpdateQuery rename("Parent", {"Name"});
    rename.SetCondition(MakeFieldEqualsPlaceholder("Parent", "Id", FieldType::Id, 101));
    int count = 0;
    while (rows->Next()) {
        // Each iteration prepares and executes an update while the outer result set is still being
        // read.
        auto update = m_connection->Prepare(rename);
        update->SetString(1, rows->GetString(1).Value() + "2");
        update->SetInt64(101, rows->GetInt64(0).Value());
        EXPECT_EQ(update->Execute()->GetAffectedRowCount(), 1);
        // The same description may run again while this result set is read.
        const SelectQuery select("Parent", {"Id", "Name"});
        auto inner = m_connection->Prepare(select)->Execute();
        EXPECT_TRUE(inner->Next());
        ++count;
    }
    EXPECT_EQ(count, 3);
    auto check = PrepareSqlText(*m_connection, "SELECT count(*) FROM Parent WHERE Name LIKE '%2'")->Execute();
    ASSERT_TRUE(check->Next());
    // All three names now end in '2', so each update hit its row exactly once.
    EXPECT_EQ(check->GetInt64(0).Value(), 3);
}

TEST_P(BackendTest, BackendErrorsMapToDbExceptions) {
    // The 'frozen' parent also gets an item, so deleting it breaks the foreign key and renaming it
    // fires the trigger.
    const int64_t parent = AddParent("frozen");
    AddParent("taken");
    PrepareSqlText(*m_connection, "INSERT INTO Item(ParentId, Name) VALUES (" + std::to_string(parent) + ", 'i')")
        ->Execute();

    struct Case {
        const char* name;
        std::string sql;
        std::function<bool(const DbException&)> expected;
        bool mySqlOnly = false;
    };
    // The null pointer passed in only carries the type; the returned predicate checks by
    // dynamic_cast that the exception is of that subclass.
    auto is = [](auto* typed) {
        return [](const DbException& e) { return dynamic_cast<decltype(typed)>(&e) != nullptr; };
    };
    // A syntax error must map to plain DbException, neither a constraint nor a server-availability
    // exception.
    auto plain = [](const DbException& e) {
        return dynamic_cast<const ConstraintException*>(&e) == nullptr &&
               dynamic_cast<const ServerIsNotAvailableException*>(&e) == nullptr;
    };
    // A NULL Name maps to CheckConstraintException like a CHECK failure; the length and range
    // cases run on MariaDB only, since there Name is VARCHAR(100) and Small a 32-bit INTEGER,
    // limits SQLite doesn't impose here.
    const std::vector<Case> cases = {
        {"unique", "INSERT INTO Parent(Name) VALUES ('taken')", is((const UniqueKeyConstraintException*)nullptr)},
        {"unique primary key", "INSERT INTO Parent(Id, Name) VALUES (" + std::to_string(parent) + ", 'new')",
         is((const UniqueKeyConstraintException*)nullptr)},
        {"foreign key, missing parent", "INSERT INTO Item(ParentId, Name) VALUES (9999, 'orphan')",
         is((const ForeignKeyConstraintException*)nullptr)},
        {"foreign key, referenced parent", "DELETE FROM Parent WHERE Name = 'frozen'",
         is((const ForeignKeyConstraintException*)nullptr)},
        {"not null", "INSERT INTO Item(Name) VALUES (NULL)", is((const CheckConstraintException*)nullptr)},
        {"check", "INSERT INTO Item(Name, Amount) VALUES ('x', -1)", is((const CheckConstraintException*)nullptr)},
        {"trigger", "UPDATE Parent SET Name = 'thawed' WHERE Name = 'frozen'",
         is((const TriggerException*)nullptr)},
        {"too long", "INSERT INTO Parent(Name) VALUES ('" + std::string(101, 'x') + "')",
         is((const CheckConstraintException*)nullptr), true},
        {"out of range", "INSERT INTO Item(Name, Small) VALUES ('x', 5000000000)",
         is((const CheckConstraintException*)nullptr), true},
        {"syntax", "INSERT INTO Nowhere VALUES (1)", plain},
    };
    for (const Case& c : cases) {
        if (c.mySqlOnly && !IsMySql()) continue;
        SCOPED_TRACE(c.name);
        try {
            PrepareSqlText(*m_connection, c.sql)->Execute();
            ADD_FAILURE() << "no exception";
        } catch (const DbException& e) {
            EXPECT_TRUE(c.expected(e)) << typeid(e).name() << ": " << e.what();
            // Every mapped backend error carries code 1800.
            EXPECT_EQ(e.Code(), 1800);
        }
    }
    if (!IsMySql()) {
        // Our schema enforces unique text indexes on SQLite with triggers.
        RunSql(*m_connection,
            "CREATE TRIGGER TRG_Unique_Item AFTER INSERT ON Item "
            "WHEN (SELECT count(*) FROM Item WHERE Name == NEW.Name) > 1 "
            "BEGIN SELECT RAISE(ABORT, 'Unique constraint U_IDX__Item__Name violation'); END");
        // The trigger aborts with a message naming a unique constraint, and the layer maps it to
        // UniqueKeyConstraintException; INSERT OR IGNORE still throws, because the conflict clause
        // doesn't cover the trigger's abort.
        EXPECT_THROW(RunSql(*m_connection, "INSERT INTO Item(Name) VALUES ('i')"), UniqueKeyConstraintException);
        EXPECT_THROW(RunSql(*m_connection, "INSERT OR IGNORE INTO Item(Name) VALUES ('i')"),
                     UniqueKeyConstraintException);
    }
    // No failing statement left a row, so only the item inserted at the start remains.
    EXPECT_EQ(CountItems(), 1);
}

// A refused row of a described insert names the reference it failed, also
// when it is the second row of the statement: looked up on SQLite, read
// from the server's text on MariaDB.
TEST_P(BackendTest, AFailedReferenceOfAnInsertIsNamed) {
    const int64_t parent = AddParent("p");
    // With two rows, row 1 binds ?1 and ?2 and row 2 binds ?3 and ?4.
    InsertQuery insert(InsertMode::Insert, "Item", {"ParentId", "Name"}, 2);
    auto statement = m_connection->Prepare(insert);
    statement->SetInt64(1, parent);
    statement->SetString(2, "kept");
    // No parent has this id, so only the second row breaks the foreign key.
    statement->SetInt64(3, parent + 9999);
    statement->SetString(4, "orphan");
    try {
        statement->Execute();
        ADD_FAILURE() << "no exception";
    } catch (const ForeignKeyConstraintException& e) {
        // One reference is reported, as child table, child column, parent table and parent column.
        EXPECT_EQ(e.FailedReferences(), (std::vector<ForeignKeyReference>{{"Item", "ParentId", "Parent", "Id"}}))
            << e.what();
    }
    // The whole statement failed, so the valid first row was not kept either.
    EXPECT_EQ(CountItems(), 0);
}

TEST_P(BackendTest, TextEqualityIsExact) {
    // "ab" is a prefix of "abc" and "abd" differs only in its last character, so prefix or partial
    // matches would return extra rows.
    for (const std::string name : {"abc", "abd", "ab"}) {
        auto insert = PrepareSqlText(*m_connection, "INSERT INTO Item(Name, Data) VALUES (?1, ?2)");
        insert->SetString(1, name);
        insert->SetBlob(2, Bytes(name.begin(), name.end()));
        insert->Execute();
    }
    const auto select = SelectItemsByName();
    auto query = m_connection->Prepare(*select);
    query->SetString(101, "abc");
    auto rows = query->Execute();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetString(1).Value(), "abc");
    EXPECT_FALSE(rows->Next());

    SelectQuery byBlob("Item", {"Name"});
    byBlob.SetCondition(MakeFieldEqualsPlaceholder("Item", "Data", FieldType::Blob, 101));
    auto blobQuery = m_connection->Prepare(byBlob);
    // Blob equality matches the Data bytes of "ab" only, not of the longer names.
    blobQuery->SetBlob(101, Bytes{'a', 'b'});
    auto blobRows = blobQuery->Execute();
    ASSERT_TRUE(blobRows->Next());
    EXPECT_EQ(blobRows->GetString(0).Value(), "ab");
    EXPECT_FALSE(blobRows->Next());
}

// Two sessions that wait for each other: the database picks one and reports
// a deadlock; that transaction is gone, and its connection says so until it
// is rolled back.
TEST_P(BackendTest, DeadlockIsReportedAndEndsTheTransaction) {
    if (IsMemory()) GTEST_SKIP() << "a private in-memory database has one session";
    const int64_t first = AddParent("first");
    const int64_t second = AddParent("second");
    auto other = m_database->Connect();
    // rename holds a row lock until its session's transaction ends.
    auto rename = [](Connection& connection, int64_t id, const std::string& name) {
        auto statement = PrepareSqlText(connection, "UPDATE Parent SET Name = ?1 WHERE Id = ?2");
        statement->SetString(1, name);
        statement->SetInt64(2, id);
        statement->Execute();
    };
    auto read = [](Connection& connection) { PrepareSqlText(connection, "SELECT count(*) FROM Parent")->Execute(); };

    // Both sessions open transactions that the crossing writes then block against each other.
    m_connection->Begin();
    other->Begin();
    std::atomic<int> deadlocks{0};
    // victim records which connection received the DeadlockException.
    Connection* victim = nullptr;
    if (IsMySql()) {
        // The server finds the deadlock at once; a lock wait only bounds a
        // hang, so that a slow machine never turns the crossing into a time-out.
        for (Connection* session : {m_connection.get(), other.get()}) {
            PrepareSqlText(*session, "SET SESSION innodb_lock_wait_timeout = 120")->Execute();
        }
        rename(*m_connection, first, "a1");
        rename(*other, second, "b2");
        // The session id of m_connection lets the watcher see when its transaction waits for a
        // lock.
        auto session = PrepareSqlText(*m_connection, "SELECT CONNECTION_ID()")->Execute();
        ASSERT_TRUE(session->Next());
        const int64_t crossingSession = session->GetInt64(0).Value();
        session.reset();
        // Ready before the crossing starts.
        auto watcher = m_database->Connect();
        auto waiting = PrepareSqlText(*watcher, "SELECT count(*) FROM information_schema.INNODB_TRX "
                                                "WHERE trx_mysql_thread_id = ?1 AND trx_state = 'LOCK WAIT'");
        waiting->SetInt64(1, crossingSession);
        waiting->Execute();
        std::atomic<bool> crossed{false};
        // On the thread, m_connection renames the row other already changed, so it waits for
        // other.
        std::thread crossing([&] {
            try {
                rename(*m_connection, second, "a2");
            } catch (const DeadlockException&) {
                ++deadlocks;
                victim = m_connection.get();
            }
            // crossed lets the polling loop stop if the thread ends without ever waiting.
            crossed = true;
        });
        // The second rename closes the circle only once the first one waits.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls until the watcher sees m_connection waiting, the thread has finished, or 60
        // seconds have passed.
        for (;;) {
            auto rows = waiting->Execute();
            if (rows->Next() && rows->GetInt64(0).Value() > 0) break;
            if (crossed || std::chrono::steady_clock::now() > deadline) break;
            // The server refreshes that table only for a reader that left it alone 0.1 s.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        try {
            // other now wants the row m_connection holds; the circle is closed and the server
            // fails one of the two.
            rename(*other, first, "b1");
        } catch (const DeadlockException&) {
            ++deadlocks;
            victim = other.get();
        }
        // Joined before the counts are checked, since the thread writes deadlocks and victim.
        crossing.join();
    } else {
        // On SQLite both sessions read first inside their transactions; then both write, and
        // either other's write or m_connection's commit is refused with DeadlockException.
        read(*m_connection);
        read(*other);
        rename(*m_connection, first, "a1");
        try {
            rename(*other, second, "b2");
        } catch (const DeadlockException&) {
            ++deadlocks;
            victim = other.get();
        }
        // If other's write went through, the refusal comes at m_connection's commit instead.
        if (victim == nullptr) {
            try {
                m_connection->Commit();
            } catch (const DeadlockException&) {
                ++deadlocks;
                victim = m_connection.get();
            }
        }
    }
    // Exactly one of the two sessions is chosen.
    ASSERT_EQ(deadlocks.load(), 1);
    ASSERT_NE(victim, nullptr);
    if (IsMySql()) {
        // The server rolled the victim's transaction back: its next statement
        // must not run outside the transaction as if nothing had happened.
        EXPECT_THROW(read(*victim), DbException);
        EXPECT_THROW(victim->Commit(), DbException);
    }
    // After Rollback the victim's connection works again.
    victim->Rollback();
    read(*victim);
    Connection* survivor = victim == other.get() ? m_connection.get() : other.get();
    // The survivor's transaction is still open and is rolled back before the fixture tears down.
    survivor->Rollback();
}

// Every test runs once per target; PrintTarget names each instance.
INSTANTIATE_TEST_SUITE_P(Backends, BackendTest,
                         ::testing::Values(Target::SqliteFile, Target::SqliteMemory, Target::MySql), PrintTarget);

}  // namespace dbtest
