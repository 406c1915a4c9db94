// Tools we did not write read our files, and we read theirs: python3-dbf
// and pgdbf for data and memo files, XBase::Index (libdbd-xbase-perl)
// for the compound index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "codebase/engine/Table.h"

namespace xbase {
namespace {

using test::RunProgram;
using test::TempFolder;

// Absolute path of the interpreter that runs every python3-dbf script in these tests.
const char* const kPython = "/usr/bin/python3";

// Field positions 0 to 4 are the column numbers passed to every Set and Get call below, so
// reordering these entries breaks FillTable and the expected output of each test.
const std::vector<FieldDefinition> kPeerFields = {
    {"Id", 'I', 0}, {"Name", 'C', 12}, {"Amount", 'N', 10}, {"Ratio", 'B', 0}, {"Notes", 'M', 0}};

// Doubles that a reader printing with too few decimals, or decoding the
// bytes any other way, gets wrong.
const std::vector<double> kPeerDoubles = {
    -1.5, 3.141592653589793, 0.1, 2.0 / 3.0, -1e-200, 1.2345678901234567e-100, 1.7976931348623157e308,
    -4503599627370497.0, 0.0, -0.0, std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
// Below pgdbf's reach: it prints doubles with the field's decimals (at most 255).
const std::vector<double> kTinyDoubles = {5e-324, 2.2250738585072014e-308, 1e-300};

// Cycles through the shared doubles and then, when withTiny is set, through the tiny ones. With
// tiny values n is 13 + 3 = 16, so i = 14 gives k = 14 and the second tiny value. Without them n
// is 13, so i = 14 gives k = 1 and pi.
double RatioFor(int i, bool withTiny) {
    const size_t n = kPeerDoubles.size() + (withTiny ? kTinyDoubles.size() : 0);
    const size_t k = static_cast<size_t>(i) % n;
    return k < kPeerDoubles.size() ? kPeerDoubles[k] : kTinyDoubles[k - kPeerDoubles.size()];
}

// UTF-8 texts of one, two, three and four bytes a character.
std::string NameFor(int i) {
    // One name per byte width, with the row number appended so that every name differs. The
    // longest, for i = 57, is "Ωμέγα57": ten bytes plus two digits, which exactly fills the
    // 12-byte Name field while count stays below 100.
    static const char* const kNames[] = {"name", "Grüße", "Ωμέγα", "日本", "a😀b"};
    return kNames[i % 5] + std::to_string(i);
}

// The checks run in order, so a multiple of both 5 and 7 (35) gets an empty memo. Otherwise
// multiples of 7 get 3000 copies of one letter (i = 14 gives 'o'), multiples of 3 get short ASCII,
// and all other rows get multibyte text.
std::string NotesFor(int i) {
    if (i % 5 == 0) {
        return "";
    }
    if (i % 7 == 0) {
        return std::string(3000, static_cast<char>('a' + i % 26));
    }
    return i % 3 == 0 ? "note " + std::to_string(i) : "Notiz Nr. " + std::to_string(i) + " – Größe ½ € ✓ 日本語";
}

// Rows 0..count-1; every 9th row is deleted.
void FillTable(const TableFiles& files, int count, bool withTiny) {
    // No tags are created. The table is released when this function returns, before any peer reads
    // the files.
    auto table = Table::Create(files, kPeerFields, {});
    for (int i = 0; i < count; ++i) {
        table->BeginAppend();
        // Ids start negative: row 0 stores -20.
        table->SetInteger(0, i * 3 - 20);
        table->SetRaw(1, NameFor(i));
        table->SetInteger(2, i * 1000);
        table->SetDouble(3, RatioFor(i, withTiny));
        table->SetMemo(4, NotesFor(i));
        table->Commit();
        // Deletes the record just committed, so rows 4, 13, 22 and so on stay in the file with a
        // deletion mark.
        if (i % 9 == 4) {
            table->Delete();
        }
    }
}

// Hex of the value's bytes in host memory order, matching Python's struct.pack('<d') on a
// little-endian host. Comparing bytes tells 0.0 from -0.0, which == cannot.
std::string DoubleBytes(double value) {
    static const char* digits = "0123456789abcdef";
    uint8_t bytes[8];
    std::memcpy(bytes, &value, 8);
    std::string text;
    for (uint8_t c : bytes) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
    }
    return text;
}

// Peers look for .dbf and .fpt, while our table uses .d and .e. copy_file throws if the target
// already exists.
void CopyAsDbf(const TempFolder& folder, const std::string& table, const std::string& peerName) {
    std::filesystem::copy_file(folder.File(table + ".d"), folder.File(peerName + ".dbf"));
    std::filesystem::copy_file(folder.File(table + ".e"), folder.File(peerName + ".fpt"));
}

TEST(PeerTest, PythonDbfReadsOurTextsAndDoublesExactly) {
    TempFolder folder;
    const int count = 60;
    // With 16 ratios cycling over 60 rows, every double, tiny ones included, is written at least
    // three times.
    FillTable(folder.Table("t"), count, true);
    CopyAsDbf(folder, "t", "peer");
    // Texts come decoded as UTF-8; doubles as their 8 bytes.
    const std::string script =
        "import dbf,sys,struct\n"
        "t=dbf.Table(sys.argv[1]); t.open()\n"
        "for r in t:\n"
        "  name=r.name.rstrip(); notes=r.notes\n"
        "  print('D' if dbf.is_deleted(r) else ' ', '%d|%s|%d|%s|%s' % (r.id, name, r.amount, "
        "struct.pack('<d', r.ratio).hex(), notes), sep='')\n";
    int exitCode = -1;
    const std::string output = RunProgram({kPython, "-c", script, folder.File("peer.dbf")}, &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    std::ostringstream expected;
    for (int i = 0; i < count; ++i) {
        // Built like the script's print: a deletion flag and then fields joined by '|'. The script
        // strips trailing spaces from the padded Name field, so NameFor matches as is.
        expected << (i % 9 == 4 ? "D" : " ") << i * 3 - 20 << "|" << NameFor(i) << "|" << i * 1000 << "|"
                 << DoubleBytes(RatioFor(i, true)) << "|" << NotesFor(i) << "\n";
    }
    EXPECT_EQ(output, expected.str());
}

// pgdbf prints doubles as decimal text: each must read back as the same double.
bool SameDouble(const std::string& printed, double expected) {
    // NaN equals nothing, and its text depends on sign, so only the printed spelling is checked.
    if (std::isnan(expected)) {
        return printed == "nan" || printed == "-nan";
    }
    char* end = nullptr;
    // The whole cell must parse, and the bytes must match, so "-0" must come back as -0.0. strtod
    // also accepts "inf" and "-inf".
    const double value = std::strtod(printed.c_str(), &end);
    return *end == '\0' && DoubleBytes(value) == DoubleBytes(expected);
}

TEST(PeerTest, PgdbfReadsOurTextsAndDoublesExactly) {
    TempFolder folder;
    const int count = 60;
    // Tiny doubles are left out because pgdbf cannot print them exactly.
    FillTable(folder.Table("t"), count, false);
    CopyAsDbf(folder, "t", "peer");
    int exitCode = -1;
    const std::string output = RunProgram({"pgdbf", "-m", folder.File("peer.fpt"), folder.File("peer.dbf")}, &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    // Rows between the COPY line and the end mark; pgdbf leaves deleted rows out.
    std::istringstream lines(output);
    std::string line;
    std::vector<std::vector<std::string>> rows;
    bool inCopy = false;
    while (std::getline(lines, line)) {
        // rfind with position 0 tests whether the line starts with \COPY.
        if (line.rfind("\\COPY", 0) == 0) {
            inCopy = true;
        } else if (line == "\\.") {
            inCopy = false;
        } else if (inCopy) {
            std::vector<std::string> cells;
            std::istringstream cellStream(line);
            for (std::string cell; std::getline(cellStream, cell, '\t');) {
                cells.push_back(cell);
            }
            // getline yields no cell after a trailing tab, so an empty last field (an empty memo
            // on every fifth row) is added back to keep five cells.
            if (!line.empty() && line.back() == '\t') {
                cells.emplace_back();
            }
            rows.push_back(cells);
        }
    }
    // Walks expected rows in order, skipping deleted ones. Of 60 rows, 7 are deleted, so 53 rows
    // must appear in the output.
    size_t row = 0;
    for (int i = 0; i < count; ++i) {
        if (i % 9 == 4) {
            continue;
        }
        ASSERT_LT(row, rows.size());
        const std::vector<std::string>& cells = rows[row++];
        ASSERT_EQ(cells.size(), 5u) << line;
        EXPECT_EQ(cells[0], std::to_string(i * 3 - 20));
        EXPECT_EQ(cells[1], NameFor(i));
        EXPECT_EQ(cells[2], std::to_string(i * 1000));
        EXPECT_TRUE(SameDouble(cells[3], RatioFor(i, false))) << "row " << i << ": " << cells[3];
        EXPECT_EQ(cells[4], NotesFor(i)) << "row " << i;
    }
    EXPECT_EQ(row, rows.size());
}

// Python writes a Visual FoxPro table with the same field layout and deletes its second record. We
// must read it and then append to it.
TEST(PeerTest, WeReadAndExtendATableWrittenByPythonDbf) {
    TempFolder folder;
    const std::string script =
        "import dbf,sys\n"
        "t=dbf.Table(sys.argv[1], 'ID I; NAME C(12); AMOUNT N(10,0); RATIO B; NOTES M', dbf_type='vfp')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append((1, 'Ann', 100, 0.25, 'memo one'))\n"
        "t.append((-2, 'Bob', -5, -1.5, ''))\n"
        "t.append((3, 'Cy', 7, 2.0, 'x'*3000))\n"
        "dbf.delete(t[1])\n"
        "t.close()\n";
    int exitCode = -1;
    const std::string created = RunProgram({kPython, "-c", script, folder.File("peer.dbf")}, &exitCode);
    ASSERT_EQ(exitCode, 0) << created;
    // Our engine finds a table by the .d and .e extensions, so the peer's files are renamed before
    // opening.
    std::filesystem::rename(folder.File("peer.dbf"), folder.File("p.d"));
    std::filesystem::rename(folder.File("peer.fpt"), folder.File("p.e"));

    // Run against both a read-only and a writable open. With no tag selected, Skip also visits the
    // deleted record, which keeps its values.
    const auto check = [](Table& table) {
        ASSERT_EQ(table.RecordCount(), 3u);
        ASSERT_TRUE(table.Top());
        EXPECT_EQ(table.GetInteger(0), 1);
        // GetRaw returns the field padded with spaces to its full 12 bytes.
        EXPECT_EQ(table.GetRaw(1), "Ann         ");
        EXPECT_EQ(table.GetInteger(2), 100);
        EXPECT_DOUBLE_EQ(table.GetDouble(3), 0.25);
        EXPECT_EQ(table.GetMemo(4), "memo one");
        EXPECT_FALSE(table.IsDeleted());
        ASSERT_TRUE(table.Skip());
        EXPECT_TRUE(table.IsDeleted());
        EXPECT_EQ(table.GetInteger(2), -5);
        EXPECT_DOUBLE_EQ(table.GetDouble(3), -1.5);
        EXPECT_EQ(table.GetMemo(4), "");
        ASSERT_TRUE(table.Skip());
        EXPECT_EQ(table.GetMemo(4), std::string(3000, 'x'));
    };
    {
        // Each scope destroys its table before the next open and before the files are copied back.
        auto table = Table::Open(folder.Table("p"), OpenMode::ReadOnly);
        check(*table);
    }
    {
        auto table = Table::Open(folder.Table("p"), OpenMode::ReadWrite);
        check(*table);
        table->BeginAppend();
        table->SetInteger(0, 4);
        table->SetRaw(1, "Dee");
        table->SetInteger(2, 8);
        table->SetDouble(3, 0.5);
        table->SetMemo(4, "added by us");
        table->Commit();
    }
    // Python must still read the three original records, including the deleted one, plus the
    // record we appended.
    CopyAsDbf(folder, "p", "back");
    const std::string readBack = RunProgram(
        {kPython, "-c",
         "import dbf,sys\nt=dbf.Table(sys.argv[1]); t.open()\nfor r in t: print(r.id, r.name.strip(), r.ratio, len(r.notes), r.notes[:11])\n",
         folder.File("back.dbf")},
        &exitCode);
    ASSERT_EQ(exitCode, 0) << readBack;
    EXPECT_EQ(readBack, "1 Ann 0.25 8 memo one\n-2 Bob -1.5 0 \n3 Cy 2.0 3000 xxxxxxxxxxx\n4 Dee 0.5 11 added by us\n");
}

// Works like DoubleBytes but on string bytes. Using unsigned char keeps bytes of 0x80 and above
// from sign-extending.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
    }
    return text;
}

TEST(PeerTest, XBaseIndexListsTheSameEntriesAsOurWalk) {
    TempFolder folder;
    const std::vector<TagDefinition> tags = {
        {"Id_tag", "ASCEND(Id)", ".NOT. DELETED()", true, false},
        {"Name_tag", "UPPER(Name)", "", false, false},
        {"Mixed_tag", "SUBSTR(Name,1,5)+DESCEND(Id)", ".NOT. DELETED()", false, false},
        {"AmountText", "STR(Amount,10,0)", "", false, false},
        {"Ratio_desc", "Ratio", "", false, true},
        {"Recno_tag", "UPPER(SUBSTR(Name,1,3))+STR(RECNO(),10,0)", "", false, false},
        // Filtered tags as the job and audit tables declare them.
        {"Even_tag", "ASCEND(Id)+ASCEND(Amount)", "BITVAL(Id, 0) = 0 .AND. .NOT. DELETED()", false, false},
        {"Amount_tag", "STR(Amount,5,0)", "Amount <> 0 .AND. Amount >= -250", false, false},
    };
    {
        auto table = Table::Create(folder.Table("t"), kPeerFields, tags);
        // Ids are scrambled over -5000 to 5006, names repeat with 211 suffixes, and about one row
        // in 11 is deleted (364 of 4000). This leaves duplicates and unfiltered gaps for each tag
        // to order.
        for (int i = 0; i < 4000; ++i) {
            table->BeginAppend();
            table->SetInteger(0, (i * 7919) % 10007 - 5000);
            table->SetRaw(1, (i % 3 ? "name" : "Name") + std::to_string(i % 211));
            table->SetInteger(2, (i * 31) % 977 - 300);
            table->SetDouble(3, ((i * 13) % 101) / 4.0 - 10);
            table->Commit();
            if (i % 11 == 3) {
                table->Delete();
            }
        }
    }
    // XBase::Index reads the compound index under the .cdx extension with type 'C'.
    std::filesystem::copy_file(folder.File("t.x"), folder.File("t.cdx"));
    const std::string script =
        "use XBase::Index;\n"
        "my ($file, $tag) = @ARGV;\n"
        "my $index = XBase::Index->new($file, tag => $tag, type => 'C') or die XBase::Index->errstr;\n"
        "$index->prepare_select or die $index->errstr;\n"
        "while (my ($key, $recno) = $index->fetch) { print unpack('H*', $key), \" $recno\\n\"; }\n";
    auto table = Table::Open(folder.Table("t"), OpenMode::ReadOnly);
    int exitCode = -1;
    const std::string names =
        RunProgram({"perl", "-MXBase::Index", "-e", "print join(',', XBase::Index->new($ARGV[0], type => 'C')->tags)",
                    folder.File("t.cdx")},
                   &exitCode);
    // The file stores tag names upper-cased and sorted byte-wise: "AMOUNTTEXT" precedes
    // "AMOUNT_TAG" because 'T' (0x54) is below '_' (0x5F).
    EXPECT_EQ(names, "AMOUNTTEXT,AMOUNT_TAG,EVEN_TAG,ID_TAG,MIXED_TAG,NAME_TAG,RATIO_DESC,RECNO_TAG");
    for (const TagDefinition& tag : tags) {
        std::vector<std::string> ours;
        // Our keys are trimmed of trailing pad before hexing so they can equal the keys the Perl
        // fetch prints.
        char pad = ' ';
        if (tag.name == "Id_tag" || tag.name == "Ratio_desc") {
            pad = '\0';  // binary keys are compressed with zero bytes
        }
        table->ForEachEntry(tag.name, [&](const std::string& key, uint32_t recno) {
            // A key made entirely of pad yields npos and so an empty hex string.
            const size_t end = key.find_last_not_of(pad);
            ours.push_back(Hex(key.substr(0, end == std::string::npos ? 0 : end + 1)) + " " + std::to_string(recno));
        });
        if (tag.descending) {
            // The file keeps ascending order; the walk reverses it.
            std::reverse(ours.begin(), ours.end());
        }
        const std::string output =
            RunProgram({"perl", "-e", script, folder.File("t.cdx"), table->StoredTagName(tag.name)}, &exitCode);
        ASSERT_EQ(exitCode, 0) << tag.name << output;
        std::vector<std::string> theirs;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            theirs.push_back(line);
        }
        // A floor on entry counts stops two empty lists from passing. Even_tag keeps only even
        // ids, about half the rows.
        EXPECT_GT(ours.size(), tag.name == "Even_tag" ? 1500u : 3000u) << tag.name;
        EXPECT_EQ(theirs, ours) << tag.name;
    }
}

}  // namespace
}  // namespace xbase
