// Random sequences of appends, modifies, deletes, recalls, packs and
// reopens, checked after every step against a model held in memory: every
// tag must walk exactly the model's records in the model's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "EngineTestSupport.h"
#include "IndexBytes.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"

namespace xbase {
namespace {

using test::TempFolder;

// Model of one record as the table should hold it. The memo is not stored here because the test
// always writes it as the name followed by "!".
struct PropertyRow {
    int32_t id;
    std::string name;  // 8 characters
    bool deleted;
};

const std::vector<FieldDefinition> kPropertyFields = {{"Id", 'I', 0}, {"Name", 'C', 8}, {"Notes", 'M', 0}};
// Id_tag and IdText_desc carry the ".NOT. DELETED()" filter, so deleted records drop out of them,
// while Name_tag has no filter and keeps every record. The random test expects a commit or recall
// to fail with code -340 exactly when another live record already holds the same Id.
const std::vector<TagDefinition> kPropertyTags = {
    {"Id_tag", "ASCEND(Id)", ".NOT. DELETED()", true, false},
    {"Name_tag", "UPPER(SUBSTR(Name,1,6))+DESCEND(Id)", "", false, false},
    {"IdText_desc", "STR(Id,10,0)", ".NOT. DELETED()", false, true},
};

// Converts one byte at a time. The cast to unsigned char keeps std::toupper defined for bytes
// above 127.
std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The record numbers each tag must walk, from the model.
std::vector<uint32_t> Expected(const std::vector<PropertyRow>& rows, int tag) {
    std::vector<uint32_t> recnos;
    for (uint32_t i = 0; i < rows.size(); ++i) {
        // Tag 1 (Name_tag) has no filter, so deleted rows stay in its expected walk.
        if (tag != 1 && rows[i].deleted) {
            continue;
        }
        recnos.push_back(i + 1);
    }
    // Builds one sort key per record. The record number comes last in each tuple, so records with
    // equal keys come out in record-number order.
    const auto key = [&](uint32_t recno) {
        const PropertyRow& row = rows[recno - 1];
        switch (tag) {
        case 0:
            // The string part is empty for Id_tag, so only the Id orders the records.
            return std::make_tuple(std::string(), static_cast<int64_t>(row.id), recno);
        case 1:
            // For example, the name "abCDxxAA" with Id 5 gives ("ABCDXX", -5, recno), so for the
            // same six-letter prefix the larger Id comes first.
            return std::make_tuple(Upper(row.name.substr(0, 6)), -static_cast<int64_t>(row.id), recno);
        default: {
            char text[16];
            // The text is right-justified to 10 characters, so order differs from numeric order.
            // For example, 3 becomes nine blanks then "3" and -5 becomes eight blanks then "-5".
            // At the ninth character a blank sorts below '-', so 3 sorts before -5.
            std::snprintf(text, sizeof text, "%10d", row.id);  // STR() order is text order
            return std::make_tuple(std::string(text), int64_t{0}, recno);
        }
        }
    };
    std::sort(recnos.begin(), recnos.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
    // IdText_desc is descending. Reversing the whole sorted list also reverses the tie-break, so
    // records with equal text come out highest record number first.
    if (tag == 2) {
        std::reverse(recnos.begin(), recnos.end());
    }
    return recnos;
}

// Walks the selected tag from one end (step 1 or -1); stops after more
// steps than there are records, so that an endless walk shows as a wrong one.
std::vector<uint32_t> Walk(Table& table, int step) {
    std::vector<uint32_t> walked;
    // The walk is capped at RecordCount()+1 positions. A walk that loops forever therefore ends
    // with one entry too many and fails the comparison.
    for (bool ok = step > 0 ? table.Top() : table.Bottom(); ok && walked.size() <= table.RecordCount();
         ok = table.Skip(step)) {
        walked.push_back(table.RecNo());
    }
    // A backward walk is reversed so it compares directly with the forward walk.
    if (step < 0) {
        std::reverse(walked.begin(), walked.end());
    }
    return walked;
}

// As a cursor walks: back to the last record by number, then one step.
std::vector<uint32_t> CursorWalk(Table& table) {
    std::vector<uint32_t> walked;
    // Each step first finds its place again from the record number alone, then moves on in tag
    // order. This checks that repositioning lands on the right entry even among duplicate keys.
    for (bool ok = table.Top(); ok && walked.size() <= table.RecordCount();
         ok = table.Go(walked.back()) && table.Skip(1)) {
        walked.push_back(table.RecNo());
    }
    return walked;
}

void Check(Table& table, const std::vector<PropertyRow>& rows, const std::string& step) {
    // The count includes deleted records, which is why it matches the model's size, deleted rows
    // and all.
    ASSERT_EQ(table.RecordCount(), rows.size()) << step;
    for (int tag = 0; tag < 3; ++tag) {
        table.SelectTag(kPropertyTags[static_cast<size_t>(tag)].name);
        const std::vector<uint32_t> walked = Walk(table, 1);
        ASSERT_EQ(walked, Expected(rows, tag)) << step << " tag " << kPropertyTags[static_cast<size_t>(tag)].name;
        ASSERT_EQ(Walk(table, -1), walked) << step;
        ASSERT_EQ(CursorWalk(table), walked) << step;
    }
    // Selecting no tag walks in record-number order, so every record, deleted or not, is checked
    // field by field.
    table.SelectTag("");
    for (uint32_t recno = 1; recno <= rows.size(); ++recno) {
        ASSERT_TRUE(table.Go(recno));
        ASSERT_EQ(table.GetInteger(0), rows[recno - 1].id) << step;
        ASSERT_EQ(table.IsDeleted(), rows[recno - 1].deleted) << step;
        ASSERT_EQ(table.GetMemo(2), rows[recno - 1].name + "!") << step;
    }
}

// The except argument is a 1-based record number left out of the search. Passing 0 leaves nothing
// out, because record numbers start at 1.
bool LiveIdTaken(const std::vector<PropertyRow>& rows, int32_t id, uint32_t except) {
    for (uint32_t i = 0; i < rows.size(); ++i) {
        if (i + 1 != except && !rows[i].deleted && rows[i].id == id) {
            return true;
        }
    }
    return false;
}

TEST(PropertyTest, TagsFollowRandomEditsPacksAndReopens) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        TempFolder folder;
        std::mt19937 random(seed);
        // pick(n) returns a value in [0, n).
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
        const auto name = [&]() {
            std::string text;
            for (int i = 0; i < 8; ++i) {
                // Each character is one of A–D or a–d. The upper-cased six-letter prefix therefore
                // often matches between rows, which gives Name_tag many ties.
                text.push_back(static_cast<char>((pick(2) ? 'a' : 'A') + pick(4)));
            }
            return text;
        };
        auto table = Table::Create(folder.Table("t"), kPropertyFields, kPropertyTags);
        std::vector<PropertyRow> rows;
        for (int step = 0; step < 400; ++step) {
            // The action number picks the step: below 45 append, 45–69 modify, 70–84 delete, 85–92
            // recall, 93–95 pack, and 96–99 close and reopen.
            const int action = pick(100);
            const std::string label = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            // An empty model always appends, because every other action needs an existing record.
            if (action < 45 || rows.empty()) {
                // Ids fall in [-100, 199]. With only 300 values, duplicate live Ids, and the
                // commit failures they cause, happen often.
                const PropertyRow row{pick(300) - 100, name(), false};
                table->BeginAppend();
                table->SetInteger(0, row.id);
                table->SetRaw(1, row.name);
                table->SetMemo(2, row.name + "!");
                try {
                    table->Commit();
                    ASSERT_FALSE(LiveIdTaken(rows, row.id, 0)) << label;
                    rows.push_back(row);
                } catch (const EngineError& e) {
                    ASSERT_EQ(e.Code(), -340) << label;
                    ASSERT_TRUE(LiveIdTaken(rows, row.id, 0)) << label;
                    // Discard drops the failed append, so the table's record count stays in step
                    // with the model.
                    table->Discard();
                }
            } else if (action < 70) {
                const uint32_t recno = static_cast<uint32_t>(pick(static_cast<int>(rows.size())) + 1);
                ASSERT_TRUE(table->Go(recno));
                // Half the time the record keeps its Id, so the unique check is also exercised
                // when a record keeps its own key. The deleted flag is carried over unchanged.
                const PropertyRow changed{pick(2) ? rows[recno - 1].id : pick(300) - 100, name(), rows[recno - 1].deleted};
                table->SetInteger(0, changed.id);
                table->SetRaw(1, changed.name);
                table->SetMemo(2, changed.name + "!");
                try {
                    table->Commit();
                    // A deleted record is outside Id_tag's filter, so it may share an Id with a
                    // live record.
                    ASSERT_TRUE(changed.deleted || !LiveIdTaken(rows, changed.id, recno)) << label;
                    rows[recno - 1] = changed;
                } catch (const EngineError& e) {
                    ASSERT_EQ(e.Code(), -340) << label;
                    table->Discard();
                }
            } else if (action < 85) {
                const uint32_t recno = static_cast<uint32_t>(pick(static_cast<int>(rows.size())) + 1);
                ASSERT_TRUE(table->Go(recno));
                // Delete returns true only when the record was not already deleted.
                ASSERT_EQ(table->Delete(), !rows[recno - 1].deleted) << label;
                rows[recno - 1].deleted = true;
            } else if (action < 93) {
                const uint32_t recno = static_cast<uint32_t>(pick(static_cast<int>(rows.size())) + 1);
                ASSERT_TRUE(table->Go(recno));
                try {
                    // Recall returns whether the record was deleted. If undeleting would give two
                    // live records the same Id, it must throw -340, and the model keeps the record
                    // deleted.
                    const bool recalled = table->Recall();
                    ASSERT_EQ(recalled, rows[recno - 1].deleted) << label;
                    rows[recno - 1].deleted = false;
                } catch (const EngineError& e) {
                    ASSERT_EQ(e.Code(), -340) << label;
                    ASSERT_TRUE(LiveIdTaken(rows, rows[recno - 1].id, recno)) << label;
                }
            } else if (action < 96) {
                table->Pack();
                // Pack drops deleted records and renumbers the rest in their old order, just as
                // erase_if does to the model.
                std::erase_if(rows, [](const PropertyRow& r) { return r.deleted; });
            } else {
                table->Close();
                table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
                // An empty Repairs() string means the reopen found nothing to rebuild.
                ASSERT_EQ(table->Repairs(), "") << label;
            }
            // Every tenth step is checked in full, and so is every pack and every reopen (action
            // 93 and above).
            if (step % 10 == 0 || action >= 93) {
                Check(*table, rows, label);
            }
        }
        Check(*table, rows, "end");
    }
}

// Every single changed key byte or record number of every tag's entries:
// the open or the first walk over the tag finds the damage and rebuilds the
// tag; no walk stalls, circles or repeats a record on the way, and the next
// walks follow the records exactly.
TEST(PropertyTest, WalksOverADamagedTagEndAndRepairIt) {
    TempFolder pristine;
    std::vector<PropertyRow> rows;
    {
        auto table = Table::Create(pristine.Table("t"), kPropertyFields, kPropertyTags);
        for (int i = 0; i < 40; ++i) {
            // Since 37 and 101 are coprime, the ids (i*37)%101-50 are distinct for i below 40 (i=0
            // gives -50, i=1 gives -13), so no commit fails. Rows 5, 11, …, 35, six in all, are
            // deleted.
            const PropertyRow row{(i * 37) % 101 - 50, std::string(1, static_cast<char>('a' + i % 7)) + "bcdefg" +
                                                   static_cast<char>('A' + i % 3),
                          i % 6 == 5};
            table->BeginAppend();
            table->SetInteger(0, row.id);
            table->SetRaw(1, row.name);
            table->SetMemo(2, row.name + "!");
            table->Commit();
            if (row.deleted) {
                table->Delete();
            }
            rows.push_back(row);
        }
    }
    // Only the index changes from trial to trial: the data file keeps the
    // time stamp the index remembers.
    std::vector<uint8_t> index = test::ReadBytes(pristine.File("t.x"));
    // The checksum is dropped once from the pristine copy, so every trial starts from the same
    // bytes.
    test::DropChecksum(index);
    int foundByWalking = 0;
    int trials = 0;
    for (const TagDefinition& tag : kPropertyTags) {
        const std::vector<test::LeafEntry> entries = test::LeafEntries(index, tag.name);
        for (size_t i = 0; i < entries.size(); ++i) {
            for (int kind = 0; kind < 3; ++kind) {
                std::vector<uint8_t> damaged = index;
                // An entry with no stored key bytes has no byte to change, so only its record
                // number is damaged.
                if (kind < 2 && entries[i].stored == 0) {
                    continue;
                }
                // This is the offset of the last key byte the entry stores.
                const size_t last = entries[i].key + entries[i].stored - 1;
                if (kind == 0) {
                    ++damaged[last];
                } else if (kind == 1) {
                    --damaged[last];
                } else {
                    // The damaged record number is recno % 40 + 1, which always names a different
                    // record: 7 becomes 8 and 40 becomes 1.
                    test::SetRecno(damaged, entries[i], entries[i].recno % static_cast<uint32_t>(rows.size()) + 1);
                }
                test::WriteBytes(pristine.File("t.x"), damaged);
                const std::string label = tag.name + " entry " + std::to_string(i) + " kind " + std::to_string(kind);
                auto table = Table::Open(pristine.Table("t"), OpenMode::ReadOnly);
                // Repairs() is read before walking, so it shows whether the open itself found the
                // damage.
                const std::string atOpen = table->Repairs();
                table->SelectTag(tag.name);
                // The tag's position in kPropertyTags is also its number in Expected().
                const int tagIndex = static_cast<int>(&tag - kPropertyTags.data());
                // While the damage is still there, a walk may skip records but must not repeat one
                // or show a record the tag should not hold.
                for (const std::vector<uint32_t>& walked : {Walk(*table, 1), Walk(*table, -1)}) {
                    const std::set<uint32_t> distinct(walked.begin(), walked.end());
                    ASSERT_EQ(distinct.size(), walked.size()) << label;
                    const std::vector<uint32_t> expected = Expected(rows, tagIndex);
                    for (uint32_t recno : walked) {
                        ASSERT_NE(std::find(expected.begin(), expected.end(), recno), expected.end()) << label;
                    }
                }
                // After the walks, the damage must have been found, either at open or during the
                // walk.
                ASSERT_NE(table->Repairs(), "") << label;
                foundByWalking += atOpen.empty() ? 1 : 0;
                ++trials;
                // After repair, the walks must match the model exactly.
                Check(*table, rows, label);
            }
        }
    }
    // These lower bounds make sure enough trials ran, and that the walk, not only the open, found
    // damage in many of them.
    EXPECT_GT(trials, 200);
    EXPECT_GT(foundByWalking, 50);
}

// Integers over the whole signed 64-bit range, through a wide numeric
// field and a double field, before and after a reopen.
TEST(PropertyTest, IntegersReadBackExactlyOverTheWholeRange) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    std::vector<int64_t> values = {kMin, kMin + 1, -1000000000000000000, -1, 0, 1, int64_t{1} << 53, kMax - 1, kMax};
    std::mt19937_64 random(7);
    for (int i = 0; i < 200; ++i) {
        // Shifting right by 0–63 bits spreads the random values over every magnitude. The
        // arithmetic shift keeps negative values negative.
        values.push_back(static_cast<int64_t>(random()) >> (random() % 64));
    }
    TempFolder folder;
    {
        auto table = Table::Create(folder.Table("n"), {{"Wide", 'N', 20}, {"Real", 'B', 0}}, {});
        for (int64_t value : values) {
            table->BeginAppend();
            table->SetInteger(0, value);
            table->SetInteger(1, value);
            table->Commit();
        }
    }
    auto table = Table::Open(folder.Table("n"), OpenMode::ReadOnly);
    for (uint32_t recno = 1; recno <= values.size(); ++recno) {
        const int64_t value = values[recno - 1];
        ASSERT_TRUE(table->Go(recno));
        ASSERT_EQ(table->GetInteger(0), value);
        ASSERT_EQ(table->GetStoredInteger(recno, 0), value);
        const double real = static_cast<double>(value);
        // 2^63 as a double. Any value below it converts to int64_t without overflow.
        if (real < 9223372036854775808.0) {
            ASSERT_EQ(table->GetInteger(1), static_cast<int64_t>(real)) << value;
        } else {
            // The double rounds up to 2^63, one past the range.
            try {
                table->GetInteger(1);
                FAIL() << value;
            } catch (const EngineError& e) {
                ASSERT_EQ(e.Error(), ErrorCode::FieldValue) << e.what();
            }
        }
    }
}

