/*
 * Runs CustomColumnPersistencySql against tables built from the management schema, once for each
 * back-end the suite is instantiated with. Columns either take a database-chosen id through
 * AddCustomColumn or keep their own through InsertWithId. They are listed per partner in id order
 * and renamed by a modify that changes only the fields the record sets. Account values are merged
 * per token, read, enumerated grouped by token and removed, and removing a column must take its
 * values with it in one transaction.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/CustomColumnPersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Only partner, value type and name are set; Id stays empty, so tests needing a fixed id set it
// themselves and call InsertWithId.
CustomColumnInfo MakeSqlColumn(int32_t partnerId, const std::string& name, int32_t valueType = 1) {
    CustomColumnInfo column;
    column.PartnerId = partnerId;
    column.ValueType = valueType;
    column.Name = OptionalNonEmptyString(name);
    return column;
}

// Reuses one record for every row and keeps the iterator's order, so callers can assert on
// ordering; it assumes each row read carries an id.
std::vector<int32_t> CustomColumnIds(IForwardIterator<CustomColumnInfo>& rows) {
    std::vector<int32_t> ids;
    CustomColumnInfo column;
    while (rows.Next(column)) ids.push_back(column.Id.Value());
    return ids;
}

class CustomColumnSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    int64_t ValueRows() { return QueryInt("SELECT COUNT(*) FROM CustomColumnValues"); }
};

TEST_P(CustomColumnSqlTest, ColumnsAreKeptPerPartnerAndMergedOnModify) {
    CustomColumnPersistencySql columns(*m_connection);
    CustomColumnInfo first = MakeSqlColumn(3, "Region");
    first.Id = 700;  // ignored by AddCustomColumn
    const int32_t firstId = columns.AddCustomColumn(first);
    EXPECT_NE(firstId, 700);
    // Ids 9 and 5 go in out of order; the listing below must still come back as firstId, 5, 9,
    // which also expects the first generated id to be below 5.
    for (int32_t id : {9, 5}) {
        CustomColumnInfo column = MakeSqlColumn(3, "C" + std::to_string(id));
        column.Id = id;
        columns.InsertWithId(column);
    }
    // The same name under partner 4 is accepted, so names are unique per partner: only the repeat
    // under partner 3 throws.
    columns.AddCustomColumn(MakeSqlColumn(4, "Region"));
    EXPECT_THROW(columns.AddCustomColumn(MakeSqlColumn(3, "Region")), db::UniqueKeyConstraintException);
    EXPECT_THAT(CustomColumnIds(*columns.EnumerateCustomColumns(3)), ElementsAre(firstId, 5, 9));
    EXPECT_TRUE(CustomColumnIds(*columns.EnumerateCustomColumns(8)).empty());
    // Partner 0 filters nothing: it lists all four columns, as EnumerateAllCustomColumns does.
    EXPECT_EQ(CustomColumnIds(*columns.EnumerateCustomColumns(0)).size(), 4U);
    EXPECT_EQ(CustomColumnIds(*columns.EnumerateAllCustomColumns()).size(), 4U);

    // Only Id and Name are set; the modify keeps partner 3 and value type 1 from the stored row,
    // as the expected record shows.
    CustomColumnInfo rename;
    rename.Id = firstId;
    rename.Name = OptionalNonEmptyString("Area");
    columns.ModifyCustomColumn(rename);
    CustomColumnInfo expected = MakeSqlColumn(3, "Area");
    expected.Id = firstId;
    EXPECT_EQ(columns.GetCustomColumnInfoById(firstId), expected);
    rename.Id = 42;
    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { columns.ModifyCustomColumn(rename); }),
        "Custom column #42 not found in the database");
}

TEST_P(CustomColumnSqlTest, ValuesAreGroupedPerAccountAndUpdatedInPlace) {
    CustomColumnPersistencySql columns(*m_connection);
    for (int32_t id : {1, 2, 3}) {
        CustomColumnInfo column = MakeSqlColumn(3, "C" + std::to_string(id));
        column.Id = id;
        columns.InsertWithId(column);
    }
    columns.UpdateAccountCustomColumnValues("B", {{1, "b1"}, {2, "b2"}});
    columns.UpdateAccountCustomColumnValues("A", {{1, "a1"}});
    columns.UpdateAccountCustomColumnValues("T", {{1, "old"}, {3, "three"}});
    const int64_t keptRow = QueryInt("SELECT Id FROM CustomColumnValues WHERE Token = 'T' AND ColumnId = 1");
    // Merge rule: column 1 is updated in its existing row, column 2 is added with an empty text,
    // and column 3, absent here, is kept; the empty update after it changes nothing.
    columns.UpdateAccountCustomColumnValues("T", {{1, "X"}, {2, ""}});
    columns.UpdateAccountCustomColumnValues("T", {});
    EXPECT_EQ(QueryInt("SELECT Id FROM CustomColumnValues WHERE Token = 'T' AND ColumnId = 1"), keptRow);
    EXPECT_EQ(columns.GetAccountCustomColumnValues("T"), (CustomColumnValues{{1, "X"}, {2, ""}, {3, "three"}}));
    EXPECT_TRUE(columns.GetAccountCustomColumnValues("none").empty());
    // A stored NULL value reads as the empty text.
    RunSqlText("UPDATE CustomColumnValues SET Value = NULL WHERE Token = 'T' AND ColumnId = 3");

    std::vector<std::pair<std::string, CustomColumnValues>> accounts;
    auto all = columns.EnumerateAccountCustomColumnValues();
    std::string token;
    CustomColumnValues values;
    while (all->Next(token, values)) accounts.emplace_back(token, values);
    // Once Next returns false the output map is left empty rather than holding the last account's
    // values.
    EXPECT_TRUE(values.empty());
    // Accounts come back sorted by token, A, B, T, although B was written first.
    EXPECT_THAT(accounts, ElementsAre(std::pair<std::string, CustomColumnValues>{"A", {{1, "a1"}}},
                                      std::pair<std::string, CustomColumnValues>{"B", {{1, "b1"}, {2, "b2"}}},
                                      std::pair<std::string, CustomColumnValues>{"T", {{1, "X"}, {2, ""}, {3, ""}}}));

    columns.RemoveAccountCustomColumnValues("T");
    // Removing a token with no values left does not throw; the remaining rows are A's one and B's
    // two.
    columns.RemoveAccountCustomColumnValues("T");
    EXPECT_EQ(ValueRows(), 3);
    // Column 77 does not exist, so the statement is refused by the foreign key and A keeps its
    // earlier value.
    EXPECT_THROW(columns.UpdateAccountCustomColumnValues("A", {{77, "no column"}}), db::ForeignKeyConstraintException);
    EXPECT_EQ(columns.GetAccountCustomColumnValues("A"), (CustomColumnValues{{1, "a1"}}));
}

// A column whose own delete fails keeps its values: both deletes are one
// transaction. A test trigger makes the column's delete fail.
TEST_P(CustomColumnSqlTest, RemovalTakesValuesAndColumnTogether) {
    CustomColumnPersistencySql columns(*m_connection);
    const int32_t id = columns.AddCustomColumn(MakeSqlColumn(3, "Region"));
    for (const char* token : {"A", "B", "C"}) columns.UpdateAccountCustomColumnValues(token, {{id, "x"}});
    // The trigger syntax differs per back-end; both make every delete on CustomColumn fail with
    // the message kept.
    if (IsMySql()) {
        RunSqlText("CREATE TRIGGER KeepCustomColumn BEFORE DELETE ON CustomColumn FOR EACH ROW "
                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kept'");
    } else {
        RunSqlText("CREATE TRIGGER KeepCustomColumn BEFORE DELETE ON CustomColumn BEGIN SELECT RAISE(ABORT, 'kept'); END");
    }
    EXPECT_THROW(columns.RemoveCustomColumn(id), db::DbException);
    // The failed column delete also undid the value deletes, so all three values remain.
    EXPECT_EQ(ValueRows(), 3);
    RunSqlText("DROP TRIGGER KeepCustomColumn");

    columns.RemoveCustomColumn(id);
    EXPECT_EQ(ValueRows(), 0);
    // A third removal, with the column gone, reports the delete statement as finding no entity.
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>([&] { columns.RemoveCustomColumn(id); }),
                StartsWith("Entity to delete was not found. Query: DELETE FROM CustomColumn"));
}

QUINDLE_SQL_BACKENDS(CustomColumnSqlTest);

}  // namespace
}  // namespace sqltest
