/*
 * Checks MigrateInBatches and MigrateRecordByRecord against rows made in memory and a FakeTarget
 * that counts its statements and refuses chosen ids. RunBatched wires a BatchInserter of 100 to
 * that target, adds per-record and per-batch follow-ups when they are given, and returns the
 * loop's record count. The cases capture standard output and look for the loops' progress, warning
 * and error lines. Some cases switch on ErrorCollectingMode through the fixture's WriteConfig
 * before running. A failure ends the run either at once with the target's own exception or, when
 * collecting, at the end with an Exception that counts the errors.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "commands/database/migration/BatchedMigrationLoop.h"
#include "commands/database/migration/RecordMigrationLoop.h"
#include "db/DbExceptions.h"
#include "tests/commands/database/migration/MigrationConfigFixture.h"

namespace {

using migrationtest::MigrationConfigTest;

struct LoopRow {
    int32_t id = 0;
};

// This text is what the error lines show after "Current record:", so the expected strings below
// depend on it.
std::ostream& operator<<(std::ostream& stream, const LoopRow& row) { return stream << "LoopRow(Id: " << row.id << ")"; }

// Yields rows with ids 1 to count in order and then reports the end; a count of 0 yields nothing.
class RowIterator : public IForwardIterator<LoopRow> {
public:
    explicit RowIterator(int32_t count) : m_count(count) {}
    bool Next(LoopRow& item) override {
        // m_next starts at 1, so a count of 3 yields 1, 2 and 3, and the fourth call returns
        // false.
        if (m_next > m_count) return false;
        item.id = m_next++;
        return true;
    }

private:
    int32_t m_count;
    int32_t m_next = 1;
};

// Each call of the returned factory makes a fresh iterator that starts again at id 1.
std::function<std::unique_ptr<IForwardIterator<LoopRow>>()> Rows(int32_t count) {
    return [count] { return std::make_unique<RowIterator>(count); };
}

// A target table with a unique key: rows listed in `refused` fail on their
// own, and a batch holding one of them fails as a whole.
struct FakeTarget {
    std::set<int32_t> refused;
    std::vector<int32_t> stored;
    // Both counters rise before the refusal check, so a refused statement still counts.
    int bulkStatements = 0;
    int itemStatements = 0;

    void InsertOne(const LoopRow& row) {
        ++itemStatements;
        // A refused row throws before it is stored, so stored never holds it.
        if (refused.count(row.id) != 0) throw std::runtime_error("Duplicate entry " + std::to_string(row.id));
        stored.push_back(row.id);
    }
    // The whole span is checked before anything is stored, so a batch holding a refused id stores
    // none of its rows.
    template <size_t N>
    void InsertMany(std::span<const LoopRow, N> rows) {
        ++bulkStatements;
        for (const LoopRow& row : rows) {
            if (refused.count(row.id) != 0) throw std::runtime_error("Duplicate entry in batch");
        }
        for (const LoopRow& row : rows) stored.push_back(row.id);
    }
};

class MigrationLoopsTest : public MigrationConfigTest {
protected:
    // The lambdas hold target by reference, so its counters and stored ids can be read after the
    // run.
    uint64_t RunBatched(FakeTarget& target, int32_t rows, std::function<void(const LoopRow&)> followUp = {},
                        std::function<void(std::span<const LoopRow, 100>)> bulkFollowUp = {}) {
        return MigrateInBatches<LoopRow, LoopRow, 100>(
            "Batched", Rows(rows),
            [&target, followUp, bulkFollowUp](BatchInserter<LoopRow, 100>& inserter) {
                inserter.SetBulkInserter([&target](std::span<const LoopRow, 100> batch) { target.InsertMany(batch); });
                inserter.SetItemInserter([&target](const LoopRow& row) { target.InsertOne(row); });
                if (followUp) inserter.SetFollowUp(followUp);
                if (bulkFollowUp) inserter.SetBulkFollowUp(bulkFollowUp);
            },
            [](const LoopRow& row, LoopRow& element) {
                // Every source row is copied unchanged into its element.
                element = row;
                return true;
            });
    }
};

TEST_F(MigrationLoopsTest, BatchSizesAndTheTail) {
    struct Case {
        int32_t rows;
        int bulk;
        int items;
    };
    // Each case gives the rows, the full batches and the single inserts. 99 rows are all tail. 100
    // rows make exactly one batch with no tail. 250 rows make two batches of 100 plus a tail of 50
    // written one by one.
    const Case cases[] = {{0, 0, 0}, {99, 0, 99}, {100, 1, 0}, {250, 2, 50}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        FakeTarget target;
        EXPECT_EQ(RunBatched(target, c.rows), static_cast<uint64_t>(c.rows));
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(target.bulkStatements, c.bulk) << c.rows;
        EXPECT_EQ(target.itemStatements, c.items) << c.rows;
        EXPECT_EQ(target.stored.size(), static_cast<size_t>(c.rows));
        EXPECT_NE(console.find("migration is finished! " + std::to_string(c.rows) + " records"), std::string::npos);
    }
}

TEST_F(MigrationLoopsTest, FailedBatchGoesRecordByRecordAndStopsAtTheBadRecord) {
    testing::internal::CaptureStdout();
    FakeTarget target;
    // With 250 rows and id 150 refused, batch 1 to 100 is written. Batch 101 to 200 fails whole
    // and falls back to single inserts, so 101 to 149 are written and 150 ends the run: 100 + 49 =
    // 149 rows.
    target.refused = {150};
    EXPECT_THROW(RunBatched(target, 250), std::runtime_error);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("[Batched] Warning! Warning: \"Duplicate entry in batch\". Bulk inserting failed. "
                           "Trying to insert by item...\n"),
              std::string::npos);
    EXPECT_NE(console.find("[Batched] Error! Error: \"Duplicate entry 150\". Current record: LoopRow(Id: 150)\n"),
              std::string::npos);
    EXPECT_EQ(target.stored.size(), 149u);
}

TEST_F(MigrationLoopsTest, CollectingModeWritesTheOtherRecordsOfTheBatch) {
    // In collecting mode the run goes on past refused rows. Id 150 fails inside the fallback of
    // batch 101 to 200 and id 240 inside the tail, so 250 - 2 = 248 rows are stored and the end
    // names 2 errors.
    WriteConfig("[SqlMigration]\nErrorCollectingMode=1\n");
    testing::internal::CaptureStdout();
    FakeTarget target;
    target.refused = {150, 240};
    try {
        RunBatched(target, 250);
        FAIL() << "the table must fail at its end";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "Migration failed because of 2 errors.");
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(target.stored.size(), 248u);
}

TEST_F(MigrationLoopsTest, FollowUpFailureInTheBulkPathIsThatRecordsErrorOnly) {
    WriteConfig("[SqlMigration]\nErrorCollectingMode=1\n");
    testing::internal::CaptureStdout();
    FakeTarget target;
    // The only batch is written in bulk, and then the follow-up for 42 fails. That counts as an
    // error of record 42 alone, with no single inserts and no bulk-insert warning.
    EXPECT_THROW(RunBatched(target, 100,
                            [](const LoopRow& row) {
                                if (row.id == 42) throw std::runtime_error("reserved storage refused");
                            }),
                 Exception);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(target.itemStatements, 0) << "the batch must not be inserted again";
    EXPECT_EQ(target.stored.size(), 100u);
    EXPECT_EQ(console.find("Bulk inserting failed"), std::string::npos);
    EXPECT_NE(console.find("Current record: LoopRow(Id: 42)"), std::string::npos);
}

// A written batch's follow-ups go at once; when that fails they go record
// by record, and only a record that fails on its own is an error. The tail
// has no batch: its follow-ups go record by record.
TEST_F(MigrationLoopsTest, BulkFollowUpOfABatchAndItsFallBackByRecord) {
    const auto ids = [](int32_t first, int32_t last) {
        std::vector<int32_t> list;
        for (int32_t id = first; id <= last; ++id) list.push_back(id);
        return list;
    };
    struct Case {
        bool secondBatchFails;
        int32_t refused;  // 0: every single follow-up succeeds
        std::vector<int32_t> singles;
    };
    // These are the expected single follow-ups. With no failure only the tail 201 to 250 goes by
    // record. When the bulk follow-up of batch 101 to 200 fails, that batch goes by record too,
    // giving 101 to 250. Refusing 142 there also makes the run fail.
    const Case cases[] = {
        {false, 0, ids(201, 250)},
        {true, 0, ids(101, 250)},
        {true, 142, ids(101, 250)},
    };
    WriteConfig("[SqlMigration]\nErrorCollectingMode=1\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "second batch fails " << c.secondBatchFails << ", refused " << c.refused);
        testing::internal::CaptureStdout();
        FakeTarget target;
        int bulkCalls = 0;
        std::vector<int32_t> singles;
        const auto single = [&singles, &c](const LoopRow& row) {
            singles.push_back(row.id);
            if (row.id == c.refused) throw std::runtime_error("reserved storage refused");
        };
        const auto bulk = [&bulkCalls, &c](std::span<const LoopRow, 100> batch) {
            ++bulkCalls;
            // Fails only for the batch starting at id 101, the second of the two full batches.
            if (c.secondBatchFails && batch.front().id == 101) throw std::runtime_error("batch refused");
        };
        bool failed = false;
        try {
            RunBatched(target, 250, single, bulk);
        } catch (const Exception&) {
            failed = true;
        }
        const std::string console = testing::internal::GetCapturedStdout();
        // The bulk follow-up runs once per full batch, the failing one included, and never for the
        // tail.
        EXPECT_EQ(bulkCalls, 2);
        EXPECT_EQ(singles, c.singles);
        EXPECT_EQ(failed, c.refused != 0);
        EXPECT_EQ(target.stored.size(), 250u) << "a follow-up failure never writes rows again";
        EXPECT_EQ(console.find("Bulk inserting failed"), std::string::npos);
        EXPECT_EQ(console.find("Bulk follow-up failed. Trying it by item...") != std::string::npos,
                  c.secondBatchFails);
        if (c.refused != 0) {
            EXPECT_NE(console.find("Current record: LoopRow(Id: 142)"), std::string::npos);
        }
    }
}

TEST_F(MigrationLoopsTest, MissingWritersAreRefused) {
    testing::internal::CaptureStdout();
    MigrationErrorCollector collector("Batched");
    // An inserter with a batch size of 2 and no writers set.
    BatchInserter<LoopRow, 2> inserter(collector);
    EXPECT_THROW(inserter.InsertByItem(), SpecificException<101>);
    // The first Add only holds the row. The second fills the batch of 2 and throws, as
    // InsertByItem does, with no writer set.
    inserter.Add(LoopRow{1});
    EXPECT_THROW(inserter.Add(LoopRow{2}), SpecificException<101>);
    testing::internal::GetCapturedStdout();
}

TEST_F(MigrationLoopsTest, RecordByRecordProgressFilterAndErrors) {
    testing::internal::CaptureStdout();
    std::vector<int32_t> written;
    // 10001 rows with id 5 filtered out leave 10000 rows counted and written, which reaches the
    // progress line at 10000.
    const uint64_t count = MigrateRecordByRecord<LoopRow>(
        "Single", true, Rows(10001), [&written](LoopRow& row) { written.push_back(row.id); },
        [](const LoopRow& row) { return row.id != 5; });
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count, 10000u);
    EXPECT_EQ(written.size(), 10000u);
    EXPECT_NE(console.find(") 10000 records were processed\n"), std::string::npos);

    testing::internal::CaptureStdout();
    // Without collecting mode, the failure of record 2 is printed with the record and then passes
    // on as a std::runtime_error.
    EXPECT_THROW(MigrateRecordByRecord<LoopRow>(
                     "Single", false, Rows(3),
                     [](LoopRow& row) {
                         if (row.id == 2) throw std::runtime_error("refused");
                     }),
                 std::runtime_error);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Single] Error! Error: \"refused\". Current record: "
                                                          "LoopRow(Id: 2)\n"),
              std::string::npos);
}

// A refusal of the target ends the table with the record and what the
// refusal means; other failures pass as they are.
TEST_F(MigrationLoopsTest, ATargetRefusalNamesTheTableTheRecordAndTheReason) {
    struct Case {
        std::function<void()> fail;
        std::string message;
    };
    // Foreign key and check exceptions get the table, the record and a reason added, and so does a
    // plain DbException whose text is a NOT NULL failure. Any other DbException keeps its own
    // message.
    const std::vector<Case> cases = {
        {[] { throw db::ForeignKeyConstraintException("FOREIGN KEY constraint failed (SQLite error 787)"); },
         "[Single] The record LoopRow(Id: 2) cannot be migrated: FOREIGN KEY constraint failed (SQLite error 787) "
         "(the record refers to a row the target does not hold (a foreign key): the referred record is missing "
         "from its source table or its table is not migrated yet)"},
        {[] { throw db::CheckConstraintException("Column 'Password' cannot be null (MySQL error 1048)"); },
         "[Single] The record LoopRow(Id: 2) cannot be migrated: Column 'Password' cannot be null (MySQL error "
         "1048) (a column that needs a value gets none from the record: its source field is empty)"},
        {[] { throw db::DbException("NOT NULL constraint failed: StorageNode.Password (SQLite error 1299)"); },
         "[Single] The record LoopRow(Id: 2) cannot be migrated: NOT NULL constraint failed: "
         "StorageNode.Password (SQLite error 1299) (a column that needs a value gets none from the record: its "
         "source field is empty)"},
        {[] { throw db::DbException("The transaction was lost"); }, "The transaction was lost"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        std::string failure;
        try {
            MigrateRecordByRecord<LoopRow>("Single", false, Rows(3), [&c](LoopRow& row) {
                if (row.id == 2) c.fail();
            });
        } catch (const Exception& error) {
            failure = error.what();
            // Every case, rewritten or not, ends with the DbException code.
            EXPECT_EQ(error.Code(), db::DbException::kCode);
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(failure, c.message);
    }
}

}  // namespace
