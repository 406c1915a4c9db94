// The header editor on real data files: ours, and files written by
// python3-dbf; edited headers must stay readable by the engine and by
// python3-dbf.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TableFileTestSupport.h"
#include "base/Exception.h"
#include "codebase/DbfHeader.h"
#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/Table.h"

namespace {

using tablefile_test::ReadBytes;
using tablefile_test::RunPython;
using tablefile_test::ScratchFolder;

DbfHeader ReadHeaderOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return ReadDbfHeader(in);
}

// Parses from an in-memory copy of the bytes, so the tests can hand over truncated or damaged
// headers without writing files.
DbfHeader ReadHeaderFrom(const std::vector<uint8_t>& bytes) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return ReadDbfHeader(in);
}

// Builds a character value as the engine's tables hold it: a two-byte count (high byte first), the
// text, then spaces up to width; resize also cuts longer values. Example: "name 1" at width 30
// gives 0x00 0x06, the six letters and 22 spaces.
std::string Counted(const std::string& text, size_t width) {
    std::string value{static_cast<char>(text.size() >> 8), static_cast<char>(text.size() & 0xFF)};
    value += text;
    value.resize(width, ' ');
    return value;
}

// Id I, Name C(nameWidth), Amount N(10), Ratio B, Notes M; three records,
// the second deleted. python3-dbf reads 'C' widths up to 255 only.
void MakeOurTable(const ScratchFolder& folder, const std::string& name, uint16_t nameWidth = 300) {
    // Id, Ratio and Notes pass width 0 and take their widths from the engine; the data lands in
    // t.d and the memo text in t.e.
    auto table = xbase::Table::Create(xbase::TableFiles::InFolder(folder.Path().string(), name),
                                      {{"Id", 'I', 0}, {"Name", 'C', nameWidth}, {"Amount", 'N', 10}, {"Ratio", 'B', 0},
                                       {"Notes", 'M', 0}},
                                      {});
    // The three records get Id 11, 22, 33, Amount 1000, 2000, 3000, Ratio 0.25, 0.5, 0.75 and
    // memos "memo 1" to "memo 3", which later tests read back.
    for (int i = 1; i <= 3; ++i) {
        table->BeginAppend();
        table->SetInteger(0, i * 11);
        table->SetRaw(1, Counted("name " + std::to_string(i), nameWidth));
        table->SetInteger(2, i * 1000);
        table->SetDouble(3, i / 4.0);
        table->SetMemo(4, "memo " + std::to_string(i));
        table->Commit();
        // Delete after Commit marks the record just written, so record 2 carries the deletion mark
        // the other tests expect.
        if (i == 2) {
            table->Delete();
        }
    }
    // The table is closed before the tests read t.d as raw bytes.
    table->Close();
}

// Only Exception is caught, and both its code and its whole message must match. If nothing is
// thrown, ADD_FAILURE records a non-fatal failure and the test goes on.
void ExpectThrows(const std::function<void()>& action, int32_t code, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), code) << e.what();
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST(DbfHeaderTest, ReadsTheLayoutOfOurTables) {
    ScratchFolder folder;
    MakeOurTable(folder, "t");
    const DbfHeader header = ReadHeaderOf(folder.File("t.d"));
    EXPECT_EQ(header.GetRecordCount(), 3u);
    // The names come back upper case, though MakeOurTable declares them in mixed case.
    EXPECT_EQ(header.GetFieldNames(), (std::vector<std::string>{"ID", "NAME", "AMOUNT", "RATIO", "NOTES"}));

    auto table = xbase::Table::Open(xbase::TableFiles::InFolder(folder.Path().string(), "t"), xbase::OpenMode::ReadOnly);
    const std::vector<int32_t> types = {1, 4, 3, 5, 6};
    // Starts at 1 for the deletion byte that opens each record. Field offsets count from the
    // record start, so Id sits at offset 1.
    uint32_t recordLength = 1;
    for (size_t i = 0; i < table->Fields().size(); ++i) {
        const xbase::Field& field = table->Fields()[i];
        const DbfFieldLocation location = header.GetField(field.name);
        EXPECT_EQ(location.offset, field.offset) << field.name;
        EXPECT_EQ(location.width, field.width) << field.name;
        EXPECT_EQ(location.type, types[i]) << field.name;
        recordLength += field.width;
    }
    EXPECT_EQ(header.GetRecordLength(), recordLength);
    EXPECT_EQ(header.GetField("name").width, 300u);  // 16-bit width, any letter case

    // Writing an unedited header must reproduce the file's first GetHeaderLength bytes exactly.
    std::ostringstream written;
    header.Write(written);
    const std::vector<uint8_t> file = ReadBytes(folder.File("t.d"));
    EXPECT_EQ(written.str(), std::string(file.begin(), file.begin() + header.GetHeaderLength()));
}