// A memo file cut at any length, opened read-only, writable, then again
// read-only: each memo reads back whole or fails as damaged, the writable
// open loses no memo the read-only one could read, and new memos work.
TEST(PropertyTest, EveryMemoOfACutMemoFileReadsWholeOrFails) {
    TempFolder pristine;
    std::vector<std::string> memos;
    {
        auto table = Table::Create(pristine.Table("m"), {{"Notes", 'M', 0}}, {});
        for (int i = 0; i < 30; ++i) {
            // Memo lengths are i*37%150: i=0 gives an empty memo, i=1 gives 37 characters, and i=5
            // gives 35.
            memos.push_back(std::string(static_cast<size_t>(i * 37 % 150), static_cast<char>('a' + i % 26)));
            table->BeginAppend();
            table->SetMemo(0, memos.back());
            table->Commit();
        }
    }
    const std::vector<uint8_t> data = test::ReadBytes(pristine.File("m.d"));
    const std::vector<uint8_t> memo = test::ReadBytes(pristine.File("m.e"));
    // Which memos read back: 1 whole, 0 damaged.
    const auto readable = [&](Table& table, const std::string& label) {
        std::vector<int> result;
        for (uint32_t recno = 1; recno <= memos.size(); ++recno) {
            EXPECT_TRUE(table.Go(recno));
            try {
                EXPECT_EQ(table.GetMemo(0), memos[recno - 1]) << label << " record " << recno;
                result.push_back(1);
            } catch (const EngineError& e) {
                EXPECT_EQ(e.Error(), ErrorCode::MemoCorrupt) << label << ": " << e.what();
                result.push_back(0);
            }
        }
        return result;
    };
    // Each cut keeps at least the first 512 bytes and moves on 29 bytes at a time, so cuts land at
    // many places inside blocks.
    for (size_t cut = 512; cut < memo.size(); cut += 29) {
        TempFolder folder;
        test::WriteBytes(folder.File("m.d"), data);
        test::WriteBytes(folder.File("m.e"), std::vector<uint8_t>(memo.begin(), memo.begin() + static_cast<std::ptrdiff_t>(cut)));
        const std::string label = "cut at " + std::to_string(cut);
        std::vector<int> before;
        {
            auto table = Table::Open(folder.Table("m"), OpenMode::ReadOnly);
            before = readable(*table, label);
        }
        {
            auto table = Table::Open(folder.Table("m"), OpenMode::ReadWrite);
            // Opening writable must not lose a memo that the read-only open could still read.
            ASSERT_EQ(readable(*table, label + " writable"), before);
            ASSERT_TRUE(table->Go(1));
            table->SetMemo(0, "new text");
            table->Commit();
        }
        auto table = Table::Open(folder.Table("m"), OpenMode::ReadOnly);
        ASSERT_TRUE(table->Go(1));
        ASSERT_EQ(table->GetMemo(0), "new text") << label;
        // Record 1 now holds the new memo, so it is readable, and memos[0] stands in for it during
        // the check. It is restored afterwards so the next cut compares against the original text.
        before[0] = 1;
        const std::string first = memos[0];
        memos[0] = "new text";
        ASSERT_EQ(readable(*table, label + " reopened"), before);
        memos[0] = first;
    }
}

}  // namespace
}  // namespace xbase
