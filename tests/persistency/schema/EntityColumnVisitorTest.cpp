/*
 * Tests one visitor that walks a record's members in a fixed order and does one of three jobs: it
 * collects prefixed column names, binds members to a prepared statement's parameters, or reads
 * them from a result row's columns. The binding and reading jobs take a running counter. A sample
 * record with one member of each supported kind is inserted in bulk on a SQLite file and on MySQL,
 * then read back and compared member for member. Edge values check integer signs and widths.
 * Binding starts the counter at 1 and reading starts it at 0, and each visited member advances it
 * by one, so one visit function serves the name list, the insert and the read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "HelpersTestSupport.h"
#include "db/ConditionNode.h"
#include "db/QueryDescription.h"
#include "model/RecordBasics.h"
#include "persistency/schema/EntityColumnVisitor.h"
#include "persistency/schema/ParameterBinder.h"
#include "tests/db/TargetTest.h"
#include "tests/support/AssertionRecorder.h"

namespace {

using helperstest::Backend;

// A record kind with one member of every kind the visitor serves.
struct SampleRecord {
    // Id stays unset in the samples, so its value comes from the table's auto-increment key. The
    // tests copy that key into the expected records before comparing.
    OptionalValue<int32_t> Id;
    int32_t Total = 0;
    OptionalValue<int32_t> Grade;
    OptionalValue<uint32_t> Flags;
    int64_t Size = 0;
    OptionalValue<int64_t> Quota;
    std::string Label;
    OptionalValue<std::string> Note;
    OptionalNonEmptyString Code;
    NameText Owner;
    OptionalValue<UnixTime> Seen;

    // Defaulted equality compares every member, so one changed member makes a read-back record
    // differ.
    friend bool operator==(const SampleRecord&, const SampleRecord&) = default;
};

// Must equal the number of Visit calls in VisitSample, because Insert and ReadAll check the
// counter against it. For example, two inserted records leave the counter at 1 + 11 * 2 = 23.
constexpr uint32_t kSampleColumns = 11;

// The one member list shared by every mode. Its order fixes the column name order, the parameter
// numbers and the column indices, so reordering it changes all three together.
void VisitSample(EntityColumnVisitor& visitor, SampleRecord& record) {
    visitor.Visit("Id", record.Id);
    visitor.Visit("Total", record.Total);
    visitor.Visit("Grade", record.Grade);
    visitor.Visit("Flags", record.Flags);
    visitor.Visit("Size", record.Size);
    visitor.Visit("Quota", record.Quota);
    visitor.Visit("Label", record.Label);
    visitor.Visit("Note", record.Note);
    visitor.Visit("Code", record.Code);
    visitor.Visit("Owner", record.Owner);
    visitor.Visit("Seen", record.Seen);
}

// Collect mode needs no member values, so a default record is visited just to gather names. An
// empty prefix gives bare names such as Id.
std::vector<std::string> SampleColumns(const std::string& prefix = std::string()) {
    std::vector<std::string> names;
    EntityColumnVisitor collector(prefix, names);
    SampleRecord record;
    VisitSample(collector, record);
    return names;
}

// Fills the members with edge values: a negative total, the smallest int32, an all-ones 32-bit
// flag word, both int64 extremes, a present but empty note, and the largest int32 as a second
// count. A lossy conversion in either direction then shows up as a mismatch.
SampleRecord FullSample() {
    SampleRecord record;
    record.Total = -5;
    record.Grade = std::numeric_limits<int32_t>::min();
    record.Flags = 0xFFFFFFFFu;
    record.Size = std::numeric_limits<int64_t>::min() + 1;
    record.Quota = std::numeric_limits<int64_t>::max();
    record.Label = "label \xC3\xA4";
    record.Note = std::string();
    record.Code = "C-1";
    record.Owner = OptionalNonEmptyString("owner");
    record.Seen = UnixTime::FromSeconds(2147483647);
    return record;
}

// Leaves every optional member unset, so the row stores NULL wherever the table allows it.
SampleRecord SparseSample() {
    SampleRecord record;
    record.Label = "sparse";
    return record;
}

TEST(EntityColumnVisitorCollectTest, NamesColumnsInVisitOrderWithoutTouchingCounters) {
    EXPECT_EQ(SampleColumns(), (std::vector<std::string>{"Id", "Total", "Grade", "Flags", "Size", "Quota", "Label",
                                                         "Note", "Code", "Owner", "Seen"}));
}

// Two collectors may append to the same vector. Each puts its own prefix and a dot before the
// name, and the names keep the order of the Visit calls.
TEST(EntityColumnVisitorCollectTest, PrefixesJoinWithADotAndMayShareOneList) {
    std::vector<std::string> names;
    EntityColumnVisitor first("ViewDelivery", names);
    EntityColumnVisitor second("ViewDeliveryRecipient", names);
    int32_t id = 0;
    int32_t userId = 0;
    first.Visit("Id", id);
    second.Visit("UserId", userId);
    EXPECT_EQ(names, (std::vector<std::string>{"ViewDelivery.Id", "ViewDeliveryRecipient.UserId"}));
    EXPECT_EQ(first.GetMode(), EntityColumnVisitor::Mode::Collect);
}

// Runs once per backend parameter. Each test gets a fresh scratch database with a Sample table
// whose column names match the visited members.
class EntityColumnVisitorTest : public dbtest::TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        // When the backend is skipped, no database is made and both members below stay null.
        if (IsSkipped()) return;
        m_database = std::make_unique<helperstest::ScratchDatabase>(GetParam());
        m_connection = m_database->Connect();
        // MySQL needs unsigned column types to hold the flag word and the second count without a
        // sign, while SQLite's INTEGER holds any 64-bit value.
        helperstest::RunSql(
            *m_connection,
            m_database->IsMySql()
                ? "CREATE TABLE Sample(Id BIGINT UNSIGNED PRIMARY KEY AUTO_INCREMENT, Total INTEGER NOT NULL, "
                  "Grade INTEGER NULL, Flags INTEGER UNSIGNED NULL, Size BIGINT NOT NULL, Quota BIGINT NULL, "
                  "Label VARCHAR(100) NOT NULL, Note VARCHAR(100) NULL, Code VARCHAR(50) NULL, "
                  "Owner VARCHAR(50) NULL, Seen INT UNSIGNED NULL) ENGINE=InnoDB CHARACTER SET utf8mb4"
                : "CREATE TABLE Sample(Id INTEGER PRIMARY KEY AUTOINCREMENT, Total INTEGER NOT NULL, "
                  "Grade INTEGER, Flags INTEGER, Size INTEGER NOT NULL, Quota INTEGER, Label TEXT NOT NULL, "
                  "Note TEXT, Code TEXT, Owner TEXT, Seen INTEGER)");
    }

    // Prepares one multi-row insert for all records and returns the affected row count. The
    // counter runs across the records, so the second record's Id binds to parameter 12, after the
    // first record's eleven parameters.
    int64_t Insert(std::vector<SampleRecord> records) {
        const db::InsertQuery query(db::Insert, "Sample", SampleColumns(), static_cast<int32_t>(records.size()));
        auto statement = m_connection->Prepare(query);
        uint32_t counter = 1;
        for (SampleRecord& record : records) {
            // A new binder per record still continues the numbering, because the position is
            // carried by counter, not by the visitor.
            EntityColumnVisitor binder(&counter, *statement);
            VisitSample(binder, record);
        }
        EXPECT_EQ(counter, 1 + kSampleColumns * records.size());
        return statement->Execute()->GetAffectedRowCount();
    }

    // Rows are ordered by Id, so they come back in insert order under ascending auto-increment
    // keys.
    std::vector<SampleRecord> ReadAll() {
        auto query = MakeColumnListNode("Sample", SampleColumns());
        query->SetOrderBy(db::OrderByToText("Sample", "Id", 0));
        auto rows = m_connection->Prepare(*query)->Execute();
        std::vector<SampleRecord> records;
        while (rows->Next()) {
            // Column indices restart at 0 for each row, so the counter is reset per row and must
            // end at 11.
            uint32_t counter = 0;
            EntityColumnVisitor reader(&counter, *rows);
            SampleRecord record;
            VisitSample(reader, record);
            EXPECT_EQ(counter, kSampleColumns);
            records.push_back(record);
        }
        return records;
    }

    std::unique_ptr<helperstest::ScratchDatabase> m_database;
    std::unique_ptr<db::Connection> m_connection;
};

TEST_P(EntityColumnVisitorTest, RowsOfABulkInsertReadBackMemberForMember) {
    ASSERT_EQ(Insert({FullSample(), SparseSample()}), 2);

    const std::vector<SampleRecord> rows = ReadAll();
    ASSERT_EQ(rows.size(), 2u);
    SampleRecord full = FullSample();
    // The database assigns the keys, so the expected records take them from the rows before the
    // whole-record comparison.
    full.Id = rows[0].Id.Value();
    SampleRecord sparse = SparseSample();
    sparse.Id = rows[1].Id.Value();
    EXPECT_TRUE(rows[0].Id.IsPresent());
    EXPECT_EQ(rows[0], full);
    // Unset optional members were stored as NULL and read back unset.
    EXPECT_EQ(rows[1], sparse);
}

TEST_P(EntityColumnVisitorTest, IntegersAreStoredWithTheirSignOrWithoutIt) {
    ASSERT_EQ(Insert({FullSample()}), 1);
    // A plain SQL read bypasses the visitor, so the stored integers themselves are checked, not
    // only a symmetric round trip.
    auto rows = db::PrepareSqlText(*m_connection, "SELECT Total, Grade, Flags FROM Sample")->Execute();
    ASSERT_TRUE(rows->Next());
    EXPECT_EQ(rows->GetInt64(0).Value(), -5);
    EXPECT_EQ(rows->GetInt64(1).Value(), std::numeric_limits<int32_t>::min());
    // A flag word keeps its high bit as a positive number.
    EXPECT_EQ(rows->GetInt64(2).Value(), 4294967295LL);
}

TEST_P(EntityColumnVisitorTest, UpdateBindsTheSetListBeforeTheConditionParameters) {
    ASSERT_EQ(Insert({SparseSample(), SparseSample()}), 2);
    const int32_t secondId = ReadAll()[1].Id.Value();

    // Only the visited members form the SET list, so Note and Seen change and the other columns
    // keep their values.
    struct Changes {
        OptionalValue<std::string> Note;
        OptionalValue<UnixTime> Seen;
    } changes{std::string("changed"), UnixTime::FromSeconds(1700000000)};
    const auto visitChanges = [&changes](EntityColumnVisitor& visitor) {
        visitor.Visit("Note", changes.Note);
        visitor.Visit("Seen", changes.Seen);
    };
    std::vector<std::string> columns;
    EntityColumnVisitor collector("", columns);
    visitChanges(collector);
    auto query = MakeTableColumnsNode("Sample", columns);
    // The condition uses parameter 101, clear of the SET list's parameters 1 and 2 that are bound
    // through the counter.
    query->SetCondition(db::MakeFieldEqualsPlaceholder("Sample", "Id", db::FieldType::Id, 101));

    auto statement = m_connection->Prepare(*query);
    uint32_t counter = 1;
    EntityColumnVisitor binder(&counter, *statement);
    visitChanges(binder);
    // The binder keeps a reference to secondId and binds it to parameter 101. The same binder
    // serves both the update and the later delete.
    const auto condition = MakeIntValueNode(secondId);
    condition->Bind(*statement);
    EXPECT_EQ(statement->Execute()->GetAffectedRowCount(), 1);

    const std::vector<SampleRecord> rows = ReadAll();
    // Only the row with secondId changed, so the first row's Note is still NULL.
    EXPECT_FALSE(rows[0].Note.IsPresent());
    EXPECT_EQ(rows[1].Note, OptionalValue<std::string>("changed"));
    EXPECT_EQ(rows[1].Seen, OptionalValue<UnixTime>(UnixTime::FromSeconds(1700000000)));

    auto remove = MakeTableNode("Sample");
    remove->SetCondition(db::MakeFieldEqualsPlaceholder("Sample", "Id", db::FieldType::Id, 101));
    auto deletion = m_connection->Prepare(*remove);
    condition->Bind(*deletion);
    EXPECT_EQ(deletion->Execute()->GetAffectedRowCount(), 1);
    EXPECT_EQ(ReadAll().size(), 1u);
}

TEST_P(EntityColumnVisitorTest, RequiredColumnsThatAreNullReadAsZeroAndEmpty) {
    // Failed assertions are recorded instead of aborting, so the expressions reported by the
    // integer reads can be compared.
    testsupport::AssertionRecorder assertions;
    // No table is needed: each selected column is NULL and is read into a required member.
    auto rows = db::PrepareSqlText(*m_connection, "SELECT NULL, NULL, NULL")->Execute();
    ASSERT_TRUE(rows->Next());
    int32_t small = 7;
    int64_t big = 7;
    std::string text = "x";
    uint32_t counter = 0;
    EntityColumnVisitor reader(&counter, *rows);
    // The starting values 7 and x show that reading NULL overwrites them.
    reader.Visit("A", small);
    reader.Visit("B", big);
    reader.Visit("C", text);
    EXPECT_EQ(small, 0);
    EXPECT_EQ(big, 0);
    EXPECT_EQ(text, "");
    // Texts read NULL as empty without a report; integers report it.
    EXPECT_EQ(assertions.Expressions(),
              (std::vector<std::string>{"optional.IsSpecified()", "optional.IsSpecified()"}));
}

// Every TEST_P above runs once against a SQLite file and once against MySQL.
INSTANTIATE_TEST_SUITE_P(Backends, EntityColumnVisitorTest,
                         ::testing::Values(Backend::SqliteFile, Backend::MySql), dbtest::PrintTarget);

}  // namespace
