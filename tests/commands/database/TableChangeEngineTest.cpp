/*
 * Exercises the downgrade engine's table rewrite on a two-record table t with fields F1, F2, F3:
 * removing a field, adding one in a removed field's place, renaming, and shrinking a text field.
 * The fixture writes the input table, then RewriteTable writes t.d into a separate out folder;
 * results are read back through ReadTable and the data file's header. Further tests cover refused
 * change sets, damaged input, the end-of-file mark, TableRewriter going past a missing table, an
 * outside reader, and how FieldChange orders in a set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DowngradeTestSupport.h"
#include "base/Exception.h"
#include "codebase/DbfHeader.h"
#include "commands/database/downgrade/TableChangeEngine.h"
#include "tests/support/TextFile.h"

using namespace cloud;
using namespace downgrade_test;

namespace {

// The worked example: F1 (4 bytes), F2 (10), F3 (4) at offsets 1, 5, 15.
const FieldInfo kExampleFields[] = {
    {"F1", FieldInfo::Int32}, {"F2", FieldInfo::Character, 10}, {"F3", FieldInfo::Int32}};
// Per record: one flag byte, then 4 + 10 + 4, so 19 bytes before any change.
const StaticTableStructure kExampleStructure(kExampleFields, 3);

class TableChangeEngineTest : public ::testing::Test {
protected:
    // The output folder sits inside the input one, so each test writes t.d into out beside the
    // untouched input t.d. The two records are (7, abc, 70) and (8, defgh, 80).
    void SetUp() override {
        input = m_folder.Path().string();
        output = (m_folder.Path() / "out").string();
        std::filesystem::create_directories(output);
        WriteTable(input, "t", kExampleStructure,
                   {[](ICodeBaseTable& t) { t.SetInt(0, 7); t.SetString(1, "abc"); t.SetInt(2, 70); },
                    [](ICodeBaseTable& t) { t.SetInt(0, 8); t.SetString(1, "defgh"); t.SetInt(2, 80); }});
    }

    // On an exception the capture is ended before rethrowing, so stdout is restored and the test's
    // catch sees the engine's own exception.
    std::string Rewrite(const std::set<FieldChange>& changes) {
        testing::internal::CaptureStdout();
        try {
            RewriteTable(input, output, "t", changes);
        } catch (...) {
            testing::internal::GetCapturedStdout();
            throw;
        }
        return testing::internal::GetCapturedStdout();
    }

    uint16_t OutputRecordLength() const {
        std::ifstream in(output + "/t.d", std::ios::binary);
        return ReadDbfHeader(in).GetRecordLength();
    }

    TempFolder m_folder;
    std::string input;
    std::string output;
};

TEST_F(TableChangeEngineTest, RemovingAFieldCutsItsBytesFromEveryRecord) {
    const std::string lines = Rewrite({MakeRemoveChange("F2")});
    EXPECT_EQ(lines, "Processing table " + input + "/t.d...\nDone processing table " + input + "/t.d\n");
    // 19 bytes less F2's 10 leaves 9. The values read back show F3's bytes moved up next to F1.
    EXPECT_EQ(OutputRecordLength(), 9);
    std::vector<std::pair<int, int>> values;
    const auto names = ReadTable(output, "t", [&](ICodeBaseTable& t) { values.emplace_back(t.GetInt(0), t.GetInt(1)); });
    EXPECT_EQ(names, (std::vector<std::string>{"F1", "F3"}));
    EXPECT_EQ(values, (std::vector<std::pair<int, int>>{{7, 70}, {8, 80}}));
}

TEST_F(TableChangeEngineTest, AddedFieldTakesTheRemovedFieldsPlaceWithAnEmptyValue) {
    // F2's 10 bytes go and F4 gets 3, so the record is 19 - 10 + 3 = 12 bytes. The 3 is the last
    // argument of MakeAddChange; the one before it is the type. F4's bytes start at offset 5,
    // after the flag and F1.
    Rewrite({MakeRemoveChange("F2"), MakeAddChange("F4", 1, 4, 3)});
    EXPECT_EQ(OutputRecordLength(), 12);
    const std::string bytes = testsupport::ReadTextFile(output + "/t.d");
    std::ifstream in(output + "/t.d", std::ios::binary);
    const size_t headerLength = ReadDbfHeader(in).GetHeaderLength();
    // flag, F1, then F4 = two zero bytes and a blank, then F3.
    EXPECT_EQ(bytes.substr(headerLength + 5, 3), std::string("\0\0 ", 3));
    std::vector<std::string> rows;
    const auto names = ReadTable(output, "t", [&](ICodeBaseTable& t) {
        rows.push_back(std::to_string(t.GetInt(0)) + "|" + t.GetString(1) + "|" + std::to_string(t.GetInt(2)));
    });
    EXPECT_EQ(names, (std::vector<std::string>{"F1", "F4", "F3"}));
    EXPECT_EQ(rows, (std::vector<std::string>{"7||70", "8||80"}));
}

TEST_F(TableChangeEngineTest, RenamesOnlyCopyRecordsUnchanged) {
    Rewrite({MakeRenameChange("F2", "G2")});
    const std::string in = testsupport::ReadTextFile(input + "/t.d");
    const std::string out = testsupport::ReadTextFile(output + "/t.d");
    std::ifstream header(input + "/t.d", std::ios::binary);
    const size_t headerLength = ReadDbfHeader(header).GetHeaderLength();
    // Equal sizes and equal bytes after the header: a rename touches only the field descriptors.
    ASSERT_EQ(in.size(), out.size());
    EXPECT_EQ(in.substr(headerLength), out.substr(headerLength));
    EXPECT_EQ(ReadTable(output, "t", [](ICodeBaseTable&) {}), (std::vector<std::string>{"F1", "G2", "F3"}));
}

// A shrunk text field must not claim more bytes than it now holds.
TEST_F(TableChangeEngineTest, ShrinkingATextFieldLowersItsStoredLength) {
    // 19 - (10 - 5) = 14. The stored values come back as abc and def.
    Rewrite({MakeShrinkChange("F2", 5)});
    EXPECT_EQ(OutputRecordLength(), 14);
    std::vector<std::string> texts;
    ReadTable(output, "t", [&](ICodeBaseTable& t) { texts.push_back(t.GetString(1)); });
    EXPECT_EQ(texts, (std::vector<std::string>{"abc", "def"}));
}

TEST_F(TableChangeEngineTest, ShrinkCutsOnACharacterBoundary) {
    // After ab comes a two-byte sequence. The limit that kept three bytes of defgh would split it
    // after its first byte, so the cut falls back to ab.
    WriteTable(input, "u", kExampleStructure,
               {[](ICodeBaseTable& t) { t.SetInt(0, 1); t.SetString(1, "ab\xC3\xA9z"); t.SetInt(2, 2); }});
    testing::internal::CaptureStdout();
    RewriteTable(input, output, "u", {MakeShrinkChange("F2", 5)});
    testing::internal::GetCapturedStdout();
    std::string text;
    ReadTable(output, "u", [&](ICodeBaseTable& t) { text = t.GetString(1); });
    EXPECT_EQ(text, "ab");
}

struct RefusedChanges {
    const char* name;
    std::set<FieldChange> changes;
    std::string message;
};

// A successful rewrite first puts an output in place. Each refused set must then throw its exact
// message, leave that t.d byte for byte as it was, and leave no t.d.partial beside it.
TEST_F(TableChangeEngineTest, RefusedChangeSetsNameTheProblemAndKeepAnEarlierOutput) {
    Rewrite({MakeRemoveChange("F2")});
    const std::string earlier = testsupport::ReadTextFile(output + "/t.d");
    // Two shrinks of one field differ only in length, so the set keeps both. Additions alone
    // change no existing field. Type 6 is refused even beside a valid removal.
    const RefusedChanges cases[] = {
        {"non-adjacent", {MakeRemoveChange("F1"), MakeRemoveChange("F3")}, "Non-adjacent field removal is not supported"},
        {"shrink and remove", {MakeRemoveChange("F1"), MakeShrinkChange("F2", 5)}, "Shrinking and removing are not supported"},
        {"two shrinks", {MakeShrinkChange("F2", 5), MakeShrinkChange("F2", 4)}, "Shrinking multiple fields is not supported"},
        {"additions only", {MakeAddChange("F9", 0, 1, 4)}, "There are no changed fields in the table"},
        {"unknown field", {MakeRemoveChange("NOPE")},
         "Invalid field name \"NOPE\": the table " + input + "/t.d has no such field"},
        {"added memo", {MakeRemoveChange("F2"), MakeAddChange("F9", 0, 6, 4)},
         "Field type \"6\" support is not implemented yet."},
    };
    for (const RefusedChanges& item : cases) {
        SCOPED_TRACE(item.name);
        try {
            Rewrite(item.changes);
            ADD_FAILURE() << "no failure";
        } catch (const Exception& failure) {
            EXPECT_EQ(std::string(failure.what()), item.message);
        }
        EXPECT_EQ(testsupport::ReadTextFile(output + "/t.d"), earlier);
        EXPECT_FALSE(std::filesystem::exists(output + "/t.d.partial"));
    }
}

TEST_F(TableChangeEngineTest, DamagedDataFilesAreRefusedWithTheirFault) {
    const std::string whole = testsupport::ReadTextFile(input + "/t.d");
    std::ifstream header(input + "/t.d", std::ios::binary);
    const size_t headerLength = ReadDbfHeader(header).GetHeaderLength();
    struct Damage {
        const char* name;
        std::string bytes;
        std::string messageStart;
    };
    std::string noTerminator = whole.substr(0, headerLength);
    // The first 32 bytes, the fixed part of the header, stay as they are. Every 0x0D after them,
    // among the field descriptors, becomes X.
    for (size_t i = 32; i < noTerminator.size(); ++i) {
        if (noTerminator[i] == '\x0D') noTerminator[i] = 'X';
    }
    // The partial-record message gives the offset where the three stray bytes begin, which is the
    // old file size. Only the start of each message is compared, every failure must carry code
    // 101, and the input must be left as written.
    const Damage cases[] = {
        {"partial last record", whole + "xyz",
         "Incomplete record in table " + input + "/t.d at " + std::to_string(whole.size()) + " offset"},
        {"no terminator", noTerminator, "Invalid header: no field descriptor terminators."},
        {"header longer than the file", whole.substr(0, 40), "Invalid header"},
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.name);
        std::ofstream(input + "/t.d", std::ios::binary | std::ios::trunc) << damage.bytes;
        try {
            Rewrite({MakeRemoveChange("F2")});
            ADD_FAILURE() << "no failure";
        } catch (const Exception& failure) {
            EXPECT_EQ(std::string(failure.what()).substr(0, damage.messageStart.size()), damage.messageStart);
            EXPECT_EQ(failure.Code(), 101);
        }
        EXPECT_EQ(testsupport::ReadTextFile(input + "/t.d"), damage.bytes);
    }
}

// Other writers end the file with an end-of-file mark after the records.
TEST_F(TableChangeEngineTest, EndOfFileMarkIsKeptNotTakenForARecord) {
    const std::string whole = testsupport::ReadTextFile(input + "/t.d");
    // 0x1A goes after the last record. The output must end with it too and still hold exactly the
    // two records.
    std::ofstream(input + "/t.d", std::ios::binary | std::ios::trunc) << whole << '\x1A';
    Rewrite({MakeRemoveChange("F2")});
    const std::string out = testsupport::ReadTextFile(output + "/t.d");
    EXPECT_EQ(out.back(), '\x1A');
    std::vector<int> ids;
    ReadTable(output, "t", [&](ICodeBaseTable& t) { ids.push_back(t.GetInt(0)); });
    EXPECT_EQ(ids, (std::vector<int>{7, 8}));
}

TEST_F(TableChangeEngineTest, MissingTableIsReportedAndTheNextIsProcessed) {
    // The rewriter writes into a downgrade_x folder inside input. A missing table is reported on
    // the first output line, and the next table is still rewritten.
    TableRewriter rewriter(input, "x");
    rewriter.AddChange("a_missing", MakeRemoveChange("F2"));
    rewriter.AddChange("t", MakeRemoveChange("F2"));
    testing::internal::CaptureStdout();
    rewriter.Apply();
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lines.substr(0, lines.find('\n')),
              "Table a_missing not found at " + input + "/a_missing.d");
    EXPECT_TRUE(std::filesystem::exists(input + "/downgrade_x/t.d"));
    EXPECT_FALSE(std::filesystem::exists(input + "/downgrade_x/a_missing.d"));
}

// Another reader sees the new layout: the right columns, the records
// without the deleted one, and the values in place.
TEST_F(TableChangeEngineTest, PgdbfReadsTheRewrittenTable) {
    WriteTable(input, "p", kExampleStructure,
               {[](ICodeBaseTable& t) { t.SetInt(0, 1); t.SetString(1, "a"); t.SetInt(2, 10); },
                [](ICodeBaseTable& t) { t.SetInt(0, 2); t.SetString(1, "b"); t.SetInt(2, 20); },
                [](ICodeBaseTable& t) { t.SetInt(0, 3); t.SetString(1, "c"); t.SetInt(2, 30); }});
    {
        // The second record marked deleted.
        std::ifstream header(input + "/p.d", std::ios::binary);
        const DbfHeader read = ReadDbfHeader(header);
        std::fstream file(input + "/p.d", std::ios::binary | std::ios::in | std::ios::out);
        // Record two's flag byte sits at header length plus one record length. The block closes
        // the stream so the mark is on disk before the rewrite reads the file.
        file.seekp(read.GetHeaderLength() + read.GetRecordLength());
        file.put('*');
    }
    testing::internal::CaptureStdout();
    RewriteTable(input, output, "p", {MakeRemoveChange("F2")});
    testing::internal::GetCapturedStdout();
    int exitCode = -1;
    // pgdbf must exit 0, list the columns in lower case without f2, and carry rows 1/10 and 3/30
    // with nothing from the marked record.
    const std::string text = xbase::test::RunProgram({"pgdbf", output + "/p.d"}, &exitCode);
    ASSERT_EQ(exitCode, 0) << text;
    EXPECT_NE(text.find("CREATE TABLE p (f1 INTEGER, f3 INTEGER)"), std::string::npos) << text;
    EXPECT_NE(text.find("\n1\t10\n3\t30\n\\.\n"), std::string::npos) << text;
}

TEST(FieldChangeOrder, AdditionsComeFirstAndTypeTakesNoPart) {
    // These are four distinct changes. The Y inserted next differs only in MakeAddChange's type
    // argument and counts as a duplicate, so the size stays 4. Additions sort by their second
    // argument, Y (6) before X (7), and both come before the removal.
    std::set<FieldChange> changes{MakeRemoveChange("A"), MakeAddChange("X", 7, 4, 52),
                                  MakeAddChange("Y", 6, 3, 1), MakeRenameChange("B", "C")};
    changes.insert(MakeAddChange("Y", 6, 4, 1));
    ASSERT_EQ(changes.size(), 4u);
    auto it = changes.begin();
    EXPECT_EQ(it->TargetName, "Y");
    EXPECT_EQ((++it)->TargetName, "X");
    EXPECT_EQ((++it)->Kind, FieldChangeKind::Remove);
}

}  // namespace
