/*
 * Tests the Table layer through its public calls: values of every field type surviving a reopen,
 * the byte layout of the data and memo files, memo replacement and discarded edits, and the error
 * codes for bad values, bad calls and bad definitions. It also checks locks within one process and
 * against another process, refusal of an encrypted header, field offsets recomputed from widths, a
 * character field wider than 255, and the accepted text forms of numeric fields. CodeOf turns a
 * thrown EngineError into its code so table-driven cases can compare codes. AppendRow fills every
 * field except Raw64 in one committed append.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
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

// The record-length test relies on this layout: one deletion byte, then 4 bytes for I, 22 for
// Name, 10 and 8 for the two N fields, 8 for B and 4 for M.
const std::vector<FieldDefinition> kTableFields = {
    {"Id", 'I', 0}, {"Name", 'C', 22}, {"Amount", 'N', 10}, {"Raw64", 'N', 8}, {"Ratio", 'B', 0}, {"Notes", 'M', 0},
};

// Returns ErrorCode 0 when the action throws nothing. Exceptions other than EngineError pass
// through.
ErrorCode CodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EngineError& e) {
        return e.Error();
    }
    return static_cast<ErrorCode>(0);
}

// Amount is the Id times 100 and Ratio is the Id divided by 4.0: Id -7 gives -700, and Id 1 gives
// 0.25. Raw64 is left unset.
void AppendRow(Table& table, int32_t id, const std::string& name, const std::string& notes) {
    table.BeginAppend();
    table.SetInteger(0, id);
    table.SetRaw(1, Counted(name, 22));
    table.SetInteger(2, id * 100);
    table.SetDouble(4, id / 4.0);
    table.SetMemo(5, notes);
    table.Commit();
}

TEST(TableTest, WritesAndReadsEveryFieldTypeAcrossReopen) {
    TempFolder folder;
    const TableFiles files = folder.Table("people");
    {
        auto table = Table::Create(files, kTableFields, {});
        AppendRow(*table, 1, "Ann", "first memo");
        AppendRow(*table, -7, "Bob", "");
        AppendRow(*table, 3, "Cy", std::string(5000, 'x'));
        // Raw bytes in a numeric field: the layer keeps int64 values there.
        ASSERT_TRUE(table->Go(2));
        const char raw[8] = {1, 2, 3, 4, 5, 6, 7, (char)0x80};
        table->SetRaw(3, std::string_view(raw, 8));
        table->Commit();
    }
    auto table = Table::Open(files, OpenMode::ReadOnly);
    ASSERT_EQ(table->RecordCount(), 3u);
    ASSERT_EQ(table->Fields().size(), kTableFields.size());
    // Field names read back in upper case. FindField ignores case and returns -1 for an unknown
    // name.
    EXPECT_EQ(table->Fields()[1].name, "NAME");
    EXPECT_EQ(table->FindField("notes"), 5);
    EXPECT_EQ(table->FindField("missing"), -1);

    ASSERT_TRUE(table->Top());
    EXPECT_EQ(table->GetInteger(0), 1);
    EXPECT_EQ(table->GetRaw(1), Counted("Ann", 22));
    EXPECT_EQ(table->GetInteger(2), 100);
    EXPECT_DOUBLE_EQ(table->GetDouble(4), 0.25);
    EXPECT_EQ(table->GetMemo(5), "first memo");
    ASSERT_TRUE(table->Skip());
    EXPECT_EQ(table->GetInteger(0), -7);
    EXPECT_EQ(table->GetInteger(2), -700);
    EXPECT_EQ(table->GetMemo(5), "");
    EXPECT_EQ(table->GetRaw(3), std::string("\x01\x02\x03\x04\x05\x06\x07\x80", 8));
    ASSERT_TRUE(table->Skip());
    EXPECT_EQ(table->GetMemo(5), std::string(5000, 'x'));
    EXPECT_FALSE(table->Skip());
    // Skipping past the last record returns false and leaves no current record (RecNo 0).
    EXPECT_EQ(table->RecNo(), 0u);
}

TEST(TableTest, FileSizeIsHeaderPlusRecordsWithoutEndOfFileByte) {
    TempFolder folder;
    const TableFiles files = folder.Table("t");
    uint32_t headerLength = 0;
    uint32_t recordLength = 0;
    {
        auto table = Table::Create(files, kTableFields, {});
        for (int i = 0; i < 5; ++i) {
            AppendRow(*table, i, "n", "memo " + std::to_string(i));
        }
    }
    const std::vector<uint8_t> data = ReadBytes(files.data);
    // The header keeps the record count at byte 4, the header length at byte 8 and the record
    // length at byte 10, all little-endian.
    headerLength = LoadLe16(data.data() + 8);
    recordLength = LoadLe16(data.data() + 10);
    EXPECT_EQ(LoadLe32(data.data() + 4), 5u);
    EXPECT_EQ(recordLength, 1u + 4 + 22 + 10 + 8 + 8 + 4);
    // The file ends right after the last record, and a blank first byte marks record 1 as not
    // deleted.
    EXPECT_EQ(data.size(), headerLength + 5 * recordLength);
    EXPECT_EQ(data[headerLength], ' ');

    const std::vector<uint8_t> memo = ReadBytes(files.memo);
    // The memo header is big-endian: the next free block is at byte 0 and the block size at byte
    // 6. Their product equals the file size, so the file ends exactly at the first free block.
    const uint32_t nextFree = LoadBe32(memo.data());
    const uint16_t blockSize = LoadBe16(memo.data() + 6);
    EXPECT_EQ(blockSize, 64u);
    EXPECT_EQ(memo.size(), static_cast<size_t>(nextFree) * blockSize);
}

TEST(TableTest, ReplacedMemoGetsNewBlocksAndDiscardedEditsLeaveRecordAlone) {
    TempFolder folder;
    const TableFiles files = folder.Table("t");
    auto table = Table::Create(files, kTableFields, {});
    AppendRow(*table, 1, "Ann", "old");
    // The memo field holds the memo's block number as four little-endian bytes. A replacement memo
    // must get a later block.
    const uint32_t before = LoadLe32(reinterpret_cast<const uint8_t*>(table->GetRaw(5).data()));
    table->SetMemo(5, "new text");
    table->Commit();
    const uint32_t after = LoadLe32(reinterpret_cast<const uint8_t*>(table->GetRaw(5).data()));
    EXPECT_GT(after, before);

    table->SetRaw(1, Counted("Changed", 22));
    table->SetMemo(5, "never committed");
    // Discard undoes both the field change and the memo change in the buffer. The Go(1) that
    // follows confirms that the file was never written.
    table->Discard();
    EXPECT_EQ(table->GetRaw(1), Counted("Ann", 22));
    EXPECT_EQ(table->GetMemo(5), "new text");
    ASSERT_TRUE(table->Go(1));
    EXPECT_EQ(table->GetMemo(5), "new text");
}

TEST(TableTest, BadValuesAndCallsGiveClearErrors) {
    TempFolder folder;
    auto table = Table::Create(folder.Table("t"), kTableFields, {});
    struct Case {
        const char* what;
        std::function<void()> action;
        ErrorCode expected;
    };
    // The cases run in order and share state. The first case opens an append that stays open, so
    // "move during edit" fails on state, while the value cases fail on their values. "unknown tag"
    // discards the append first, which leaves no current record for the last case. 1<<40 does not
    // fit the 4-byte Id field, and 12345678901 has 11 digits for a width of 10.
    const Case cases[] = {
        {"text too long", [&] { table->BeginAppend(); table->SetRaw(1, std::string(23, 'a')); }, ErrorCode::FieldValue},
        {"int out of range", [&] { table->SetInteger(0, 1LL << 40); }, ErrorCode::FieldValue},
        {"number too wide", [&] { table->SetInteger(2, 12345678901LL); }, ErrorCode::FieldValue},
        {"memo on text field", [&] { table->SetMemo(1, "x"); }, ErrorCode::FieldValue},
        {"double on int field", [&] { table->SetDouble(0, 1.5); }, ErrorCode::FieldValue},
        {"field position", [&] { table->GetRaw(17); }, ErrorCode::FieldNotFound},
        {"move during edit", [&] { table->Top(); }, ErrorCode::InvalidState},
        {"unknown tag", [&] { table->Discard(); table->SelectTag("nope"); }, ErrorCode::TagNotFound},
        {"seek without tag", [&] { table->Seek("x"); }, ErrorCode::InvalidState},
        {"edit without record", [&] { table->SetInteger(0, 1); }, ErrorCode::InvalidState},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeOf(c.action), c.expected) << c.what;
    }
}

TEST(TableTest, InvalidDefinitionsAreRefusedBeforeAnyFileExists) {
    TempFolder folder;
    struct Case {
        const char* what;
        std::vector<FieldDefinition> fields;
        std::vector<TagDefinition> tags;
    };
    const Case cases[] = {
        {"no fields", {}, {}},
        {"long name", {{"ElevenChars", 'C', 4}}, {}},
        {"twice", {{"A", 'C', 4}, {"a", 'I', 0}}, {}},
        {"type", {{"A", 'D', 8}}, {}},
        {"no width", {{"A", 'C', 0}}, {}},
        {"bad width", {{"A", 'I', 8}}, {}},
        {"bad key", {{"A", 'C', 4}}, {{"T", "NOSUCH", "", false, false}}},
        {"bad filter", {{"A", 'C', 4}}, {{"T", "A", "A", false, false}}},
        {"memo key", {{"A", 'M', 0}}, {{"T", "A", "", false, false}}},
    };
    for (const Case& c : cases) {
        // No refused definition may leave a data file behind.
        EXPECT_THROW(Table::Create(folder.Table("bad"), c.fields, c.tags), EngineError) << c.what;
        EXPECT_FALSE(std::filesystem::exists(folder.File("bad.d"))) << c.what;
    }
    Table::Create(folder.Table("good"), {{"A", 'C', 4}}, {});
    // Creating over an existing table fails with CreateFile.
    EXPECT_EQ(CodeOf([&] { Table::Create(folder.Table("good"), {{"A", 'C', 4}}, {}); }), ErrorCode::CreateFile);
}

TEST(TableTest, LocksHoldAgainstSecondOpenInTheSameProcess) {
    TempFolder folder;
    const TableFiles files = folder.Table("t");
    Table::Create(files, kTableFields, {})->Close();
    {
        auto writer = Table::Open(files, OpenMode::ReadWrite);
        // While a writer is open, every second open fails with Locked, whether read-write or
        // read-only.
        EXPECT_EQ(CodeOf([&] { Table::Open(files, OpenMode::ReadWrite); }), ErrorCode::Locked);
        EXPECT_EQ(CodeOf([&] { Table::Open(files, OpenMode::ReadOnly); }), ErrorCode::Locked);
    }
    auto reader1 = Table::Open(files, OpenMode::ReadOnly);
    auto reader2 = Table::Open(files, OpenMode::ReadOnly);
    // Two readers can share the table, but a writer is refused until they close. Editing through a
    // reader gives ReadOnly.
    EXPECT_EQ(CodeOf([&] { Table::Open(files, OpenMode::ReadWrite); }), ErrorCode::Locked);
    EXPECT_EQ(CodeOf([&] { reader1->BeginAppend(); }), ErrorCode::ReadOnly);
}

TEST(TableTest, LocksHoldAgainstAnotherProcess) {
    TempFolder folder;
    const TableFiles files = folder.Table("t");
    auto writer = Table::Create(files, kTableFields, {});
    // flock(1) takes a different kind of lock; python's fcntl takes the same
    // kind as ours (record locks conflict with open-file-description locks).
    int exitCode = -1;
    test::RunProgram({"/usr/bin/python3", "-c",
                      "import fcntl,sys\nf=open(sys.argv[1],'rb')\n"
                      "try:\n fcntl.lockf(f, fcntl.LOCK_SH|fcntl.LOCK_NB)\nexcept OSError:\n sys.exit(3)\n",
                      files.data},
                     &exitCode);
    // Exit code 3 means the script's shared non-blocking lock was refused, because the open writer
    // holds the table's lock.
    EXPECT_EQ(exitCode, 3);
    writer->Close();
    test::RunProgram({"/usr/bin/python3", "-c",
                      "import fcntl,sys\nf=open(sys.argv[1],'rb')\n"
                      "try:\n fcntl.lockf(f, fcntl.LOCK_SH|fcntl.LOCK_NB)\nexcept OSError:\n sys.exit(3)\n",
                      files.data},
                     &exitCode);
    // After Close the lock is released, and the script exits normally with 0.
    EXPECT_EQ(exitCode, 0);
}

TEST(TableTest, EncryptedTableIsRefused) {
    TempFolder folder;
    const TableFiles files = folder.Table("t");
    Table::Create(files, kTableFields, {})->Close();
    std::vector<uint8_t> data = ReadBytes(files.data);
    // Setting header byte 15 to 1 must make Open refuse the table with Encrypted, and the message
    // must say so.
    data[15] = 1;
    WriteBytes(files.data, data);
    try {
        Table::Open(files, OpenMode::ReadOnly);
        FAIL() << "opened";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.Error(), ErrorCode::Encrypted);
        EXPECT_NE(std::string(e.what()).find("encrypted"), std::string::npos) << e.what();
    }
}

TEST(TableTest, FieldOffsetsComeFromWidthsNotFromDescriptors) {
    TempFolder folder;
    const TableFiles files = folder.Table("t");
    {
        auto table = Table::Create(files, kTableFields, {});
        AppendRow(*table, 42, "Zed", "memo");
    }
    std::vector<uint8_t> data = ReadBytes(files.data);
    for (size_t i = 0; i < kTableFields.size(); ++i) {
        // Each field descriptor starts at 32 + i*32. Zeroing its bytes 12–15 must not matter,
        // because the reader places fields by adding up the widths.
        std::memset(data.data() + 32 + i * 32 + 12, 0, 4);
    }
    WriteBytes(files.data, data);
    auto table = Table::Open(files, OpenMode::ReadOnly);
    ASSERT_TRUE(table->Top());
    EXPECT_EQ(table->GetInteger(0), 42);
    EXPECT_EQ(table->GetRaw(1), Counted("Zed", 22));
    EXPECT_EQ(table->GetMemo(5), "memo");
}

TEST(TableTest, WideCharacterFieldKeepsSixteenBitWidth) {
    TempFolder folder;
    const TableFiles files = folder.Table("t");
    {
        // A width of 300 does not fit in one byte, so reading it back as 300 shows the width is
        // kept in more than eight bits.
        auto table = Table::Create(files, {{"Big", 'C', 300}, {"N", 'N', 5}}, {});
        table->BeginAppend();
        table->SetRaw(0, std::string(300, 'q'));
        table->SetInteger(1, 7);
        table->Commit();
    }
    auto table = Table::Open(files, OpenMode::ReadOnly);
    EXPECT_EQ(table->Fields()[0].width, 300);
    ASSERT_TRUE(table->Top());
    EXPECT_EQ(table->GetRaw(0), std::string(300, 'q'));
    EXPECT_EQ(table->GetInteger(1), 7);
}

TEST(TableTest, NumericTextForms) {
    TempFolder folder;
    auto table = Table::Create(folder.Table("t"), {{"N", 'N', 6}}, {});
    struct Case {
        std::string stored;
        int64_t value;
    };
    // A field added by the header editor holds "0" and zero bytes.
    const Case cases[] = {{"    12", 12}, {"-3    ", -3}, {std::string("0\0\0\0\0\0", 6), 0}, {"      ", 0}, {"  4.75", 4}};
    table->BeginAppend();
    // The empty append creates record 1. Each case then overwrites that record and commits.
    table->Commit();
    for (const Case& c : cases) {
        table->SetRaw(0, c.stored);
        table->Commit();
        EXPECT_EQ(table->GetInteger(0), c.value) << c.stored;
    }
    table->SetRaw(0, "  1x  ");
    table->Commit();
    // Text that is not a number is stored without complaint, and the error comes only when it is
    // read as an integer.
    EXPECT_EQ(CodeOf([&] { table->GetInteger(0); }), ErrorCode::DataCorrupt);
}

}  // namespace
}  // namespace xbase