// The 'vfp' table has a leading 4-byte ID field and the 'db3' table has none. That is why Name
// starts at 5 in one and at 1 in the other.
TEST(DbfHeaderTest, ReadsTablesWrittenByPythonDbf) {
    ScratchFolder folder;
    const std::string script =
        "import dbf,sys\n"
        "for path, kind in ((sys.argv[1], 'vfp'), (sys.argv[2], 'db3')):\n"
        "  layout = 'ID I; NAME C(12); AMT N(10,2); FLAG L' if kind == 'vfp' else 'NAME C(12); AMT N(10,2); FLAG L'\n"
        "  t = dbf.Table(path, layout, dbf_type=kind); t.open(dbf.READ_WRITE)\n"
        "  row = (7, 'Ann', 1.5, True) if kind == 'vfp' else ('Ann', 1.5, True)\n"
        "  t.append(row); t.append(row); dbf.delete(t[1]); t.close()\n";
    int exitCode = -1;
    const std::string output = RunPython(script, {folder.File("v.dbf"), folder.File("b.dbf")}, &exitCode);
    ASSERT_EQ(exitCode, 0) << output;

    struct Case {
        const char* file;
        uint32_t nameOffset;
    };
    for (const Case& c : {Case{"v.dbf", 5}, Case{"b.dbf", 1}}) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = ReadBytes(folder.File(c.file));
        const DbfHeader header = ReadHeaderFrom(bytes);
        EXPECT_EQ(header.GetRecordCount(), 2u);
        // The lookups use mixed case on purpose, since names are matched regardless of case.
        const DbfFieldLocation name = header.GetField("Name");
        const DbfFieldLocation amount = header.GetField("AMT");
        EXPECT_EQ(name.offset, c.nameOffset);
        EXPECT_EQ(name.width, 12u);
        // Byte 17 of a numeric descriptor is the decimal count, not part of the width.
        EXPECT_EQ(amount.offset, c.nameOffset + 12);
        EXPECT_EQ(amount.width, 10u);
        EXPECT_EQ(amount.type, 3);
        // The logical FLAG field makes GetField throw code 105, yet reading the header as a whole
        // still succeeds.
        ExpectThrows([&] { header.GetField("FLAG"); }, 105, "Unsupported codebase type");
        const size_t record = header.GetHeaderLength() + header.GetRecordLength();  // the second one
        // A '*' in a record's first byte is python3-dbf's deletion mark.
        EXPECT_EQ(bytes[record], '*');
        EXPECT_EQ(std::string(bytes.begin() + record + name.offset, bytes.begin() + record + name.offset + 3), "Ann");
        // The numeric value is stored as right-aligned text with two decimals: six spaces and
        // "1.50" fill the width of 10.
        EXPECT_EQ(std::string(bytes.begin() + record + amount.offset,
                              bytes.begin() + record + amount.offset + amount.width),
                  "      1.50");
    }
}

