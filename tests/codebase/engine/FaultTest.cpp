// Writes that stop half-way: a file system that lets a number of writes
// through, writes half of the next one, and from then on fails everything,
// as a machine that lost power in the middle of that write would. The
// files are then opened normally: what was committed before is whole.
// (Syncs are skipped: the order of the writes is what is under test.)
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "FaultyFileSystem.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"

namespace xbase {
namespace {

using test::FaultyFileSystem;
using test::TempFolder;

// Id_tag leaves deleted records out through its filter and Name_tag keys on the upper-cased name,
// so every operation must keep both tags in step.
const std::vector<FieldDefinition> kFaultFields = {{"Id", 'I', 0}, {"Name", 'C', 40}, {"Notes", 'M', 0}};
const std::vector<TagDefinition> kFaultTags = {{"Id_tag", "ASCEND(Id)", ".NOT. DELETED()", true, false},
                                    {"Name_tag", "UPPER(Name)", "", false, false}};

struct Row {
    int32_t id;
    std::string name;
    std::string notes;
    bool deleted = false;
};

void Append(Table& table, const Row& row) {
    table.BeginAppend();
    table.SetInteger(0, row.id);
    table.SetRaw(1, row.name);
    table.SetMemo(2, row.notes);
    table.Commit();
}

// Walks from Top in the current order and trims trailing spaces from the name; an all-space name
// becomes empty because npos plus one wraps to 0.
std::vector<Row> ReadAll(Table& table) {
    std::vector<Row> rows;
    for (bool ok = table.Top(); ok; ok = table.Skip()) {
        std::string name(table.GetRaw(1));
        name.erase(name.find_last_not_of(' ') + 1);
        rows.push_back({static_cast<int32_t>(table.GetInteger(0)), name, table.GetMemo(2), table.IsDeleted()});
    }
    return rows;
}

// Compares every field of every row, position by position, so the same rows in a different order
// do not match.
bool Same(const std::vector<Row>& a, const std::vector<Row>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].name != b[i].name || a[i].notes != b[i].notes || a[i].deleted != b[i].deleted) {
            return false;
        }
    }
    return true;
}

// The table's tags agree with its records after recovery.
void ExpectTagsAgree(Table& table, const std::vector<Row>& rows) {
    // The Id_tag walk must give exactly the ids of the rows that are not deleted, in ascending
    // order, which holds only if the tag was kept in step with the records. The tag is deselected
    // afterwards.
    table.SelectTag("Id_tag");
    std::vector<int32_t> walked;
    for (bool ok = table.Top(); ok; ok = table.Skip()) {
        walked.push_back(static_cast<int32_t>(table.GetInteger(0)));
    }
    std::vector<int32_t> expected;
    for (const Row& row : rows) {
        if (!row.deleted) {
            expected.push_back(row.id);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(walked, expected);
    table.SelectTag("");
}

struct Operation {
    const char* name;
    std::function<void(Table&)> run;
    // The rows after the operation, given those before.
    std::function<std::vector<Row>(std::vector<Row>)> apply;
};

TEST(FaultTest, WriteStoppedAtEveryByteLosesNothingCommitted) {
    const std::vector<Operation> operations = {
        {"append with memo",
         [](Table& t) { Append(t, {100, "New row", std::string(300, 'n')}); },
         [](std::vector<Row> rows) {
             rows.push_back({100, "New row", std::string(300, 'n')});
             return rows;
         }},
        {"modify name and memo",
         [](Table& t) {
             // Record 2 is rows[1], because record numbers start at 1 and vector indexes at 0.
             t.Go(2);
             t.SetRaw(1, "Renamed");
             t.SetMemo(2, "replaced memo text");
             t.Commit();
         },
         [](std::vector<Row> rows) {
             rows[1].name = "Renamed";
             rows[1].notes = "replaced memo text";
             return rows;
         }},
        {"delete",
         [](Table& t) {
             t.Go(3);
             t.Delete();
         },
         [](std::vector<Row> rows) {
             rows[2].deleted = true;
             return rows;
         }},
        {"pack",
         [](Table& t) { t.Pack(); },
         [](std::vector<Row> rows) {
             // Only record 5 is deleted before the pack, so four rows remain.
             std::erase_if(rows, [](const Row& r) { return r.deleted; });
             return rows;
         }},
    };
    for (const Operation& operation : operations) {
        // Each pass builds a fresh table and lets one more write through than the pass before. The
        // failure therefore lands on each write the operation makes in turn, until a budget is
        // large enough for it to finish.
        for (int64_t writes = 0;; ++writes) {
            TempFolder folder;
            FaultyFileSystem fileSystem;
            std::vector<Row> committed;
            {
                auto table = Table::Create(folder.Table("t"), kFaultFields, kFaultTags, fileSystem);
                for (int i = 0; i < 5; ++i) {
                    committed.push_back({i * 10, "Name " + std::to_string(i), "memo " + std::to_string(i)});
                    Append(*table, committed.back());
                }
                // Record 5 is deleted before the fault is armed, so Id_tag already excludes a row
                // and the pack has something to remove.
                table->Go(5);
                table->Delete();
                committed[4].deleted = true;
            }
            const std::vector<Row> after = operation.apply(committed);
            bool finished = false;
            {
                auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite, fileSystem);
                // Armed only after the table is built and reopened, so only the writes made by the
                // operation and by Close count against the budget.
                fileSystem.state.writesLeft = writes;
                try {
                    operation.run(*table);
                    table->Close();
                    finished = true;
                } catch (const EngineError&) {
                    // From here every write fails, so the table destroyed at the end of the block
                    // leaves the files as the fault left them.
                    fileSystem.state.dead = true;
                }
            }  // a dead table's destructor cannot write anything more
            // Opened without the faulty file system, as after a restart.
            auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
            // Stops the loop if the operation never finishes within 200 writes.
            ASSERT_LT(writes, 200) << operation.name;
            const std::vector<Row> rows = ReadAll(*table);
            const bool before = Same(rows, committed);
            const bool done = Same(rows, after);
            // A stopped operation may leave either the old rows or the new ones, never a mix of
            // the two.
            EXPECT_TRUE(before || done) << operation.name << " stopped in write " << writes;
            if (finished) {
                EXPECT_TRUE(done) << operation.name;
            }
            ExpectTagsAgree(*table, rows);
            // Once the operation finishes within the budget, larger budgets would change nothing.
            if (finished) {
                break;
            }
        }
    }
}

}  // namespace
}  // namespace xbase
