/*
 * Tests the statement helpers against FakeSqlConnection and a fake clock, without a real server.
 * Each Kit statement is built once as a function-local static. Conditions use parameter numbers
 * from 101 on, and columns come from KitRow's visitor. The fake records prepared texts, bound
 * parameters, executions, closes and reconnects, and it calls OnExecute with the index of each
 * execution so a test can decide which attempts throw. The cases cover retries with reconnect and
 * growing waits, failures that are not retried, row-count checks, parameter numbering, when an
 * interrupted insert is repeated, and buffered bulk inserts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "FakeSqlConnection.h"
#include "db/DbExceptions.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"
#include "tests/model/LogCapture.h"
#include "tests/support/FakeClock.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct KitRow {
    int32_t Number = 0;
    OptionalValue<std::string> Note;
};

// The order of the visits sets the parameter numbers: Number binds as ?1 and Note as ?2.
void VisitKitRow(EntityColumnVisitor& visitor, KitRow& row) {
    visitor.Visit("Number", row.Number);
    visitor.Visit("Note", row.Note);
}

void VisitKitNumber(EntityColumnVisitor& visitor, int64_t& value) { visitor.Visit("Number", value); }

// Built once by an immediately invoked lambda, because the condition has to be set after
// construction. The condition binds at ?101.
const SelectStatement<int64_t>& KitSelect() {
    static const auto statement = [] {
        SelectStatement<int64_t> s(VisitKitNumber, "Kit");
        s.Query->SetCondition(MakeEqualCondition("Kit", "Number", db::FieldType::Integer, 101));
        return s;
    }();
    return statement;
}

const InsertStatement<KitRow>& KitInsert() {
    // A plain insert, which is not repeated blindly after a lost server.
    static const InsertStatement<KitRow> statement(VisitKitRow, db::InsertMode::Insert, "Kit");
    return statement;
}

const InsertStatement<KitRow>& KitReplace() {
    // Insert-or-update, which is repeated when interrupted.
    static const InsertStatement<KitRow> statement(VisitKitRow, db::InsertMode::InsertOrUpdate, "Kit");
    return statement;
}

const UpdateStatement<KitRow>& KitUpdate() {
    static const auto statement = [] {
        // With MustAffectRow, an update that affects no row throws EntityNotFoundException.
        UpdateStatement<KitRow> s(MustAffectRow, VisitKitRow, "Kit");
        s.Query->SetCondition(MakeEqualCondition("Kit", "Id", db::FieldType::Id, 101));
        return s;
    }();
    return statement;
}

// There is one static statement per check mode. Any mode other than MustAffectRow gets the
// unchecked one.
const DeleteStatement& KitDelete(CheckMode check) {
    static const auto build = [](CheckMode mode) {
        DeleteStatement s(mode, "Kit");
        s.Query->SetCondition(MakeEqualCondition("Kit", "Id", db::FieldType::Id, 101));
        return s;
    };
    static const DeleteStatement checked = build(MustAffectRow);
    static const DeleteStatement unchecked = build(NoRowCheck);
    return check == MustAffectRow ? checked : unchecked;
}

const InsertStatement<KitRow>& KitBulk() {
    // The trailing 3 is the number of rows per statement. With two columns per row, that makes six
    // parameters.
    static const InsertStatement<KitRow> statement(VisitKitRow, db::InsertMode::Insert, "Kit", 3);
    return statement;
}

// The argument is ignored, so each call throws the retryable lost-server error.
void FailServerGone(int32_t) { throw db::MySqlServerIsNotAvailableException("server has gone away"); }

class StatementKitTest : public ::testing::Test {
protected:
    // Waits are recorded in Sleeps() instead of being slept.
    ScopedFakeClock m_clock;
    FakeSqlConnection m_connection;
    // Bound as the condition value, which the fake shows as (101, "5").
    int32_t m_key = 5;
};

TEST_F(StatementKitTest, LostServerIsRetriedWithReconnectsAndDoublingWaits) {
    LogCapture log;
    m_connection.Rows = {42};
    // Executions 0, 1 and 2 fail and execution 3 succeeds. That gives three waits of 2, 4 and 8,
    // and three close-and-reconnect cycles.
    m_connection.OnExecute = [](int32_t n) {
        if (n < 3) FailServerGone(n);
    };
    const std::optional<int64_t> row = SelectFirstRow(m_connection, KitSelect(), *MakeIntValueNode(m_key));

    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(*row, 42);
    EXPECT_THAT(m_clock.Sleeps(), ElementsAre(2, 4, 8));
    EXPECT_EQ(m_connection.Closes, 3);
    EXPECT_EQ(m_connection.Reconnects, 3);
    std::vector<std::string> texts;
    for (const auto& record : log.Records()) texts.push_back(record.second);
    EXPECT_THAT(texts, ElementsAre("Retryable action failed: server has gone away. Retrying...",
                                   "Retryable action done on 3 attempt."));
}

// Every execution fails, so the helper must stop on its own. If the waits double from 2 and are
// capped at 60000, then 2 through 32768 add up to 65534, and four capped waits bring the total to
// 305534, which is inside the checked range.
TEST_F(StatementKitTest, ServerAwayForGoodGivesUpAfterFiveMinutes) {
    LogCapture log;
    m_connection.OnExecute = FailServerGone;
    EXPECT_THROW(RunDelete(m_connection, KitDelete(NoRowCheck), *MakeIntValueNode(m_key)),
                 db::MySqlServerIsNotAvailableException);
    int64_t waited = 0;
    for (int64_t sleep : m_clock.Sleeps()) waited += sleep;
    EXPECT_GT(waited, 300 * 1000);
    EXPECT_LT(waited, 360 * 1000);
    // The last wait sits at the 60000 cap.
    EXPECT_EQ(m_clock.Sleeps().back(), 60000);
    EXPECT_THAT(log.Records().back().second, StartsWith("Retryable action can't be redone! Time limit was reached: "));
}

// Failures other than a lost server leave at once: no reconnect, no wait.
TEST_F(StatementKitTest, OtherFailuresAreNotRetried) {
    // Each of the two failing statements runs exactly once, which is why the total is 2.
    m_connection.OnExecute = [](int32_t) { throw db::DeadlockException("deadlock"); };
    EXPECT_THROW(RunDelete(m_connection, KitDelete(NoRowCheck), *MakeIntValueNode(m_key)), db::DeadlockException);
    m_connection.OnExecute = [](int32_t) { throw db::UniqueKeyConstraintException("duplicate"); };
    EXPECT_THROW(RunInsert(m_connection, KitInsert(), KitRow{}), db::UniqueKeyConstraintException);
    EXPECT_EQ(m_connection.Executions, 2);
    EXPECT_EQ(m_connection.Reconnects, 0);
    EXPECT_TRUE(m_clock.Sleeps().empty());
}

// A row-count failure names the statement as prepared; bound values (maybe
// a password) never reach the message.
TEST_F(StatementKitTest, RowCountChecksNameTheStatementWithoutValues) {
    // With zero affected rows, every MustAffectRow statement fails its check.
    m_connection.AffectedRows = 0;
    // "secret" is bound as the Note value, so finding it in the message would mean bound values
    // were printed.
    KitRow row{1, std::string("secret")};
    try {
        RunUpdate(m_connection, KitUpdate(), *MakeIntValueNode(m_key), row);
        FAIL() << "no exception";
    } catch (const db::EntityNotFoundException& failure) {
        EXPECT_THAT(failure.what(), StartsWith("Entity to update was not found. Query: UPDATE"));
        EXPECT_THAT(failure.what(), ::testing::Not(HasSubstr("secret")));
        EXPECT_THAT(failure.what(), ::testing::Not(HasSubstr("[values]")));
    }
    // The inner catch checks the text and then rethrows, so EXPECT_THROW still sees the exception
    // type.
    EXPECT_THROW(
        {
            try {
                RunDelete(m_connection, KitDelete(MustAffectRow), *MakeIntValueNode(m_key));
            } catch (const db::EntityNotFoundException& failure) {
                EXPECT_THAT(failure.what(), StartsWith("Entity to delete was not found. Query: DELETE"));
                throw;
            }
        },
        db::EntityNotFoundException);
    // NoRowCheck returns the affected count, 0 here, instead of throwing.
    EXPECT_EQ(RunDelete(m_connection, KitDelete(NoRowCheck), *MakeIntValueNode(m_key)), 0);
    EXPECT_EQ(m_connection.Reconnects, 0);
}

// An update binds its SET columns from ?1 and its condition from ?101; an
// unset optional binds NULL.
TEST_F(StatementKitTest, UpdateNumbersSetColumnsBeforeTheCondition) {
    // KitRow{9, {}} binds ?1 as 9 and ?2 as NULL, and m_key binds at ?101.
    RunUpdate(m_connection, KitUpdate(), *MakeIntValueNode(m_key), KitRow{9, {}});
    EXPECT_THAT(m_connection.Bound, ElementsAre(std::pair<int32_t, std::string>(1, "9"),
                                                std::pair<int32_t, std::string>(2, "NULL"),
                                                std::pair<int32_t, std::string>(101, "5")));
}

TEST_F(StatementKitTest, BulkInsertNumbersParametersAcrossRowsAndChecksTheCount) {
    // Parameters run on across the rows. Row 1 takes ?1 and ?2, row 2 takes ?3 and ?4 (NULL), and
    // row 3 takes ?5 = 3 and ?6 = 'c'.
    const std::array<KitRow, 3> rows{KitRow{1, std::string("a")}, KitRow{2, {}}, KitRow{3, std::string("c")}};
    m_connection.AffectedRows = 3;
    // The name given here appears in square brackets in the error message when the count check
    // fails.
    BulkInsert<KitRow>(m_connection, KitBulk(), "KitPersistencySql", rows);
    ASSERT_EQ(m_connection.Bound.size(), 6u);
    EXPECT_EQ(m_connection.Bound[4], (std::pair<int32_t, std::string>(5, "3")));
    EXPECT_EQ(m_connection.Bound[5], (std::pair<int32_t, std::string>(6, "'c'")));

    // The fake now reports 2 affected rows for a 3-row insert, which must fail with code 1800.
    m_connection.AffectedRows = 2;
    try {
        BulkInsert<KitRow>(m_connection, KitBulk(), "KitPersistencySql", rows);
        FAIL() << "no exception";
    } catch (const DatabaseLogicalException& failure) {
        EXPECT_EQ(failure.Code(), 1800);
        EXPECT_STREQ(failure.what(),
                     "[KitPersistencySql] Actually inserted row count is not equal to the bulk insert collection "
                     "size: 2!=3");
    }
}

// A plain insert cut off by the lost server may be stored already: without
// a way to look, it is not repeated into a second row.
TEST_F(StatementKitTest, InterruptedPlainInsertIsNotRepeatedBlindly) {
    // Only the first execution fails.
    m_connection.OnExecute = [](int32_t n) {
        if (n == 0) FailServerGone(n);
    };
    EXPECT_THROW(
        {
            try {
                RunInsert(m_connection, KitInsert(), KitRow{1, {}});
            } catch (const db::MySqlServerIsNotAvailableException&) {
                // The lost-server exception must not escape as itself. It has to leave as some
                // other DbException, so the inner catch flags that type and rethrows.
                ADD_FAILURE() << "the lost server is reported as retryable";
                throw;
            }
        },
        db::DbException);
    // The insert was executed once only and not repeated.
    EXPECT_EQ(m_connection.Executions, 1);
}

TEST_F(StatementKitTest, InterruptedInsertAsksItsProbeBeforeRepeating) {
    m_connection.OnExecute = [](int32_t n) {
        if (n == 0) FailServerGone(n);
    };
    int32_t probes = 0;
    // The probe reports the row as already stored with id 31. RunInsert returns that id without
    // executing again.
    const InsertedRowProbe<KitRow> stored = [&](db::Connection&, const KitRow&) -> std::optional<int64_t> {
        ++probes;
        return 31;
    };
    EXPECT_EQ(RunInsert(m_connection, KitInsert(), KitRow{1, {}}, stored), 31);
    EXPECT_EQ(m_connection.Executions, 1);

    m_connection.Executions = 0;
    const InsertedRowProbe<KitRow> missing = [&](db::Connection&, const KitRow&) -> std::optional<int64_t> {
        ++probes;
        return std::nullopt;
    };
    // The probe finds nothing, so the insert is executed a second time, and its result, 7 from the
    // fake, is returned.
    EXPECT_EQ(RunInsert(m_connection, KitInsert(), KitRow{1, {}}, missing), 7);
    EXPECT_EQ(m_connection.Executions, 2);
    // The probe is asked once per interrupted insert, which makes two calls over both halves.
    EXPECT_EQ(probes, 2);
}

// Insert-or-update writes the same row again, so it is simply repeated.
TEST_F(StatementKitTest, InterruptedInsertOrUpdateIsRepeated) {
    m_connection.OnExecute = [](int32_t n) {
        if (n == 0) FailServerGone(n);
    };
    // No probe is needed: the interrupted insert-or-update simply runs a second time.
    EXPECT_EQ(RunInsert(m_connection, KitReplace(), KitRow{1, {}}), 7);
    EXPECT_EQ(m_connection.Executions, 2);
}

class KitRowList : public IForwardIterator<KitRow> {
public:
    explicit KitRowList(int32_t count) : m_left(count) {}
    // Counts down, so KitRowList(8) yields Numbers 8, 7, ... 1 with Note unset.
    bool Next(KitRow& row) override {
        if (m_left == 0) return false;
        row = KitRow{m_left--, {}};
        return true;
    }

private:
    int32_t m_left;
};

// Full collections go as one statement each, the rest row by row.
TEST_F(StatementKitTest, BufferedBulkInsertWritesCollectionsThenSingleRows) {
    // The single-row statement that handles rows left over after the full collections.
    static const InsertStatement<KitRow> single(VisitKitRow, db::InsertMode::Replace, "Kit");
    // 3 satisfies the bulk statement's count check. The single-row writes also see 3.
    m_connection.AffectedRows = 3;
    KitRowList rows(8);
    // 8 rows with collections of 3 give two bulk statements for 6 rows and two single-row
    // statements for the rest, 4 prepared in all. Prepared[0] and [1] are bulk texts, and [2] and
    // [3] are the single text.
    EXPECT_EQ(BufferedBulkInsert(m_connection, KitBulk(), single, rows, "KitPersistencySql"), 8);
    EXPECT_EQ(m_connection.Prepared.size(), 4u);
    EXPECT_EQ(m_connection.Prepared.back(), m_connection.Prepared[2]);
    EXPECT_NE(m_connection.Prepared[1], m_connection.Prepared[2]);
    KitRowList none(0);
    // No rows means nothing is prepared and the result is 0.
    EXPECT_EQ(BufferedBulkInsert(m_connection, KitBulk(), single, none), 0);
    EXPECT_EQ(m_connection.Prepared.size(), 4u);
}

TEST_F(StatementKitTest, SelectFirstRowIgnoresFurtherRowsAndReportsNone) {
    // Only the first row, 3, is returned. The 4 after it is ignored.
    m_connection.Rows = {3, 4};
    EXPECT_EQ(SelectFirstRow(m_connection, KitSelect(), *MakeIntValueNode(m_key)), std::optional<int64_t>(3));
    m_connection.Rows = {};
    // When there is no row, the result is nullopt rather than an error.
    EXPECT_EQ(SelectOne(m_connection, KitSelect(), *MakeIntValueNode(m_key)), std::nullopt);
}

TEST(StatementKitTextTest, StatementsRenderTheirColumnsConditionAndOrder) {
    SelectStatement<KitRow> select(VisitKitRow, "Kit");
    select.Query->SetCondition(MakeAndCondition(MakeEqualCondition("Kit", "Number", db::FieldType::Integer, 101),
                                                MakeColumnValueCondition(db::Greater, "Kit", "Id", db::FieldType::Id, 0)));
    // In an order item, 0 renders as ASC and 1 as DESC, as the expected text shows.
    SetOrderByItems(*select.Query, {{"Kit", "Number", 0}, {"Kit", "Id", 1}});
    FakeSqlConnection connection;
    connection.Prepare(*select.Query);
    EXPECT_THAT(connection.Prepared.back(), HasSubstr("Kit.Number ASC, Kit.Id DESC"));
    // The select list follows the order of the visits.
    EXPECT_THAT(connection.Prepared.back(), HasSubstr("Number, Note"));
}

}  // namespace
}  // namespace sqltest