// Removes Amount, renames Name, inserts a one-digit numeric Flag before the
// old second field and Code C(5) at the end; the records are cut and filled
// to match by hand, and the result must read back in the engine and in
// python3-dbf.
TEST(DbfHeaderTest, EditedHeaderDescribesTheRewrittenRecords) {
    ScratchFolder folder;
    MakeOurTable(folder, "t", 30);
    const std::vector<uint8_t> input = ReadBytes(folder.File("t.d"));
    DbfHeader header = ReadHeaderFrom(input);
    // Amount's old location is kept for cutting the old records, since RemoveField drops it from
    // the header.
    const DbfFieldLocation amount = header.GetField("amount");
    const uint32_t oldLength = header.GetRecordLength();
    const uint16_t oldHeaderLength = header.GetHeaderLength();

    // The order of the calls matters. Flag at position 1 raises the count to six, so position 6 is
    // the end for Code; on the five-field header, position 6 is refused, as the refused-edit test
    // shows. Type 3 is numeric and type 4 is character.
    header.AddField("flag", 1, 3, 1);
    header.AddField("Code", 6, 4, 5);
    header.RemoveField("Amount");
    header.RenameField("Name", "Title");
    EXPECT_EQ(header.GetFieldNames(), (std::vector<std::string>{"ID", "FLAG", "TITLE", "RATIO", "NOTES", "CODE"}));
    // Two descriptors are added and one is removed, a net gain of one 32-byte descriptor.
    EXPECT_EQ(header.GetHeaderLength(), oldHeaderLength + 32);
    // Amount's 10 bytes go, Flag adds 1 and Code adds 5.
    EXPECT_EQ(header.GetRecordLength(), oldLength - 10 + 1 + 5);
    EXPECT_EQ(header.GetRecordCount(), 3u);
    // Flag follows the deletion byte and the 4-byte Id, so it sits at 5, and Title moves from 5 to
    // 6.
    EXPECT_EQ(header.GetField("flag").offset, 5u);
    EXPECT_EQ(header.GetField("title").offset, 6u);
    EXPECT_EQ(header.GetField("code").offset, header.GetRecordLength() - 5u);

    std::ofstream out(folder.File("n.d"), std::ios::binary);
    header.Write(out);
    // Each old record is cut at Amount's offset: bytes 0 to 4, the 30 Name bytes (from 5 up to
    // amount.offset, which is 35), and everything after Amount's 10 bytes.
    for (uint32_t r = 0; r < 3; ++r) {
        const auto* old = reinterpret_cast<const char*>(input.data() + oldHeaderLength + r * oldLength);
        std::string record(old, 5);                                          // flag and Id
        record += "0";                                                       // Flag
        record.append(old + 5, amount.offset - 5);                                // Name
        record.append(old + amount.offset + 10, oldLength - amount.offset - 10);  // Ratio, Notes
        // Two zero count bytes and three spaces are exactly Counted("", 5).
        record += std::string(2, '\0') + "   ";                                   // Code: the empty text
        out << record;
    }
    out.close();
    // Notes bytes are copied unchanged, so the new table reuses the old memo file under the name
    // n.e.
    std::filesystem::copy_file(folder.File("t.e"), folder.File("n.e"));

    auto table = xbase::Table::Open(xbase::TableFiles::InFolder(folder.Path().string(), "n"), xbase::OpenMode::ReadOnly);
    ASSERT_EQ(table->RecordCount(), 3u);
    // Go takes 1-based record numbers: record 3 holds Id 33. After the edit the field indices are
    // Id 0, Flag 1, Title 2, Ratio 3 and Notes 4.
    ASSERT_TRUE(table->Go(3));
    EXPECT_EQ(table->GetInteger(0), 33);
    EXPECT_EQ(table->GetInteger(1), 0);
    EXPECT_EQ(table->GetRaw(2), Counted("name 3", 30));
    EXPECT_EQ(table->GetDouble(3), 0.75);
    EXPECT_EQ(table->GetMemo(4), "memo 3");
    ASSERT_TRUE(table->Go(2));
    // The deletion byte travelled with the first five bytes of each old record.
    EXPECT_TRUE(table->IsDeleted());
    table->Close();

    // Copies under the .dbf and .fpt names are what python3-dbf is given.
    std::filesystem::copy_file(folder.File("n.d"), folder.File("p.dbf"));
    std::filesystem::copy_file(folder.File("n.e"), folder.File("p.fpt"));
    const std::string script =
        "import dbf,sys\n"
        "t=dbf.Table(sys.argv[1]); t.open()\n"
        "for r in t:\n"
        "  print('D' if dbf.is_deleted(r) else ' ', r.id, r.flag, r.title[2:].strip(), r.ratio, r.notes, sep='|')\n";
    int exitCode = -1;
    const std::string output = RunPython(script, {folder.File("p.dbf")}, &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    // The script's title[2:] drops the two count bytes and strip() drops the padding.
    EXPECT_EQ(output,
              " |11|0|name 1|0.25|memo 1\n"
              "D|22|0|name 2|0.5|memo 2\n"
              " |33|0|name 3|0.75|memo 3\n");
}

TEST(DbfHeaderTest, RenameAndShrinkRewriteOnlyTheirDescriptor) {
    ScratchFolder folder;
    MakeOurTable(folder, "t");
    const DbfHeader original = ReadHeaderOf(folder.File("t.d"));
    DbfHeader header = original;

    // Names are stored upper case, so renaming to the same name in another case leaves every byte
    // as it was.
    header.RenameField("notes", "NOTES");
    EXPECT_EQ(header.GetBytes(), original.GetBytes());

    header.RenameField("Amount", "a");  // the longer old name leaves no bytes behind
    const std::vector<uint8_t>& bytes = header.GetBytes();
    // 32 bytes of file header plus the Id and Name descriptors put Amount's descriptor at byte 96.
    const size_t descriptor = 32 + 2 * 32;
    // The name area is 11 bytes, zero-filled after the new name. Byte 11 of the descriptor is the
    // type letter.
    EXPECT_EQ(std::string(bytes.begin() + descriptor, bytes.begin() + descriptor + 11), std::string("A") + std::string(10, '\0'));
    EXPECT_EQ(bytes[descriptor + 11], 'N');
    header.RenameField("a", "ABCDEFGHIJ");  // exactly the capacity
    // Renaming leaves the width as it was.
    EXPECT_EQ(header.GetField("abcdefghij").width, 10u);

    // Name shrinks by 20 (300 to 280) and the renamed Amount by 6 (10 to 4), 26 bytes in all.
    // Shrinking adds no descriptors, so the header length stays the same.
    header.ShrinkField("Name", 280);
    header.ShrinkField("ABCDEFGHIJ", 4);
    EXPECT_EQ(header.GetField("name").width, 280u);
    // 1 for the deletion byte, 4 for Id and 280 for Name give 285.
    EXPECT_EQ(header.GetField("ABCDEFGHIJ"), (DbfFieldLocation{1 + 4 + 280, 4, 3}));
    EXPECT_EQ(header.GetRecordLength(), original.GetRecordLength() - 20 - 6);
    EXPECT_EQ(header.GetHeaderLength(), original.GetHeaderLength());
    // Ratio comes after both shrunk fields, so it moves back by 26. Its descriptor is the fourth
    // one, starting at byte 32 + 3 × 32.
    EXPECT_EQ(header.GetField("Ratio").offset, original.GetField("Ratio").offset - 26);
    // The record offsets our files carry in their descriptors follow the edits.
    EXPECT_EQ(xbase::LoadLe32(header.GetBytes().data() + 32 + 3 * 32 + 12), header.GetField("Ratio").offset);
}

TEST(DbfHeaderTest, BadHeadersAndBadEditsAreRefused) {
    ScratchFolder folder;
    MakeOurTable(folder, "t");
    const std::vector<uint8_t> good = ReadBytes(folder.File("t.d"));
    const uint16_t headerLength = ReadHeaderFrom(good).GetHeaderLength();

    // Keeps only the header and zeroes every 0x0D after the first 32 bytes, which removes the
    // descriptor terminator.
    std::vector<uint8_t> noTerminator(good.begin(), good.begin() + headerLength);
    std::replace(noTerminator.begin() + 32, noTerminator.end(), uint8_t{0x0D}, uint8_t{0});
    std::vector<uint8_t> wrongRecordLength = good;
    // Byte 10 is the low byte of the little-endian record length. The reader compares the stored
    // length with 1 plus the descriptor widths and quotes both numbers.
    wrongRecordLength[10] += 1;
    // Bytes 8 and 9 hold the header length, little-endian; 20 is smaller than the 32-byte file
    // header alone.
    std::vector<uint8_t> tinyHeaderLength = good;
    tinyHeaderLength[8] = 20;
    tinyHeaderLength[9] = 0;

    struct ReadCase {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    const std::vector<ReadCase> reads = {
        {"empty", {}, "Invalid header: the file holds 0 bytes, fewer than a table header"},
        {"cut inside the descriptors", std::vector<uint8_t>(good.begin(), good.begin() + 100),
         "Invalid header: the file ends at byte 100 inside a header of " + std::to_string(headerLength) + " bytes"},
        {"no terminator", noTerminator, "Invalid header: no field descriptor terminators."},
        {"header length below 33", tinyHeaderLength, "Invalid header: no field descriptor terminators."},
        {"record length off by one", wrongRecordLength,
         "Invalid header: record length " + std::to_string(ReadHeaderFrom(good).GetRecordLength() + 1) +
             " does not match the fields, which need " + std::to_string(ReadHeaderFrom(good).GetRecordLength())},
    };
    // Every case of a refused read must throw code 101.
    for (const ReadCase& c : reads) {
        SCOPED_TRACE(c.what);
        ExpectThrows([&] { ReadHeaderFrom(c.bytes); }, 101, c.message);
    }

    // Each edit runs on a fresh copy and must throw code 105 and leave the bytes untouched, so the
    // checks must come before anything is changed. Names are upper case in most messages; the
    // shrink messages quote the name as given.
    const DbfHeader original = ReadHeaderFrom(good);
    struct EditCase {
        const char* what;
        std::function<void(DbfHeader&)> edit;
        std::string message;
    };
    const std::vector<EditCase> edits = {
        {"add an 11-character name", [](DbfHeader& h) { h.AddField("abcdefghijk", 0, 4, 5); },
         "Name of field \"ABCDEFGHIJK\" exceeds capacity of table field name (10)"},
        {"rename to 11 characters", [](DbfHeader& h) { h.RenameField("Id", "abcdefghijk"); },
         "Name of field \"ABCDEFGHIJK\" exceeds capacity of table field name (10)"},
        {"unknown type code", [](DbfHeader& h) { h.AddField("x", 0, 7, 5); }, "Unknown field type specified"},
        {"existing name", [](DbfHeader& h) { h.AddField("name", 0, 4, 5); }, "Field \"NAME\" already exists"},
        {"rename onto another field", [](DbfHeader& h) { h.RenameField("Id", "name"); },
         "Field \"NAME\" already exists"},
        {"position past the end", [](DbfHeader& h) { h.AddField("x", 6, 4, 5); },
         "Invalid position 6 of field \"X\": the table has 5 fields"},
        {"zero width", [](DbfHeader& h) { h.AddField("x", 0, 4, 0); }, "Invalid width 0 of field \"X\""},
        {"numeric wider than a byte", [](DbfHeader& h) { h.AddField("x", 0, 3, 256); },
         "Invalid width 256 of field \"X\""},
        {"record over 65535 bytes", [](DbfHeader& h) { h.AddField("x", 0, 4, 65535); },
         "Field \"X\" makes the table too large"},
        {"get an unknown field", [](DbfHeader& h) { h.GetField("nope"); }, "Invalid field name"},
        {"remove an unknown field", [](DbfHeader& h) { h.RemoveField("nope"); }, "Invalid field name"},
        {"rename an unknown field", [](DbfHeader& h) { h.RenameField("nope", "x"); }, "Invalid field name"},
        {"grow by shrinking", [](DbfHeader& h) { h.ShrinkField("Name", 301); },
         "Unable to shrink field \"Name\" size from 300 to 301"},
        {"shrink to nothing", [](DbfHeader& h) { h.ShrinkField("Amount", 0); },
         "Unable to shrink field \"Amount\" size from 10 to 0"},
    };
    for (const EditCase& c : edits) {
        SCOPED_TRACE(c.what);
        DbfHeader header = original;
        ExpectThrows([&] { c.edit(header); }, 105, c.message);
        EXPECT_EQ(header.GetBytes(), original.GetBytes()) << "a refused edit changed the header";
    }

    DbfHeader header = original;
    // Position 5 is the end of the five fields, so the new field starts at the old record length.
    header.AddField("Big", 5, 2, 3);  // a 64-bit integer field is always 8 wide
    EXPECT_EQ(header.GetField("big"), (DbfFieldLocation{original.GetRecordLength(), 8, 3}));
}

// Damaged headers (random bytes changed, the end cut off) are either
// refused with an Exception or read into a header whose locations stay
// inside the record; nothing reads outside the bytes (the sanitizers watch).
TEST(DbfHeaderTest, DamagedHeadersAreRefusedOrReadConsistently) {
    ScratchFolder folder;
    MakeOurTable(folder, "t");
    const std::vector<uint8_t> good = ReadBytes(folder.File("t.d"));
    // A fixed seed makes every run damage the same bytes, so a failure repeats.
    std::mt19937 random(20261213);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        // Prefix lengths run from 96 to 495 bytes, from cuts inside the descriptors to headers
        // followed by record data.
        std::vector<uint8_t> bytes(good.begin(), good.begin() + 96 + round % 400);
        // Round numbers give 1 to 4 overwrites; each one puts a random byte at a random index.
        for (int flips = 1 + round % 4; flips > 0; --flips) {
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        }
        try {
            const DbfHeader header = ReadHeaderFrom(bytes);
            ++accepted;
            // An accepted header's bytes must be exactly its header length.
            ASSERT_EQ(header.GetBytes().size(), header.GetHeaderLength());
            for (const std::string& name : header.GetFieldNames()) {
                try {
                    // An unsupported type may still throw 105 here; any other location must end
                    // inside the record.
                    const DbfFieldLocation location = header.GetField(name);
                    ASSERT_LE(location.offset + location.width, header.GetRecordLength()) << name;
                } catch (const SpecificException<105>&) {
                }
            }
        } catch (const Exception&) {
        }
    }
    // At least one damaged copy must be accepted, so the loop checks accepted headers as well as
    // refusals.
    EXPECT_GT(accepted, 0);
}

}  // namespace
