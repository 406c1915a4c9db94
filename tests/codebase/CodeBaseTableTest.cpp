/*
 * Tests CodeBaseTable and its helpers. The table opens or creates its data, memo and index files
 * from a structure. It reads and writes typed fields by position or case-insensitive name, selects
 * tags, seeks, and uses edit scopes that commit or drop a change. The tests also cover next-id
 * lookup, handling of damaged files, the index mode chosen from existing tags, mutex checks and
 * environment teardown. The fixture base supplies the temporary folder, NewTable, the environment
 * and a held lock on its mutex. The free functions at the end turn engine errors into
 * CodeBaseException types.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "codebase/CodeBaseExceptions.h"
#include "codebase/SearchKey.h"
#include "codebase/engine/EngineError.h"
#include "tests/support/AssertionRecorder.h"

namespace {

using codebase_test::AppendPerson;
using codebase_test::PeopleStructure;

class CodeBaseTableTest : public codebase_test::TableFixtureBase, public ::testing::Test {
protected:
    std::shared_ptr<CodeBaseTable> OpenPeople(CodeBaseOpenMode mode = CodeBaseOpenMode::ReadWrite) {
        auto table = NewTable("people");
        table->OpenTable(PeopleStructure(), mode);
        return table;
    }
};

// Runs call and returns a copy of the CodeBaseException it throws. If nothing is thrown, it
// records a non-fatal failure and returns a placeholder with code 0, so the caller's own checks
// still run and fail.
template <typename Call>
CodeBaseException CodeBaseFailureOf(Call&& call) {
    try {
        call();
    } catch (const CodeBaseException& e) {
        return e;
    }
    ADD_FAILURE() << "no CodeBaseException";
    return CodeBaseException("", 0);
}

TEST_F(CodeBaseTableTest, CreatesMissingFilesFromTheStructureAndReadsThemBack) {
    auto table = OpenPeople();
    EXPECT_TRUE(table->IsOpen());
    EXPECT_EQ(table->GetIndexMode(), IndexMode::Binary);
    EXPECT_EQ(table->GetComponentFiles(),
              (std::vector<std::string>{m_folder.File("people.d"), m_folder.File("people.e"), m_folder.File("people.x")}));
    EXPECT_EQ(table->GetRecordCount(), 0u);
    // In this Binary mode the engine's tag names differ from the Id_tag and Nam_tag names that are
    // later passed to SelectTag.
    EXPECT_TRUE(table->GetEngineTable()->HasTag("Id_ta#"));
    EXPECT_TRUE(table->GetEngineTable()->HasTag("Nam_ta#"));
    EXPECT_EQ(ComputeTableFingerprint(*table->ReadStructure()), ComputeTableFingerprint(PeopleStructure()));
    EXPECT_EQ(table->GetFieldByPosition(1), FieldInfo("NAME", FieldInfo::Character, 22, 1));
    EXPECT_EQ(table->GetFieldByPosition(2), FieldInfo("BIG", FieldInfo::Numeric, 8, 2));
    AppendPerson(*table, 1, "Ann");
    // A second open of an open table does nothing.
    table->OpenTable(CodeBaseOpenMode::ReadOnly);
    EXPECT_EQ(table->GetEngineTable()->Mode(), xbase::OpenMode::ReadWrite);
    table->CloseTable();
    EXPECT_FALSE(table->IsOpen());

    // A new object opened without a structure reads the files back, including the record committed
    // before CloseTable.
    auto again = NewTable("people");
    again->OpenTable(CodeBaseOpenMode::ReadOnly);
    EXPECT_EQ(again->GetRecordCount(), 1u);
    ASSERT_TRUE(again->Top());
    EXPECT_EQ(again->GetString("name"), "Ann");
}

// All three opens fail on absent files with -30 and the .d path in the message. A structure
// creates nothing in ReadOnly mode, and without a structure neither mode creates files.
TEST_F(CodeBaseTableTest, MissingFilesAreAnErrorUnlessTheyMayBeCreated) {
    const std::vector<std::function<void(CodeBaseTable&)>> opens = {
        [](CodeBaseTable& t) { t.OpenTable(PeopleStructure(), CodeBaseOpenMode::ReadOnly); },
        [](CodeBaseTable& t) { t.OpenTable(CodeBaseOpenMode::ReadWrite); },
        [](CodeBaseTable& t) { t.OpenTable(CodeBaseOpenMode::ReadOnly); },
    };
    for (const auto& open : opens) {
        auto table = NewTable("absent");
        const CodeBaseException e = CodeBaseFailureOf([&] { open(*table); });
        EXPECT_EQ(e.Code(), -30);
        EXPECT_NE(std::string(e.what()).find(" for table " + m_folder.File("absent.d")), std::string::npos) << e.what();
        EXPECT_FALSE(table->IsOpen());
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("absent.d")));
    EXPECT_THROW(NewTable("../elsewhere"), Exception);
    EXPECT_THROW(NewTable(""), Exception);
}

TEST_F(CodeBaseTableTest, FieldsByPositionAndByName) {
    auto table = OpenPeople();
    {
        auto scope = table->Append({});
        table->SetInt32("ID", 7);
        table->SetString("name", "");
        table->SetInt64("Big", int64_t{1} << 40);
        table->SetDouble("Ratio", -2.75);
        table->SetMemoValue("Notes", std::string(5000, 'n'));
        table->SetInt32("Level", -123);
        scope->Commit();
    }
    // Positions follow PeopleStructure: 0 Id, 1 Name, 2 Big, 3 Ratio, 4 Notes. Names match in any
    // case.
    EXPECT_EQ(table->GetInt32(0), 7);
    EXPECT_EQ(table->GetString(1), "");
    // Name is a counted string: a two-byte length, then space padding, so "" comes back as two
    // zero bytes and 20 spaces.
    EXPECT_EQ(table->GetRawText(1), std::string("\0\0", 2) + std::string(20, ' '));
    EXPECT_EQ(table->GetInt64("big"), int64_t{1} << 40);
    // Big holds 8 binary bytes; 1 << 40 sets only bit 0 of byte 5 in little-endian order.
    EXPECT_EQ(table->GetRawText("Big"), std::string("\0\0\0\0\0\1\0\0", 8));
    EXPECT_DOUBLE_EQ(table->GetDouble("Ratio"), -2.75);
    // -2.75 truncates toward zero to -2, and GetDoubleAsInt64 also accepts the integer field Big.
    EXPECT_EQ(table->GetDoubleAsInt64(3), -2);
    EXPECT_EQ(table->GetInt64(3), -2);
    EXPECT_EQ(table->GetDoubleAsInt64(2), int64_t{1} << 40);
    EXPECT_EQ(table->GetMemoValue(4), std::string(5000, 'n'));
    EXPECT_EQ(table->GetInt32("Level"), -123);
    EXPECT_EQ(table->GetInt("Id"), 7);

    auto scope = table->Modify({});
    const std::string fits(20, 'x');
    table->SetText(1, fits);
    EXPECT_EQ(table->GetText(1), fits);
    // Twenty characters fill Name after its length bytes. The twenty-first fails with -1 and a
    // message naming the field and the .d file.
    const CodeBaseException tooLong = CodeBaseFailureOf([&] { table->SetString("Name", fits + "y"); });
    EXPECT_EQ(tooLong.Code(), -1);
    EXPECT_EQ(std::string(tooLong.what()), "Failed to update field NAME (-1) " + m_folder.File("people.d"));
    const std::string raw(22, 'r');
    // SetBytes and SetRawBytes write the whole 22-byte field, length included, and 23 bytes are
    // refused. "\0\3abc" stores length 3, so GetString gives "abc" and the other 17 bytes become
    // spaces.
    table->SetBytes("Name", raw.data(), raw.size());
    EXPECT_EQ(table->GetRawText(1), raw);
    EXPECT_EQ(CodeBaseFailureOf([&] { table->SetRawBytes(1, "123456789012345678901234", 23); }).Code(), -1);
    table->SetRawBytes(1, "\0\3abc", 5);
    EXPECT_EQ(table->GetString(1), "abc");
    EXPECT_EQ(table->GetRawText(1), std::string("\0\3abc", 5) + std::string(17, ' '));

    // A stored length beyond the width is cut to the width - 2.
    table->SetRawBytes(1, "\xFF\xFFwhatever", 10);
    // 20 bytes come back: the 8 letters and 12 padding spaces.
    EXPECT_EQ(table->GetString(1), std::string("whatever") + std::string(12, ' '));

    // 2^32 + 5 seconds written to the Int32 Id reads back as 5, while Big keeps 2^33 and the
    // double Ratio keeps the full value.
    table->SetUnixTime("Id", UnixTime::FromSeconds((int64_t{1} << 32) + 5));
    EXPECT_EQ(table->GetInt32(0), 5);
    table->SetUnixTime("Big", UnixTime::FromSeconds(int64_t{1} << 33));
    EXPECT_EQ(table->GetUnixTime(2).Seconds(), int64_t{1} << 33);
    table->SetUnixTime("Ratio", UnixTime::FromSeconds(1700000000));
    EXPECT_EQ(table->GetUnixTime("ratio").Seconds(), 1700000000);
    table->SetInt64("Big", -5);
    EXPECT_EQ(table->GetInt64(2), -5);
    table->SetMemoValue(4, "");
    EXPECT_EQ(table->GetMemoValue("Notes"), "");
    scope->Commit();

    // An unknown name and an out-of-range position both give -300.
    EXPECT_EQ(CodeBaseFailureOf([&] { table->GetInt32("Nope"); }).Code(), -300);
    EXPECT_EQ(CodeBaseFailureOf([&] { table->GetInt32(99); }).Code(), -300);
}

// Unlike SetString(""), which stores length 0, a field never written reads as 20 spaces.
TEST_F(CodeBaseTableTest, ANeverWrittenCountedStringReadsAsBlanks) {
    auto table = OpenPeople();
    auto scope = table->Append({});
    table->SetInt32("Id", 1);
    scope->Commit();
    EXPECT_EQ(table->GetString("Name"), std::string(20, ' '));
}

TEST_F(CodeBaseTableTest, CopiesFieldsAndMemosFromAnotherTable) {
    auto source = OpenPeople();
    {
        auto scope = source->Append({});
        source->SetInt32("Id", 4);
        source->SetString("Name", "Dora");
        source->SetInt64("Big", 99);
        source->SetMemoValue("Notes", "memo of Dora");
        scope->Commit();
    }
    auto target = NewTable("copy");
    target->OpenTable(PeopleStructure(), CodeBaseOpenMode::ReadWrite);
    {
        // AppendRecord opens the target's new record; plain fields are copied by name, and the
        // memo needs CopyMemoField.
        auto scope = target->AppendRecord();
        for (const char* name : {"Id", "Name", "Big"}) {
            target->CopyField(*source, name);
        }
        target->CopyMemoField(*source, "notes");
        scope->Commit();
    }
    EXPECT_EQ(target->GetInt32("Id"), 4);
    EXPECT_EQ(target->GetString("Name"), "Dora");
    EXPECT_EQ(target->GetInt64("Big"), 99);
    EXPECT_EQ(target->GetMemoValue("Notes"), "memo of Dora");
}

TEST_F(CodeBaseTableTest, SeeksWithPartialAndOverLongKeys) {
    auto table = OpenPeople();
    for (const auto& [id, name] : std::vector<std::pair<int, std::string>>{{10, "Carl"}, {20, "Anna"}, {30, "Bert"}}) {
        AppendPerson(*table, id, name);
    }
    table->SelectTag("Id_tag");
    // 25 is absent, so Seek reports PartiallySucceeded on the next greater Id, 30, while SeekExact
    // refuses it. 31 lies past the last key, so nothing is current (RecNo 0).
    EXPECT_EQ(table->Seek(MakeIntegerSearchKey(*table, 20)), CodeBaseSeekSucceeded);
    EXPECT_EQ(table->GetString("Name"), "Anna");
    EXPECT_EQ(table->Seek(MakeIntegerSearchKey(*table, 25)), CodeBaseSeekPartiallySucceeded);
    EXPECT_EQ(table->GetInt32("Id"), 30);
    EXPECT_FALSE(table->SeekExact(MakeIntegerSearchKey(*table, 25)));
    EXPECT_EQ(table->Seek(MakeIntegerSearchKey(*table, 31)), CodeBaseSeekNotFound);
    EXPECT_EQ(table->RecNo(), 0u);

    table->SelectTag("Nam_tag");
    // A shorter text key matches as a prefix and finds Id 30. The full key is padded to the tag's
    // 20 characters.
    EXPECT_TRUE(table->SeekExact("Be"));
    EXPECT_EQ(table->GetInt32("Id"), 30);
    SearchKey key = MakeSearchKey(*table);
    AppendTextToSearchKey(key, "Bert", 20);
    EXPECT_TRUE(table->SeekExact(key));
    // One byte more than the tag's keys: nothing can match.
    AppendTextToSearchKey(key, "", 1);
    EXPECT_EQ(table->Seek(key), CodeBaseSeekNotFound);
    EXPECT_EQ(table->RecNo(), 0u);
    EXPECT_EQ(table->Seek(kNotFoundSearchKey), CodeBaseSeekNotFound);

    // With record order selected, Seek fails with -400; an unknown tag gives -310.
    table->SelectTag("");
    EXPECT_EQ(CodeBaseFailureOf([&] { table->Seek("x"); }).Code(), -400);
    EXPECT_EQ(CodeBaseFailureOf([&] { table->SelectTag("Missing_tag"); }).Code(), -310);
}

TEST_F(CodeBaseTableTest, NextIdIsAboveTheLargestIdOfAnyRecord) {
    auto table = OpenPeople();
    // The answer is one above the largest Id, by position or by name in any case. Ids 5, 9, 3 give
    // 10; adding 20 gives 21; changing record 1 to 40 gives 41.
    EXPECT_EQ(table->GetNextId(0), 1);
    AppendPerson(*table, 5, "a");
    AppendPerson(*table, 9, "b");
    AppendPerson(*table, 3, "c");
    // The last record holds 3, yet 4 to 9 may be taken.
    EXPECT_EQ(table->GetNextId(0), 10);
    // Asking does not move the current record.
    EXPECT_EQ(table->RecNo(), 3u);
    AppendPerson(*table, 20, "d", true);
    EXPECT_EQ(table->GetNextId("Id"), 21);
    table->Go(1);
    {
        auto scope = table->Modify({});
        table->SetInt32("Id", 40);
        scope->Commit();
    }
    EXPECT_EQ(table->GetNextId("id"), 41);
    // Record order stays selected.
    ASSERT_TRUE(table->Top());
    EXPECT_TRUE(table->Skip());
    EXPECT_EQ(table->RecNo(), 2u);

    // A fresh object of the same table agrees.
    table->CloseTable();
    // A new object computes the same value from the files.
    auto again = OpenPeople();
    EXPECT_EQ(again->GetNextId(0), 41);
}

// Asked during an uncommitted append, GetNextId sees the committed 4 and answers 5; after the
// commit it answers 6.
TEST_F(CodeBaseTableTest, NextIdCanBeAskedWhileAppending) {
    auto table = OpenPeople();
    AppendPerson(*table, 4, "a");
    auto scope = table->Append({});
    table->SetInt32("Id", table->GetNextId("Id"));
    table->SetString("Name", "b");
    scope->Commit();
    EXPECT_EQ(table->GetInt32("Id"), 5);
    EXPECT_EQ(table->GetNextId(0), 6);
}

TEST_F(CodeBaseTableTest, AWritableOpenRepairsADataFileCutOffMidRecord) {
    {
        auto table = OpenPeople();
        AppendPerson(*table, 1, "Ann");
        AppendPerson(*table, 2, "Bob");
    }
    const std::string data = m_folder.File("people.d");
    const auto whole = std::filesystem::file_size(data);
    // Half a record that was never committed.
    std::filesystem::resize_file(data, whole + 10);
    // The writable open counts only the two whole records, and the Id tag still finds record 2.
    auto table = OpenPeople();
    EXPECT_EQ(table->GetRecordCount(), 2u);
    table->SelectTag("Id_tag");
    EXPECT_TRUE(table->SeekExact(MakeIntegerSearchKey(*table, 2)));
    AppendPerson(*table, 3, "Cy");
    table->CloseTable();
    // Deletion mark, Id 4, Name 22, Big 8, Ratio 8, Notes 4, Level 5.
    const uintmax_t recordLength = 1 + 4 + 22 + 8 + 8 + 4 + 5;
    // The sum is 52, so the file grew by exactly one record. The 10 stray bytes were cut before
    // the append; otherwise the size would be whole + 62.
    EXPECT_EQ(std::filesystem::file_size(data), whole + recordLength);
}

TEST_F(CodeBaseTableTest, Int32ReadsRefuseValuesBeyond32BitsAndDoublesKeepNumericDecimals) {
    static const FieldInfo kFields[] = {FieldInfo("Wide", FieldInfo::Numeric, 12), FieldInfo("Ratio", FieldInfo::Double),
                                        FieldInfo("Level", FieldInfo::Numeric, 7)};
    // The count 3 matches kFields: a 12-character Wide, a double Ratio and a 7-character Level.
    static const StaticTableStructure structure(kFields, 3);
    auto table = NewTable("numbers");
    table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
    auto scope = table->Append({});
    struct Int32Case {
        const char* wide;
        double ratio;
        bool fits;
        int32_t value;
    };
    // In range, both the text and the double convert, and -2147483648.9 truncates to -2147483648.
    // 2147483648, -2147483649 and 4294967301 fail with -1 instead of wrapping.
    const Int32Case int32Cases[] = {
        {"  2147483647", 2147483647.0, true, 2147483647},
        {" -2147483648", -2147483648.9, true, -2147483648},
        {"  2147483648", 2147483648.0, false, 0},
        {" -2147483649", -2147483649.0, false, 0},
        {"  4294967301", 4294967301.0, false, 0},
    };
    for (const Int32Case& c : int32Cases) {
        table->SetBytes("Wide", c.wide, 12);
        table->SetDouble("Ratio", c.ratio);
        for (const char* field : {"Wide", "Ratio"}) {
            if (c.fits) {
                EXPECT_EQ(table->GetInt32(field), c.value) << field << " " << c.wide;
                continue;
            }
            const CodeBaseException e = CodeBaseFailureOf([&] { table->GetInt32(field); });
            EXPECT_EQ(e.Code(), -1) << field << " " << c.wide;
            EXPECT_NE(std::string(e.what()).find("outside the 32-bit integer range"), std::string::npos) << e.what();
        }
    }
    struct DoubleCase {
        const char* level;
        double value;
    };
    // Level text may have a sign or a leading or trailing point, and all blanks read as 0.
    const DoubleCase doubleCases[] = {{"  -2.75", -2.75}, {"   12.5", 12.5}, {"     .5", 0.5},
                                      {"    42.", 42.0},  {"       ", 0.0},  {"    -17", -17.0}};
    for (const DoubleCase& c : doubleCases) {
        table->SetBytes("Level", c.level, 7);
        EXPECT_DOUBLE_EQ(table->GetDouble("Level"), c.value) << c.level;
    }
    // Two points, an inner space, a lone minus sign or an exponent each give -200.
    for (const char* damaged : {"  1.2.3", "   1 2 ", "     - ", "   1e5 "}) {
        table->SetBytes("Level", damaged, 7);
        EXPECT_EQ(CodeBaseFailureOf([&] { table->GetDouble("Level"); }).Code(), -200) << damaged;
    }
}

// Cutting 100 bytes off the memo file breaks the 300-character memo. The writable open still
// succeeds, and only reading the memo fails with MemoCorrupt and the .e path.
TEST_F(CodeBaseTableTest, AMemoLostWithTheEndOfItsFileIsAnErrorAfterAWritableOpen) {
    {
        auto table = OpenPeople();
        AppendPerson(*table, 1, "Ann");
        auto scope = table->Modify({});
        table->SetMemoValue("Notes", std::string(300, 'n'));
        scope->Commit();
    }
    const std::string memo = m_folder.File("people.e");
    std::filesystem::resize_file(memo, std::filesystem::file_size(memo) - 100);
    auto table = OpenPeople();
    table->SelectTag("");
    ASSERT_TRUE(table->Top());
    const CodeBaseException e = CodeBaseFailureOf([&] { table->GetMemoValue("Notes"); });
    EXPECT_EQ(e.Code(), static_cast<int32_t>(xbase::ErrorCode::MemoCorrupt));
    EXPECT_NE(std::string(e.what()).find("people.e"), std::string::npos) << e.what();
}

TEST_F(CodeBaseTableTest, DeleteAllRemovesEveryRecordOfAKey) {
    auto table = OpenPeople();
    AppendPerson(*table, 1, "same");
    AppendPerson(*table, 2, "other");
    AppendPerson(*table, 3, "same");
    table->SelectTag("Nam_tag");
    // The key is the Name text padded to 20, so records 1 and 3 are marked deleted and record 2
    // stays.
    SearchKey key = MakeSearchKey(*table);
    AppendTextToSearchKey(key, "same", 20);
    table->DeleteAll(key);
    std::vector<bool> deleted;
    table->SelectTag("");
    for (bool more = table->Top(); more; more = table->Skip()) {
        deleted.push_back(table->IsDeleted());
    }
    EXPECT_EQ(deleted, (std::vector<bool>{true, false, true}));
    table->SelectTag("Nam_tag");
    table->DeleteAll(key);  // nothing left: no error
    try {
        // An empty key is refused with a message pointing to ClearAll.
        table->DeleteAll("");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "DeleteAll called with empty search key. Did you mean to call ClearAll?");
    }
}

TEST_F(CodeBaseTableTest, DeleteAllOnATagThatKeepsDeletedRecordsStops) {
    TableStructure structure;
    structure.AddField(FieldInfo("Id", FieldInfo::Int32));
    structure.AddField(FieldInfo("Name", FieldInfo::Character, 12));
    // This tag keeps deleted records. After deleting record 1, DeleteAll meets it again under the
    // same key and throws with its number and key.
    auto all = std::make_shared<IndexInfo>("All_tag", 0);
    all->AddItem("Name", 0, 3, 10, 1);
    structure.AddIndex(all);
    auto table = NewTable("keeps");
    table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
    AppendPerson(*table, 1, "x");
    table->SelectTag("All_tag");
    const CodeBaseException e = CodeBaseFailureOf([&] { table->DeleteAll("x"); });
    EXPECT_EQ(std::string(e.what()), "Previously removed record #1 found again with same search key \"x\".");
}

// Leaving a scope without Commit() drops its edit: no record is appended, the name is unchanged,
// and the record is not deleted.
TEST_F(CodeBaseTableTest, EditScopesCommitOrDropTheirEdit) {
    auto table = OpenPeople();
    AppendPerson(*table, 1, "Ann");
    {
        auto scope = table->Append({});
        table->SetInt32("Id", 2);
    }
    EXPECT_EQ(table->GetRecordCount(), 1u);
    ASSERT_TRUE(table->Go(1));
    {
        auto scope = table->BeginModify({1, true});
        table->SetString("Name", "Changed");
    }
    EXPECT_EQ(table->GetString("Name"), "Ann");
    {
        auto scope = table->Modify({1, true});
        table->SetString("Name", "Changed");
        scope->Commit();
    }
    {
        auto scope = table->Delete({1, false});
    }
    EXPECT_FALSE(table->IsDeleted());
    {
        auto scope = table->BeginDelete({1, true});
        scope->Commit();
    }
    EXPECT_TRUE(table->IsDeleted());
    // RecallRecord and DeleteRecord return true only when the deletion mark changes, so a repeat
    // returns false.
    EXPECT_TRUE(table->RecallRecord());
    EXPECT_FALSE(table->RecallRecord());
    EXPECT_TRUE(table->DeleteRecord());
    EXPECT_FALSE(table->DeleteRecord());
    table->RecallRecord();

    // A second record with Id 1 breaks the unique tag: nothing is written.
    {
        auto scope = table->BeginAppend({1, false});
        table->SetInt32("Id", 1);
        const CodeBaseException e = CodeBaseFailureOf([&] { scope->Commit(); });
        EXPECT_EQ(e.Code(), -340);
        EXPECT_NE(std::string(e.what()).find(" for table "), std::string::npos);
    }
    EXPECT_EQ(table->GetRecordCount(), 1u);
    AppendPerson(*table, 2, "Bob");
    // After the flush and a read-only reopen, the changed name and both records are there, while
    // appending fails with -410.
    table->Flush();
    table->CloseTable();
    auto again = OpenPeople(CodeBaseOpenMode::ReadOnly);
    ASSERT_TRUE(again->Go(1));
    EXPECT_EQ(again->GetString("Name"), "Changed");
    EXPECT_EQ(again->GetRecordCount(), 2u);
    EXPECT_EQ(CodeBaseFailureOf([&] { again->Append({}); }).Code(), -410);
}

TEST_F(CodeBaseTableTest, ModifyAndDeleteNeedACurrentRecord) {
    auto table = OpenPeople();
    // A freshly opened empty table has no current record, so both calls fail with -400.
    EXPECT_EQ(CodeBaseFailureOf([&] { table->Modify({}); }).Code(), -400);
    EXPECT_EQ(CodeBaseFailureOf([&] { table->Delete({}); }).Code(), -400);
}

TEST_F(CodeBaseTableTest, ExistingTagsDecideTheIndexMode) {
    // A table whose tags carry the names as given and decimal integer keys.
    {
        // Built through the engine directly, this tag carries the name Id_tag itself and a
        // decimal-text key. The open therefore picks Compatible mode and adds Nam_tag under its
        // own name.
        const std::vector<xbase::FieldDefinition> fields = {{"Id", 'I', 0}, {"Name", 'C', 22}};
        const std::vector<xbase::TagDefinition> tags = {{"Id_tag", "STR(Id,10,0)", ".NOT. DELETED()", true, false}};
        auto engine = xbase::Table::Create(xbase::TableFiles::InFolder(m_folder.Path(), "old"), fields, tags);
        for (int id : {3, 12, 7}) {
            engine->BeginAppend();
            engine->SetInteger(0, id);
            engine->Commit();
        }
    }
    TableStructure structure;
    structure.AddField(FieldInfo("Id", FieldInfo::Int32));
    structure.AddField(FieldInfo("Name", FieldInfo::Character, 22));
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    AddSubstringIndex(structure, "Nam_tag", "Name", 1, 20);
    auto table = NewTable("old");
    table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
    EXPECT_EQ(table->GetIndexMode(), IndexMode::Compatible);
    EXPECT_TRUE(table->GetEngineTable()->HasTag("Nam_tag"));
    table->SelectTag("Id_tag");
    // The integer key also works on this tag: 7 finds record 3, and the walk gives 3, 7, 12 in
    // numeric order.
    ASSERT_TRUE(table->SeekExact(MakeIntegerSearchKey(*table, 7)));
    EXPECT_EQ(table->RecNo(), 3u);
    std::vector<int32_t> order;
    for (bool more = table->Top(); more; more = table->Skip()) {
        order.push_back(table->GetInt32(0));
    }
    EXPECT_EQ(order, (std::vector<int32_t>{3, 7, 12}));
}

TEST_F(CodeBaseTableTest, ATagThatDiffersFromTheStructureIsRebuilt) {
    {
        const std::vector<xbase::FieldDefinition> fields = {{"Id", 'I', 0}, {"Name", 'C', 22}};
        // The old tag is keyed on Name and is not unique, unlike the structure's Id_tag. The open
        // replaces it with one unique ASCEND(Id) tag in Binary mode, so Top gives Id 1, whose "zz"
        // would have come last before.
        const std::vector<xbase::TagDefinition> tags = {{"Id_ta#", "Name", "", false, false}};
        auto engine = xbase::Table::Create(xbase::TableFiles::InFolder(m_folder.Path(), "odd"), fields, tags);
        for (int id : {2, 1}) {
            engine->BeginAppend();
            engine->SetInteger(0, id);
            engine->SetRaw(1, id == 1 ? "zz" : "aa");
            engine->Commit();
        }
    }
    TableStructure structure;
    structure.AddField(FieldInfo("Id", FieldInfo::Int32));
    structure.AddField(FieldInfo("Name", FieldInfo::Character, 22));
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    auto table = NewTable("odd");
    table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
    EXPECT_EQ(table->GetIndexMode(), IndexMode::Binary);
    table->SelectTag("Id_tag");
    ASSERT_TRUE(table->Top());
    EXPECT_EQ(table->GetInt32(0), 1);
    const auto tags = table->GetEngineTable()->Tags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].expression, "ASCEND(Id)");
    EXPECT_TRUE(tags[0].unique);
}

TEST_F(CodeBaseTableTest, OperationsWithoutTheMutexReachTheAssertionHook) {
    auto table = OpenPeople();
    // One call without the lock records one failed assertion; the call after relocking adds none.
    // The table uses the environment's own mutex.
    testsupport::AssertionRecorder recorder;
    m_lock.unlock();
    table->GetRecordCount();
    m_lock.lock();
    table->GetRecordCount();
    ASSERT_EQ(recorder.Expressions().size(), 1u);
    EXPECT_EQ(recorder.Expressions()[0], "m_mutex.IsHeldByCurrentThread()");
    EXPECT_EQ(&table->GetMutex(), &m_environment->GetMutex());
}

TEST_F(CodeBaseTableTest, DestroyingTheEnvironmentClosesItsTables) {
    auto table = OpenPeople();
    AppendPerson(*table, 1, "Ann");
    m_lock.unlock();
    // The fixture's lock lets go of the mutex before the environment is destroyed.
    m_lock.release();
    // The pointer is cleared and the table closed, and later calls, reopening included, fail with
    // -400. A new environment reads the record back from the files.
    DestroyCodeBaseEnvironment(m_environment);
    EXPECT_EQ(m_environment, nullptr);
    EXPECT_FALSE(table->IsOpen());
    EXPECT_EQ(CodeBaseFailureOf([&] { table->GetRecordCount(); }).Code(), -400);
    EXPECT_EQ(CodeBaseFailureOf([&] { table->OpenTable(CodeBaseOpenMode::ReadOnly); }).Code(), -400);

    auto environment = CreateCodeBaseEnvironment(Fraction(1048576, 1));
    auto again = m_factory.CreateTable(*environment, "people");
    again->OpenTable(CodeBaseOpenMode::ReadOnly);
    EXPECT_EQ(again->GetRecordCount(), 1u);
}

TEST(CodeBaseDatabaseTest, MakesTablesInItsFolderWithItsOwnEnvironment) {
    codebase_test::TempFolder folder;
    CodeBaseDatabase database(folder.Path());
    // The database builds its own environment with 4 * 1048576 of memory, and the table is locked
    // through GetLock() before it opens.
    EXPECT_EQ(database.GetEnvironment().GetMemorySize(), 4 * 1048576);
    auto table = database.CreateTable("c");
    std::lock_guard<CodeBaseMutex> lock(table->GetLock());
    table->OpenTable(PeopleStructure(), CodeBaseOpenMode::ReadWrite);
    EXPECT_TRUE(std::filesystem::exists(folder.File("c.d")));
    EXPECT_EQ(table->GetAutoPackThreshold(), 101);
}

TEST(OutOfDiskSpaceTest, WriteFailuresOnAFullDiskAreReportedAsSuch) {
    struct Case {
        xbase::ErrorCode code;
        uint64_t freeBytes;
        bool outOfSpace;
    };
    // CreateFile, ResizeFile, WriteFile and SyncFile errors become OutOfDiskSpaceException (code
    // 114) below kLowDiskSpaceBytes free. At exactly that amount, and for DuplicateKey or ReadFile
    // even with 0 bytes, a CodeBaseException keeps the engine code plus "detail for table" and the
    // path.
    const std::vector<Case> cases = {
        {xbase::ErrorCode::CreateFile, 1024, true},
        {xbase::ErrorCode::ResizeFile, kLowDiskSpaceBytes - 1, true},
        {xbase::ErrorCode::WriteFile, 0, true},
        {xbase::ErrorCode::SyncFile, 5, true},
        {xbase::ErrorCode::WriteFile, kLowDiskSpaceBytes, false},
        {xbase::ErrorCode::DuplicateKey, 0, false},
        {xbase::ErrorCode::ReadFile, 0, false},
    };
    for (const Case& c : cases) {
        const FreeSpaceProbe probe = [&](const std::string& path) {
            EXPECT_EQ(path, "/data/t.d");
            return c.freeBytes;
        };
        try {
            ThrowForEngineError(xbase::EngineError(c.code, "detail"), "/data/t.d", probe);
        } catch (const OutOfDiskSpaceException& e) {
            EXPECT_TRUE(c.outOfSpace) << static_cast<int>(c.code);
            EXPECT_EQ(e.Code(), 114);
            EXPECT_STREQ(e.what(), "Not enough space to write: /data/t.d");
        } catch (const CodeBaseException& e) {
            EXPECT_FALSE(c.outOfSpace) << static_cast<int>(c.code);
            EXPECT_EQ(e.Code(), static_cast<int32_t>(c.code));
            EXPECT_NE(std::string(e.what()).find("detail for table /data/t.d"), std::string::npos) << e.what();
        }
    }
}

TEST(DescriptiveCodeBaseExceptionTest, NamesTheOperationAndKeepsTheCode) {
    try {
        // The wrapper puts the operation and " failed: " before the message and keeps the code;
        // when nothing throws, it returns the call's result.
        DescribeCodeBaseFailure("Adding user #3", [] { throw CodeBaseException("duplicate", -340); });
        FAIL();
    } catch (const DescriptiveCodeBaseException& e) {
        EXPECT_EQ(e.Code(), -340);
        EXPECT_STREQ(e.what(), "Adding user #3 failed: duplicate");
        EXPECT_EQ(e.Operation(), "Adding user #3");
    }
    EXPECT_EQ(DescribeCodeBaseFailure("x", [] { return 5; }), 5);
}

}  // namespace
