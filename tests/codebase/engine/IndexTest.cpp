/*
 * Tests ordered tags on a small table of four records: walking and seeking each tag in both
 * directions, stepping from a record's own key, filters that hide deleted records, a unique tag
 * that refuses duplicates, and tags that survive reopen and pack. It also covers the 10-character
 * stored tag names and the rebuilding of missing, damaged, stale or unclosed indexes. Each test
 * works in its own TempFolder, so no test sees another's files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/Table.h"

namespace xbase {
namespace {

using test::Counted;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

const std::vector<FieldDefinition> kIndexFields = {{"Id", 'I', 0}, {"Token", 'C', 12}, {"Stamp", 'I', 0}};

std::string IntKey(int32_t value) {
    uint8_t bytes[4];
    // Flipping the sign bit makes signed values order as big-endian bytes: -5 becomes 0x7FFFFFFB
    // and 10 becomes 0x8000000A, so -5 sorts first, which is how Id_tag keys are sought.
    StoreBe32(bytes, static_cast<uint32_t>(value) ^ 0x80000000u);
    return std::string(reinterpret_cast<char*>(bytes), 4);
}

// Appends and commits one record; fields are set by position, 0 for Id, 1 for Token and 2 for
// Stamp.
void Add(Table& table, int32_t id, const std::string& token, int32_t stamp) {
    table.BeginAppend();
    table.SetInteger(0, id);
    table.SetRaw(1, Counted(token, 12));
    table.SetInteger(2, stamp);
    table.Commit();
}

std::vector<uint32_t> Walk(Table& table, bool forward = true) {
    std::vector<uint32_t> recnos;
    // Starts at Top or Bottom of the selected tag and steps one entry until Skip returns false, so
    // a backward walk lists the tag's order reversed.
    for (bool ok = forward ? table.Top() : table.Bottom(); ok; ok = table.Skip(forward ? 1 : -1)) {
        recnos.push_back(table.RecNo());
    }
    return recnos;
}

// The fourth flag makes Id_tag refuse duplicate keys, as the duplicate test shows, and the fifth
// walks Stamp_desc in descending order. The filters leave deleted records out of Id_tag and
// Token_tag.
const std::vector<TagDefinition> kIndexTags = {
    {"Id_tag", "ASCEND(Id)", ".NOT. DELETED()", true, false},
    {"Token_tag", "SUBSTR(Token,3,10)+DESCEND(Stamp)", ".NOT. DELETED()", false, false},
    {"IdText", "STR(Id,10,0)", "", false, false},
    {"Stamp_desc", "ASCEND(Stamp)", "", false, true},
};

class IndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The appends become records 1 to 4; their stamps 5, 9, 2 and 7 give Stamp_desc the order
        // 2, 4, 1, 3.
        table = Table::Create(folder.Table("t"), kIndexFields, kIndexTags);
        Add(*table, 30, "beta", 5);   // 1
        Add(*table, 10, "alpha", 9);  // 2
        Add(*table, -5, "alpha", 2);  // 3
        Add(*table, 20, "gamma", 7);  // 4
    }

    TempFolder folder;
    std::unique_ptr<Table> table;
};

TEST_F(IndexTest, WalksEachTagInKeyOrderBothWays) {
    struct Case {
        const char* tag;
        std::vector<uint32_t> order;
    };
    // The empty tag name walks record order. IdText orders right-aligned texts, where "        -5"
    // comes before "        10" because '-' is below '1'.
    const Case cases[] = {
        {"", {1, 2, 3, 4}},
        {"Id_tag", {3, 2, 4, 1}},
        {"Token_tag", {2, 3, 1, 4}},  // alpha with the larger stamp first
        {"IdText", {3, 2, 4, 1}},
        {"Stamp_desc", {2, 4, 1, 3}},
    };
    for (const Case& c : cases) {
        table->SelectTag(c.tag);
        EXPECT_EQ(Walk(*table), c.order) << c.tag;
        std::vector<uint32_t> reversed(c.order.rbegin(), c.order.rend());
        EXPECT_EQ(Walk(*table, false), reversed) << c.tag;
    }
}

TEST_F(IndexTest, SeekWithFullAndPartialKeys) {
    struct Case {
        const char* tag;
        std::string key;
        SeekResult result;
        uint32_t recno;
    };
    // After means the seek stopped at the next entry in the tag's walk order, and RecNo is that
    // record; End leaves RecNo at 0. In Stamp_desc, 6 lies between 7 (record 4) and 5 (record 1),
    // so that seek lands on record 1. Seven blanks are a prefix of every IdText key, so they find
    // the first one, record 3.
    const Case cases[] = {
        {"Id_tag", IntKey(10), SeekResult::Found, 2},
        {"Id_tag", IntKey(11), SeekResult::After, 4},
        {"Id_tag", IntKey(31), SeekResult::End, 0},
        {"Id_tag", IntKey(-100), SeekResult::After, 3},
        {"Token_tag", "alp", SeekResult::Found, 2},
        {"Token_tag", "alphb", SeekResult::After, 1},
        {"Token_tag", "zzz", SeekResult::End, 0},
        {"IdText", "        20", SeekResult::Found, 4},
        {"IdText", "       ", SeekResult::Found, 3},
        {"Stamp_desc", IntKey(7), SeekResult::Found, 4},
        {"Stamp_desc", IntKey(6), SeekResult::After, 1},
        {"Stamp_desc", IntKey(1), SeekResult::End, 0},
    };
    for (const Case& c : cases) {
        table->SelectTag(c.tag);
        EXPECT_EQ(table->Seek(c.key), c.result) << c.tag << " " << c.key;
        EXPECT_EQ(table->RecNo(), c.recno) << c.tag << " " << c.key;
    }
}

TEST_F(IndexTest, GoThenSkipMovesRelativeToTheRecordsEntry) {
    table->SelectTag("Id_tag");
    ASSERT_TRUE(table->Go(4));  // Id 20, between 10 (rec 2) and 30 (rec 1)
    ASSERT_TRUE(table->Skip(1));
    EXPECT_EQ(table->RecNo(), 1u);
    ASSERT_TRUE(table->Go(4));
    ASSERT_TRUE(table->Skip(-1));
    EXPECT_EQ(table->RecNo(), 2u);
    // A record the filter leaves out steps to its neighbours by key.
    ASSERT_TRUE(table->Go(4));
    ASSERT_TRUE(table->Delete());
    ASSERT_TRUE(table->Skip(1));
    EXPECT_EQ(table->RecNo(), 1u);
    ASSERT_TRUE(table->Go(4));
    ASSERT_TRUE(table->Skip(-1));
    EXPECT_EQ(table->RecNo(), 2u);
}

TEST_F(IndexTest, DeleteAndRecallFollowTheFilter) {
    table->SelectTag("Id_tag");
    ASSERT_TRUE(table->Go(2));
    EXPECT_TRUE(table->Delete());
    // Delete returns true only when it sets the flag, so a second call on the same record returns
    // false.
    EXPECT_FALSE(table->Delete());
    EXPECT_TRUE(table->IsDeleted());
    // Record 2 (Id 10) is gone from the walk of the filtered tag.
    EXPECT_EQ(Walk(*table), (std::vector<uint32_t>{3, 4, 1}));
    table->SelectTag("IdText");  // no filter: deleted records stay
    EXPECT_EQ(Walk(*table), (std::vector<uint32_t>{3, 2, 4, 1}));
    ASSERT_TRUE(table->Go(2));
    // Recall returns true only when it clears the flag; after it, record 2 is back in Id_tag.
    EXPECT_TRUE(table->Recall());
    EXPECT_FALSE(table->Recall());
    table->SelectTag("Id_tag");
    EXPECT_EQ(Walk(*table), (std::vector<uint32_t>{3, 2, 4, 1}));
}

TEST_F(IndexTest, DuplicateInUniqueTagIsRefusedAndNothingChanges) {
    const uint32_t count = table->RecordCount();
    // A new record with Id 10, which record 2 already holds, must fail on Commit.
    table->BeginAppend();
    table->SetInteger(0, 10);
    try {
        table->Commit();
        FAIL() << "committed";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.Code(), -340);
    }
    // Discard drops the pending append, so RecordCount is back to what it was.
    table->Discard();
    EXPECT_EQ(table->RecordCount(), count);

    ASSERT_TRUE(table->Go(1));
    // Changing record 1's Id to 20, which record 4 holds, is refused the same way; after Discard,
    // record 1 still reads 30.
    table->SetInteger(0, 20);
    EXPECT_THROW(table->Commit(), EngineError);
    table->Discard();
    ASSERT_TRUE(table->Go(1));
    EXPECT_EQ(table->GetInteger(0), 30);

    // A deleted record is outside the unique tag: its key may be reused,
    // and recalling it then is refused.
    ASSERT_TRUE(table->Go(2));
    ASSERT_TRUE(table->Delete());
    // Id 10 is free once record 2 has left the filtered tag, so the new fifth record commits.
    Add(*table, 10, "again", 1);
    ASSERT_TRUE(table->Go(2));
    EXPECT_THROW(table->Recall(), EngineError);
    ASSERT_TRUE(table->Go(2));
    EXPECT_TRUE(table->IsDeleted());
}

TEST_F(IndexTest, TagsSurviveReopenAndPack) {
    // Record 3 (Id -5) is deleted and the table reopened; an empty Repairs shows the index was
    // taken as current.
    ASSERT_TRUE(table->Go(3));
    ASSERT_TRUE(table->Delete());
    table->Close();
    table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
    EXPECT_EQ(table->Repairs(), "");
    table->SelectTag("Id_tag");
    EXPECT_EQ(Walk(*table), (std::vector<uint32_t>{2, 4, 1}));
    // Pack removes record 3 and renumbers: old record 4 becomes 3, so Id_tag walks Ids 10, 20 and
    // 30 as records 2, 3 and 1.
    table->Pack();
    EXPECT_EQ(table->RecordCount(), 3u);
    EXPECT_EQ(Walk(*table), (std::vector<uint32_t>{2, 3, 1}));
    table->Close();
    table = Table::Open(folder.Table("t"), OpenMode::ReadOnly);
    EXPECT_EQ(table->Repairs(), "");
    // Tag names are found regardless of case. After the pack, Token_tag walks alpha (record 2),
    // beta (1) and gamma (3).
    table->SelectTag("TOKEN_TAG");
    EXPECT_EQ(Walk(*table), (std::vector<uint32_t>{2, 1, 3}));
    const std::vector<uint8_t> data = ReadBytes(folder.File("t.d"));
    // The 16-bit values at offsets 8 and 10 are read as header length and record length, so Pack
    // must have cut the data file to exactly three records.
    EXPECT_EQ(data.size(), LoadLe16(data.data() + 8) + 3u * LoadLe16(data.data() + 10));
}

TEST(TagNameTest, LongNamesShareTheirFirstTenCharactersByOneRule) {
    TempFolder folder;
    const TableFiles files = folder.Table("t");
    {
        auto table = Table::Create(files, {{"Email", 'C', 20}, {"Hash", 'C', 20}}, {});
        table->CreateTag({"EmailAddressHash_tag", "Hash", "", false, false});
        table->CreateTag({"EmailAddress_tag", "Email", "", false, false});
        table->CreateTag({"EmailAddressX", "UPPER(Email)", "", false, false});
        // Stored names are the first ten characters in upper case; the second and third names that
        // share them get their last character replaced by 2 and 3, in order of creation.
        EXPECT_EQ(table->StoredTagName("EmailAddressHash_tag"), "EMAILADDRE");
        EXPECT_EQ(table->StoredTagName("EmailAddress_tag"), "EMAILADDR2");
        EXPECT_EQ(table->StoredTagName("EmailAddressX"), "EMAILADDR3");
        // A name that differs from an existing one only in case is refused.
        EXPECT_THROW(table->CreateTag({"emailaddresshash_TAG", "Hash", "", false, false}), EngineError);
    }
    // The stored names are read back from the files after the table closed at the end of the scope
    // above.
    auto table = Table::Open(files, OpenMode::ReadOnly);
    EXPECT_EQ(table->StoredTagName("EmailAddress_tag"), "EMAILADDR2");
    EXPECT_EQ(table->StoredTagName("EMAILADDRESSHASH_TAG"), "EMAILADDRE");
    // A name not given in full still finds the tag by its first 10 characters.
    EXPECT_EQ(table->StoredTagName("EmailAddreWhatever"), "EMAILADDRE");
}

TEST(IndexRecoveryTest, MissingDamagedStaleAndUnclosedIndexesAreRebuilt) {
    struct Case {
        const char* what;
        std::function<void(TempFolder&)> damage;
        bool tagsKept;
    };
    // The missing and directory-garbage cases lose the tags altogether (tagsKept false); the other
    // cases keep the tags and must still walk all records in order.
    const Case cases[] = {
        {"missing", [](TempFolder& f) { std::filesystem::remove(f.File("t.x")); }, false},
        {"truncated",
         [](TempFolder& f) {
             auto bytes = ReadBytes(f.File("t.x"));
             bytes.resize(bytes.size() - 700);
             WriteBytes(f.File("t.x"), bytes);
         },
         true},
        {"leaf flipped",
         [](TempFolder& f) {
             auto bytes = ReadBytes(f.File("t.x"));
             // Flips every 97th byte from offset 3000 on.
             for (size_t i = 3000; i < bytes.size(); i += 97) {
                 bytes[i] ^= 0x5A;
             }
             WriteBytes(f.File("t.x"), bytes);
         },
         true},
        {"directory garbage",
         [](TempFolder& f) {
             auto bytes = ReadBytes(f.File("t.x"));
             // The first 1536 bytes, three 512-byte pages, are overwritten with a pattern.
             for (size_t i = 0; i < 1536; ++i) {
                 bytes[i] = static_cast<uint8_t>(i * 7);
             }
             WriteBytes(f.File("t.x"), bytes);
         },
         false},
        {"data changed behind its back",
         [](TempFolder& f) {
             auto bytes = ReadBytes(f.File("t.d"));
             const size_t first = LoadLe16(bytes.data() + 8);
             // The Id starts one byte into the record; the index still holds the old Id, so it
             // disagrees with the data.
             StoreLe32(bytes.data() + first + 1, 5000);  // record 1: Id 5000
             WriteBytes(f.File("t.d"), bytes);
         },
         true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        {
            auto table = Table::Create(folder.Table("t"), {{"Id", 'I', 0}, {"Name", 'C', 30}},
                                       {{"Id_tag", "ASCEND(Id)", ".NOT. DELETED()", true, false},
                                        {"Name_tag", "UPPER(Name)", "", false, false}});
            for (int i = 0; i < 300; ++i) {
                table->BeginAppend();
                // (i * 37) % 1000 gives 300 distinct Ids, since 37 and 1000 share no factor, so
                // the unique Id_tag accepts every one.
                table->SetInteger(0, (i * 37) % 1000);
                table->SetRaw(1, "name " + std::to_string(i));
                table->Commit();
            }
        }
        c.damage(folder);
        // The read-only open comes first, before any writable open has touched the damaged files.
        for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
            auto table = Table::Open(folder.Table("t"), mode);
            EXPECT_EQ(table->HasTag("Id_tag"), c.tagsKept) << c.what;
            if (!c.tagsKept) {
                EXPECT_NE(table->Repairs(), "") << c.what;
                continue;
            }
            table->SelectTag("Id_tag");
            std::vector<int64_t> ids;
            for (bool ok = table->Top(); ok; ok = table->Skip()) {
                ids.push_back(table->GetInteger(0));
            }
            // All 300 entries come back sorted by Id, whatever the damage was.
            ASSERT_EQ(ids.size(), 300u) << c.what;
            EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << c.what;
            // Found on open, or (a record changed in place, same count and
            // header) by the walk that met the record.
            EXPECT_NE(table->Repairs(), "") << c.what;
        }
        if (c.tagsKept) {
            auto table = Table::Open(folder.Table("t"), OpenMode::ReadOnly);
            EXPECT_EQ(table->Repairs(), "") << c.what << ": the writable open saved the rebuilt index";
        }
    }
}

// Operators copy tables without their times: the index stays current as
// long as the data file's content (record count, header) is what it was
// built from; content added behind its back makes it stale, whatever the
// time says, and the first writable open rebuilds it for good.
TEST(IndexRecoveryTest, StalenessComesFromTheContentNotTheTimeStamp) {
    TempFolder folder;
    {
        auto table = Table::Create(folder.Table("t"), {{"Id", 'I', 0}, {"Name", 'C', 30}},
                                   {{"Id_tag", "ASCEND(Id)", "", true, false}, {"Name_tag", "Name", "", false, false}});
        for (int i = 0; i < 300; ++i) {
            table->BeginAppend();
            table->SetInteger(0, (i * 37) % 1000);
            table->SetRaw(1, "name " + std::to_string(i));
            table->Commit();
        }
    }
    const auto walkIds = [](Table& table) {
        table.SelectTag("Id_tag");
        std::vector<int64_t> ids;
        // Stops after 401 entries, so a tag that loops cannot hang the test.
        for (bool ok = table.Top(); ok && ids.size() <= 400; ok = table.Skip()) {
            ids.push_back(table.GetInteger(0));
        }
        return ids;
    };
    const std::filesystem::path data = folder.File("t.d");
    const auto stamp = std::filesystem::last_write_time(data);
    // The data file's time is set 400 days back; the opens below must still find the index
    // current.
    std::filesystem::last_write_time(data, stamp - std::chrono::hours(24 * 400));
    // Two read-only opens and then a writable one all report no repair.
    for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadOnly, OpenMode::ReadWrite}) {
        auto table = Table::Open(folder.Table("t"), mode);
        EXPECT_EQ(table->Repairs(), "") << "a copy with other times";
        const std::vector<int64_t> ids = walkIds(*table);
        EXPECT_EQ(ids.size(), 300u);
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        EXPECT_EQ(table->Repairs(), "");
    }

    // Another program appends a record and keeps the old time.
    std::vector<uint8_t> bytes = ReadBytes(data);
    const auto written = std::filesystem::last_write_time(data);
    // A blank-filled 35-byte record (one leading byte, a 4-byte Id and the 30-byte Name) with Id
    // 5000; the 32-bit count at offset 4 is raised by one.
    std::vector<uint8_t> record(1 + 4 + 30, ' ');
    StoreLe32(record.data() + 1, 5000);
    StoreLe32(bytes.data() + 4, LoadLe32(bytes.data() + 4) + 1);
    bytes.insert(bytes.end(), record.begin(), record.end());
    WriteBytes(data, bytes);
    // The old time is put back, so only the content shows the change.
    std::filesystem::last_write_time(data, written);
    {
        auto table = Table::Open(folder.Table("t"), OpenMode::ReadOnly);
        EXPECT_NE(table->Repairs().find("older than the data file"), std::string::npos) << table->Repairs();
        // Even a read-only open walks 301 Ids, with 5000 the largest and so the last.
        const std::vector<int64_t> ids = walkIds(*table);
        ASSERT_EQ(ids.size(), 301u);
        EXPECT_EQ(ids.back(), 5000);
    }
    {
        auto table = Table::Open(folder.Table("t"), OpenMode::ReadWrite);
        // The writable open reports the same repair and saves the rebuilt index, as the last open
        // checks.
        EXPECT_NE(table->Repairs().find("older than the data file"), std::string::npos) << table->Repairs();
    }
    auto table = Table::Open(folder.Table("t"), OpenMode::ReadOnly);
    EXPECT_EQ(table->Repairs(), "") << "the writable open saved the rebuilt index";
    EXPECT_EQ(walkIds(*table).size(), 301u);
}

TEST(IndexRecoveryTest, IndexCopiedWhileOpenForWritingIsRebuilt) {
    TempFolder folder;
    auto table = Table::Create(folder.Table("t"), {{"Id", 'I', 0}}, {{"Id_tag", "ASCEND(Id)", "", false, false}});
    for (int i = 0; i < 10; ++i) {
        table->BeginAppend();
        // Ids run from 10 down to 1, so record 10 holds the smallest Id.
        table->SetInteger(0, 10 - i);
        table->Commit();
    }
    // The files are copied while the writer still has them open.
    table->Flush();
    // What a crash leaves: the files as they are while the writer is open.
    TempFolder crashed;
    for (const char* name : {"t.d", "t.x"}) {
        std::filesystem::copy_file(folder.File(name), crashed.File(name));
    }
    auto reopened = Table::Open(crashed.Table("t"), OpenMode::ReadWrite);
    // Repairs names the cause, and the rebuilt tag still starts at Id 1 in record 10.
    EXPECT_NE(reopened->Repairs().find("open for writing"), std::string::npos) << reopened->Repairs();
    reopened->SelectTag("Id_tag");
    ASSERT_TRUE(reopened->Top());
    EXPECT_EQ(reopened->GetInteger(0), 1);
    EXPECT_EQ(reopened->RecNo(), 10u);
}

}  // namespace
}  // namespace xbase
