/*
 * Checks CodeBaseTableCursor, which walks a shared CodeBaseTable through a tag or in record order,
 * forward or backward. A walk can start from a search key or from a record number. Each Next()
 * leaves the shared table on the cursor's record, and Walk reads that record with RecNo(). The
 * cursor keeps its own place while others move the table. It throws
 * ResourceNoLongerAvailableException once the table is closed or released.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "codebase/CodeBaseTableCursor.h"
#include "codebase/SearchKey.h"
#include "core/util/RetryableActionException.h"

namespace {

using Cursor = CodeBaseTableCursor;

// Ids 10, 20, 20, 30, 40 in record order 40, 20, 10, 30, 20 (records 1-5);
// record 4 (Id 30) is deleted. "Lvl_tag" (not unique, Level) keeps
// deleted records out.
class CursorTest : public codebase_test::TableFixtureBase, public ::testing::Test {
protected:
    // Records 1 to 5 get Level 40, 20, 10, 30, 20. After record 4 is deleted, Lvl_tag runs 3 (10),
    // 2 (20), 5 (20), 1 (40).
    void SetUp() override {
        TableStructure structure;
        structure.AddField(FieldInfo("Id", FieldInfo::Int32));
        structure.AddField(FieldInfo("Level", FieldInfo::Int32));
        AddSingleFieldIndex(structure, "Lvl_tag", "Level", 1);
        m_table = NewTable("walk");
        m_table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
        const int levels[] = {40, 20, 10, 30, 20};
        for (int i = 0; i < 5; ++i) {
            auto scope = m_table->Append({});
            m_table->SetInt32("Id", i + 1);
            m_table->SetInt32("Level", levels[i]);
            scope->Commit();
        }
        m_table->Go(4);
        m_table->DeleteRecord();
    }

    std::string Key(int level) { return GetSearchKeyText(MakeIntegerSearchKey(*m_table, level)); }

    // Record numbers the cursor visits.
    std::vector<uint32_t> Walk(Cursor& cursor) {
        std::vector<uint32_t> visited;
        while (cursor.Next()) {
            visited.push_back(m_table->RecNo());
            // The cap ends a cursor that never stops after eleven records, so the test fails
            // instead of hanging.
            if (visited.size() > 10) {
                break;
            }
        }
        return visited;
    }

    std::shared_ptr<CodeBaseTable> m_table;
};

TEST_F(CursorTest, WalksInBothDirectionsWithAndWithoutExactSeek) {
    struct Case {
        const char* what;
        std::string tag;
        int key;  // 0: none
        uint32_t flags;
        uint32_t position;
        std::vector<uint32_t> expected;
    };
    // Without Forward the walk goes backward. A key without ExactSeek lands on the first entry not
    // below it, so 25 finds record 1 (Level 40). With ExactSeek a missing key yields nothing, and
    // a found key walks on past the matching entries. A position starts after that record: forward
    // from 2 gives 5, 1. From deleted record 4 the walk resumes after Level 30, at record 1.
    const std::vector<Case> cases = {
        {"whole tag forward", "Lvl_tag", 0, Cursor::Forward, 0, {3, 2, 5, 1}},
        {"whole tag backward", "Lvl_tag", 0, 0, 0, {1, 5, 2, 3}},
        {"exact key forward", "Lvl_tag", 20, Cursor::Forward | Cursor::ExactSeek, 0, {2, 5, 1}},
        {"exact key backward", "Lvl_tag", 20, Cursor::ExactSeek, 0, {2, 3}},
        {"exact key missing", "Lvl_tag", 25, Cursor::Forward | Cursor::ExactSeek, 0, {}},
        {"key or the next greater", "Lvl_tag", 25, Cursor::Forward, 0, {1}},
        {"key past the end", "Lvl_tag", 50, Cursor::Forward, 0, {}},
        {"record order forward, deleted included", "", 0, Cursor::Forward | Cursor::RecordOrder, 0, {1, 2, 3, 4, 5}},
        {"record order backward", "", 0, Cursor::RecordOrder, 0, {5, 4, 3, 2, 1}},
        {"from a position in the tag", "Lvl_tag", 0, Cursor::Forward, 2, {5, 1}},
        {"from a position backward", "Lvl_tag", 0, 0, 5, {2, 3}},
        {"from a deleted record", "Lvl_tag", 0, Cursor::Forward, 4, {1}},
        {"from a record past the end", "Lvl_tag", 0, Cursor::Forward, 9, {}},
        {"bit 1 changes nothing", "Lvl_tag", 0, Cursor::Forward | 2, 0, {3, 2, 5, 1}},
    };
    for (const Case& c : cases) {
        Cursor cursor(m_table, c.tag, c.key == 0 ? std::string() : Key(c.key), c.flags, c.position);
        EXPECT_EQ(Walk(cursor), c.expected) << c.what;
        // Once exhausted, Next() keeps returning false.
        EXPECT_FALSE(cursor.Next()) << c.what;
    }
}

TEST_F(CursorTest, CursorsShareATableAndKeepTheirOwnPlace) {
    Cursor forward(m_table, "Lvl_tag", "", Cursor::Forward);
    Cursor backward(m_table, "", "", Cursor::RecordOrder);
    std::vector<uint32_t> a, b;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(forward.Next());
        a.push_back(m_table->RecNo());
        ASSERT_TRUE(backward.Next());
        b.push_back(m_table->RecNo());
        // Someone else moves the table in between.
        m_table->SelectTag("");
        m_table->Top();
    }
    // Despite those moves, the forward tag walk and the backward record-order walk each go on from
    // their own previous record.
    EXPECT_EQ(a, (std::vector<uint32_t>{3, 2, 5, 1}));
    EXPECT_EQ(b, (std::vector<uint32_t>{5, 4, 3, 2}));
}

TEST_F(CursorTest, SeekPositionAndTagChanges) {
    Cursor cursor(m_table, "Lvl_tag", "", Cursor::Forward);
    // Seeking 20 lands on record 2, the first Lvl_tag entry with that Level, which GetPosition
    // reports.
    EXPECT_EQ(cursor.Seek(Key(20)), CodeBaseSeekSucceeded);
    EXPECT_EQ(cursor.GetPosition(), 2u);
    // Switch to record order at the current record.
    cursor.SetTagName("");
    // Record order starts at record 2, so the walk continues with 3, 4, 5, deleted record 4
    // included.
    EXPECT_EQ(Walk(cursor), (std::vector<uint32_t>{3, 4, 5}));

    cursor.SetTagName("Lvl_tag");
    cursor.SetPosition(0);
    EXPECT_EQ(Walk(cursor), (std::vector<uint32_t>{3, 2, 5, 1}));
    // A failed seek leaves nothing to walk.
    EXPECT_EQ(cursor.Seek(Key(99)), CodeBaseSeekNotFound);
    EXPECT_FALSE(cursor.Next());
}

TEST_F(CursorTest, ATableThatIsGoneOrClosedIsNoLongerAvailable) {
    Cursor cursor(m_table, "Lvl_tag", "", Cursor::Forward);
    ASSERT_TRUE(cursor.Next());
    // Closing the table, and later dropping the fixture's reference, makes every call throw; the
    // message names the table "walk".
    m_table->CloseTable();
    try {
        cursor.Next();
        FAIL() << "a closed table";
    } catch (const ResourceNoLongerAvailableException& e) {
        EXPECT_EQ(e.Code(), 102);
        EXPECT_STREQ(e.what(), "Resource \"walk\" is no longer available");
    }
    m_table.reset();
    EXPECT_THROW(cursor.Next(), ResourceNoLongerAvailableException);
    EXPECT_THROW(cursor.Seek("x"), ResourceNoLongerAvailableException);
    EXPECT_THROW(cursor.SetTagName(""), ResourceNoLongerAvailableException);
    EXPECT_THROW(cursor.LockTable(), ResourceNoLongerAvailableException);
}

}  // namespace
