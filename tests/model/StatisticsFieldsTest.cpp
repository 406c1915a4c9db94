/*
 * Tests the statistics field descriptor table and the short codes built on it. The table has 967
 * rows, and the per-data-source blocks hold 22 slots each for backup and for restore. The layout
 * verified here is field = 55 + 22·source + slot, plus 440 for restore, with rows 407..450 left
 * empty. Codes of two characters, or three with a leading R for restore fields, map back to fields
 * through the lookup functions. FieldTableCheckTest gives small handmade tables to
 * CheckFieldDescriptorTable and inspects the recorded assertion texts and the resulting
 * ShortNameIndex. PluginFieldSectionCheckTest alters a copy of the real table so that
 * CheckPluginFieldSection has faults to report.
 */
#include "model/StatisticsFields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/AssertionRecorder.h"

namespace {

// Expression text recorded by CheckPluginFieldSection when a row's code differs from the code
// computed for its slot. The right-hand side exempts rows whose descriptor is invalid.
const std::string SectionAssertion =
    "GetFieldDescriptors()[fieldIndex].ShortName == shortName || "
    "!IsValidDescriptor(GetFieldDescriptors()[fieldIndex])";

}  // namespace

// CheckFieldDescriptors checks the real table. The streamed front() is evaluated only when the
// expectation fails, so the list is never empty at that point.
TEST(StatisticsFieldTableTest, StartUpCheckReportsNothing) {
    testsupport::AssertionRecorder assertions;
    CheckFieldDescriptors();
    EXPECT_EQ(assertions.Expressions().size(), 0u) << assertions.Expressions().front();
}

// GetFieldDescriptors() must return a reference into the same storage as the table's first row.
// The 44 rows from 407 to 450 are empty with Field -1. Each other row has Field equal to its
// index, a type other than RealNumber and a unique Name, which leaves 923 valid rows.
TEST(StatisticsFieldTableTest, ShapeOfTheTable) {
    const auto table = FieldDescriptorTable();
    ASSERT_EQ(table.size(), 967u);
    EXPECT_EQ(&GetFieldDescriptors(), &table[0]);
    std::set<std::string> names;
    int32_t valid = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const StatisticsFieldDescriptor& row = table[i];
        if (i >= 407 && i <= 450) {
            EXPECT_FALSE(IsValidDescriptor(row)) << i;
            EXPECT_EQ(row.Field, -1) << i;
            EXPECT_TRUE(row.ShortName.empty() && row.Name.empty() && row.Description.empty());
            continue;
        }
        ASSERT_TRUE(IsValidDescriptor(row)) << i;
        EXPECT_EQ(row.Field, static_cast<int32_t>(i));
        EXPECT_NE(row.Type, StatisticsFieldType::RealNumber);
        EXPECT_TRUE(names.insert(row.Name).second) << "duplicate name " << row.Name;
        ++valid;
    }
    EXPECT_EQ(valid, 967 - 44);
    // Rows 957..966 are the free-text columns: row 957 has code "00" and row 966 has code "09"
    // with an empty description.
    EXPECT_EQ(table[957].ShortName, "00");
    EXPECT_EQ(table[966].Name, "FreeTextColumn09");
    EXPECT_EQ(table[966].Description, "");
    EXPECT_EQ(table[17].ShortName, "VN");
    EXPECT_EQ(table[53].Name, "StatisticsType");
}

// Recomputes the per-data-source rows from the naming rule, independently
// of the literal table.
TEST(StatisticsFieldTableTest, PerDataSourceRowsFollowTheRule) {
    // letters[source - 1] is the data source letter, and sources 2 and 7 both use 'S'. slots[slot]
    // is the slot character across 22 slots. Positions 6 and 7 hold '7' then '6', which is why the
    // literal is split there.
    const char letters[] = "FSQXRNSWTZPYCHLVBKGJ";
    const char slots[] = "0123457" "6BL89AIRGQJOKM@";
    const char* prefixes[] = {"PluginFileSystem", "PluginSystemState", "PluginMsSql",
                              "PluginSlExchange", "PluginRemovableMedia", "PluginNetworkShares",
                              "PluginVssSystemState", "PluginVMWare", "PluginTotal",
                              "PluginVssMsSql", "PluginVssSharePoint", "PluginOracle",
                              "PluginSims", "PluginVssHyperV", "PluginMySql", "PluginVDR",
                              "PluginBMR", "PluginLinuxSystemState", "PluginExchangeOnline",
                              "PluginOneDriveOnline"};
    // Field type of each of the 22 slots; the same list applies to every source and to restore
    // rows.
    const StatisticsFieldType::Enum types[] = {
        StatisticsFieldType::Status,   StatisticsFieldType::IntNumber,
        StatisticsFieldType::IntNumber, StatisticsFieldType::Size,
        StatisticsFieldType::Size,     StatisticsFieldType::Size,
        StatisticsFieldType::IntNumber, StatisticsFieldType::Size,
        StatisticsFieldType::ColorBar, StatisticsFieldType::Time,
        StatisticsFieldType::IntNumber, StatisticsFieldType::Size,
        StatisticsFieldType::IntNumber, StatisticsFieldType::IntNumber,
        StatisticsFieldType::IntNumber, StatisticsFieldType::Time,
        StatisticsFieldType::Status,   StatisticsFieldType::Status,
        StatisticsFieldType::Time,     StatisticsFieldType::String,
        StatisticsFieldType::IntNumber, StatisticsFieldType::IntNumber};
    const auto table = FieldDescriptorTable();
    for (int restore = 0; restore < 2; ++restore) {
        for (int source = 1; source <= 20; ++source) {
            for (int slot = 0; slot < 22; ++slot) {
                // Source 1 slot 0 gives 77, or 517 for restore. Source 20 slot 21 restore gives 77
                // + 418 + 21 + 440 = 956, the last restore plugin field.
                const int field = 77 + (source - 1) * 22 + slot + restore * 440;
                const StatisticsFieldDescriptor& row = table[static_cast<size_t>(field)];
                // The backup blocks of sources 16 and 17 span 77 + 15·22 = 407 through 450, which
                // are exactly the empty rows.
                if (!restore && (source == 16 || source == 17)) {
                    EXPECT_FALSE(IsValidDescriptor(row));
                    continue;
                }
                // The code is an optional "R" followed by the source letter and the slot
                // character. For example, restore, source 1, slot 0 gives "RF0".
                const std::string code =
                    std::string(restore ? "R" : "") + letters[source - 1] + slots[slot];
                EXPECT_EQ(row.ShortName, code) << field;
                // rfind with position 0 returning 0 is a starts-with test on the name prefix.
                EXPECT_EQ(row.Name.rfind(std::string(prefixes[source - 1]) + "-" +
                                             (restore ? "Restore-" : ""),
                                         0),
                          0u)
                    << row.Name;
                EXPECT_EQ(row.Type, types[slot]) << field;
                // Only restore rows have descriptions ending in " (restore)".
                EXPECT_EQ(row.Description.ends_with(" (restore)"), restore == 1) << field;
            }
        }
    }
    EXPECT_EQ(table[77].Description, "Files and Folders status");
    EXPECT_EQ(table[517].Name, "PluginFileSystem-Restore-LastSessionStatus");
}

// Restore fields include the small group 48..50 and the plugin block 517..956. Fields 51, 516 (the
// last backup plugin field) and 957 (the first free-text column) are not restore fields. Negative
// values, 407..450 and 967 or above are invalid.
TEST(StatisticsFieldTableTest, FieldValidityAndRestoreSection) {
    struct Case {
        int32_t field;
        bool valid;
        bool restore;
    };
    const Case cases[] = {
        {-1, false, false},  {0, true, false},    {47, true, false},  {48, true, true},
        {50, true, true},    {51, true, false},   {406, true, false}, {407, false, false},
        {428, false, false}, {450, false, false}, {451, true, false}, {516, true, false},
        {517, true, true},   {847, true, true},   {956, true, true},  {957, true, false},
        {966, true, false},  {967, false, false}, {INT32_MIN, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidStatisticsField(c.field), c.valid) << c.field;
        EXPECT_EQ(StatisticsField::IsRestoreStatisticsField(c.field), c.restore) << c.field;
    }
}

// Field 49 is a restore field and so has a three-character code. For an empty row or an index past
// the table, StatisticsFieldShortName returns "" and records the expression "false".
TEST(StatisticsFieldTableTest, ShortNameOfFieldAssertsOnInvalidField) {
    testsupport::AssertionRecorder assertions;
    EXPECT_EQ(StatisticsFieldShortName(17), "VN");
    EXPECT_EQ(StatisticsFieldShortName(49), "RDF");
    EXPECT_EQ(assertions.Expressions().size(), 0u);
    EXPECT_EQ(StatisticsFieldShortName(408), "");
    EXPECT_EQ(StatisticsFieldShortName(967), "");
    EXPECT_EQ(assertions.Expressions(), (std::vector<std::string>{"false", "false"}));
}

// 55 + 22·source is the same as 77 + 22·(source - 1). Slots 6 and 7 print as '7' and '6'. Sources
// 2 and 7 both print "S0" for slot 0 even though they are fields 99 and 209.
TEST(StatisticsFieldTableTest, PluginFieldIndexFormula) {
    struct Case {
        int32_t source;
        int32_t slot;
        bool restore;
        int32_t field;
        const char* code;
    };
    const Case cases[] = {
        {1, 0, false, 77, "F0"},   {20, 21, false, 516, "J@"}, {1, 0, true, 517, "RF0"},
        {20, 21, true, 956, "RJ@"}, {2, 0, false, 99, "S0"},    {7, 0, false, 209, "S0"},
        {7, 0, true, 649, "RS0"},   {1, 6, false, 83, "F7"},    {1, 7, false, 84, "F6"},
        {2, 19, false, 118, "SK"},  {17, 0, true, 869, "RB0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PluginStatisticsFieldIndex(c.source, c.slot, c.restore), c.field);
        EXPECT_EQ(PluginStatisticsFieldIndex(c.source, c.slot, c.restore),
                  55 + 22 * c.source + c.slot + (c.restore ? 440 : 0));
        EXPECT_EQ(PluginStatisticsFieldShortName(c.source, c.slot, c.restore), c.code);
    }
    // No range check: data source 16 backup addresses an empty row.
    EXPECT_EQ(PluginStatisticsFieldIndex(16, 0, false), 407);
}

// DataSourceShortName gives one letter for 1..20 and "" outside that range.
// DataSourceFromShortName accepts exactly one upper-case source letter; "A", "f", "FS" and "" give
// Undefined. Because 2 and 7 share 'S', the letter of 7 reads back as 2.
TEST(StatisticsFieldTableTest, DataSourceLetters) {
    EXPECT_EQ(DataSourceShortName(1), "F");
    EXPECT_EQ(DataSourceShortName(7), "S");
    EXPECT_EQ(DataSourceShortName(20), "J");
    for (int32_t bad : {0, 21, -1}) {
        EXPECT_EQ(DataSourceShortName(bad), "") << bad;
    }
    struct Case {
        const char* text;
        DataSource::Enum source;
    };
    const Case cases[] = {{"F", DataSource::FileSystem}, {"S", DataSource::SystemState},
                          {"K", DataSource::LinuxSystemState}, {"J", DataSource::OneDriveOnline},
                          {"A", DataSource::Undefined}, {"f", DataSource::Undefined},
                          {"FS", DataSource::Undefined}, {"", DataSource::Undefined}};
    for (const Case& c : cases) {
        EXPECT_EQ(DataSourceFromShortName(c.text), c.source) << c.text;
    }
    for (int32_t source = 1; source <= 20; ++source) {
        const DataSource::Enum back = DataSourceFromShortName(DataSourceShortName(source));
        EXPECT_EQ(back, source == 7 ? 2 : source);
    }
}

// Out-of-range slots return "" and record one assertion each, for two in total here.
TEST(StatisticsFieldTableTest, SlotCharacters) {
    testsupport::AssertionRecorder assertions;
    EXPECT_EQ(PluginFieldSlotShortName(6), "7");
    EXPECT_EQ(PluginFieldSlotShortName(7), "6");
    EXPECT_EQ(PluginFieldSlotShortName(21), "@");
    EXPECT_EQ(assertions.Expressions().size(), 0u);
    EXPECT_EQ(PluginFieldSlotShortName(22), "");
    EXPECT_EQ(PluginFieldSlotShortName(-1), "");
    EXPECT_EQ(assertions.Expressions().size(), 2u);
}

// The return value is the slot, or -1. A two-character code always sets source and sets restore to
// false, even when its slot character is bad: "FC" and "F\0" give FileSystem, and "AU" gives
// Undefined. Any other length, or a three-character code not starting with upper-case 'R' (such as
// "rF0" or "XF0"), leaves both out-parameters untouched.
TEST(StatisticsFieldTableTest, ParsePluginFieldShortNameCases) {
    struct Case {
        std::string code;
        int32_t slot;
        DataSource::Enum source;  // what the out-parameter holds afterwards
        bool restore;             // likewise
    };
    // The out-parameters start at Total and true so that "left alone" shows.
    const Case cases[] = {
        {"F6", 7, DataSource::FileSystem, false},
        {"F7", 6, DataSource::FileSystem, false},
        {"RJ@", 21, DataSource::OneDriveOnline, true},
        {"S0", 0, DataSource::SystemState, false},
        {"FC", -1, DataSource::FileSystem, false},
        {"AU", -1, DataSource::Undefined, false},
        {"rF0", -1, DataSource::Total, true},
        {"XF0", -1, DataSource::Total, true},
        // Codes from outside may have any length; none is read past its end.
        {"", -1, DataSource::Total, true},
        {"F", -1, DataSource::Total, true},
        {"R", -1, DataSource::Total, true},
        {"RF0X", -1, DataSource::Total, true},
        {std::string("F\0", 2), -1, DataSource::FileSystem, false},
    };
    for (const Case& c : cases) {
        DataSource::Enum source = DataSource::Total;
        bool restore = true;
        EXPECT_EQ(ParsePluginFieldShortName(c.code, source, restore), c.slot) << c.code;
        EXPECT_EQ(source, c.source) << c.code;
        EXPECT_EQ(restore, c.restore) << c.code;
    }
}

// Lookup is exact and case-sensitive over both common and plugin codes. "SK" finds 53 although
// source 2 slot 19 (field 118) shares it, and "S0" finds 99 rather than 209. "V0" is -1 because
// source 16's backup rows are empty, while "RV0" is 847.
TEST(StatisticsFieldTableTest, FieldFromShortName) {
    struct Case {
        const char* code;
        int32_t field;
    };
    const Case cases[] = {
        {"AU", 0},   {"VN", 17},  {"REM", 48}, {"SK", 53},  {"S0", 99},   {"RS0", 539},
        {"F0", 77},  {"RF0", 517}, {"J@", 516}, {"09", 966}, {"V0", -1},   {"RV0", 847},
        {"vn", -1},  {"", -1},    {"A", -1},   {"XAU", -1}, {"RF0X", -1}, {"A!", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatisticsFieldFromShortName(c.code), c.field) << c.code;
    }
    // Every valid field's code leads back to it, or to the lower field sharing it.
    for (int32_t field = 0; field < StatisticsField::Count; ++field) {
        if (!IsValidStatisticsField(field)) continue;
        const int32_t back = StatisticsFieldFromShortName(StatisticsFieldShortName(field));
        EXPECT_LE(back, field);
        EXPECT_EQ(StatisticsFieldShortName(back), StatisticsFieldShortName(field));
    }
}

// The accepted symbol characters are the ten digits, '@' and the capital letters.
// ZeroDimensionIndex maps both 'R' and 'r' to 1 and 'F' to 255. Index 0 is a valid index but 2 is
// not.
TEST(StatisticsFieldTableTest, SymbolCharacters) {
    std::string valid;
    for (int c = 0; c < 256; ++c) {
        if (IsValidSymbolChar(static_cast<unsigned char>(c))) valid += static_cast<char>(c);
    }
    EXPECT_EQ(valid, "0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(ZeroDimensionIndex('R'), 1);
    EXPECT_EQ(ZeroDimensionIndex('r'), 1);
    EXPECT_EQ(ZeroDimensionIndex('F'), 255);
    EXPECT_TRUE(IsValidZeroDimensionIndex(0));
    EXPECT_FALSE(IsValidZeroDimensionIndex(2));
}

// Small tables in which the check must find the fault.
class FieldTableCheckTest : public ::testing::Test {
protected:
    // Builds a row with the given code and field, the name "N<field>", an empty description and
    // String type, so that each test varies only the code or the field.
    static StatisticsFieldDescriptor Row(const std::string& code, int32_t field) {
        return {code, "N" + std::to_string(field), "", static_cast<StatisticsField::Enum>(field),
                StatisticsFieldType::String};
    }
    // Runs the table check into a fresh index and copies that index into m_index for later
    // inspection. It returns the assertion texts the check recorded.
    std::vector<std::string> Check(const std::vector<StatisticsFieldDescriptor>& table) {
        testsupport::AssertionRecorder assertions;
        ShortNameIndex index;
        CheckFieldDescriptorTable(table, index);
        m_index = index;
        return assertions.Expressions();
    }
    ShortNameIndex m_index;
};

// Two rows coded "AU" (a non-'S' letter) record one "index == -1", and the cell ends up with the
// later field, 2. The first argument of Cell is the zero-dimension index, 0 for two-character
// codes.
TEST_F(FieldTableCheckTest, SharedCodeOfOtherDataSourcesReportsOnceAndKeepsLaterField) {
    const auto reported = Check({Row("AU", 0), Row("AN", 1), Row("AU", 2)});
    EXPECT_EQ(reported, std::vector<std::string>{"index == -1"});
    EXPECT_EQ(*m_index.Cell(0, 'A', 'U'), 2);
}

// A repeated "S0" records nothing and keeps the earlier field, which matches the real table's
// lookup of "S0" returning 99.
TEST_F(FieldTableCheckTest, SharedSystemStateCodeKeepsEarlierFieldSilently) {
    const auto reported = Check({Row("S0", 0), Row("AN", 1), Row("S0", 2)});
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(*m_index.Cell(0, 'S', '0'), 0);
}

// The shape rule requires two characters for a non-restore field and three for a restore field, so
// "RF0" at field 0 fails it. Codes of valid shape are then checked character by character: '!' and
// byte 0xFF fail. A row at index 0 claiming field 5 fails the field check. Each fault records
// exactly one text.
TEST_F(FieldTableCheckTest, BadRowsAreReportedAndSkipped) {
    const std::string shape =
        "(size == 2 && !StatisticsField::IsRestoreStatisticsField(descriptor.Field)) || "
        "(size == 3 && StatisticsField::IsRestoreStatisticsField(descriptor.Field))";
    const std::string cell =
        "IsValidZeroDimensionIndex(c0) && IsValidSymbolChar(c1) && IsValidSymbolChar(c2)";
    struct Case {
        StatisticsFieldDescriptor row;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {Row("A", 0), {shape}},
        {Row("", 0), {shape}},
        {Row("ABCD", 0), {shape}},
        {Row("A!", 0), {cell}},
        {Row("A\xff", 0), {cell}},
        {Row("RF0", 0), {shape}},
        {Row("AU", 5), {"descriptor.Field == static_cast<StatisticsField::Enum>(i)"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Check({c.row}), c.reported) << c.row.ShortName;
    }
}

// The 48 default rows before index 48 are empty and skipped. "XF0" at restore field 48 has the
// right length, but 'X' is no valid zero-dimension index.
TEST_F(FieldTableCheckTest, RestoreCodeWithoutLeadingRIsReportedAndSkipped) {
    std::vector<StatisticsFieldDescriptor> table(48);
    table.push_back(Row("XF0", 48));
    const std::string cell =
        "IsValidZeroDimensionIndex(c0) && IsValidSymbolChar(c1) && IsValidSymbolChar(c2)";
    EXPECT_EQ(Check(table), std::vector<std::string>{cell});
}

// A default-constructed row is skipped entirely, so its empty code at index 0 records neither a
// shape nor a field assertion.
TEST_F(FieldTableCheckTest, EmptyRowsAreNotChecked) {
    StatisticsFieldDescriptor empty;
    EXPECT_TRUE(Check({empty, Row("AN", 1)}).empty());
}

// The fourth and fifth arguments are the number of sources and the code prefix. The end argument
// is the section's last field and must equal the walk's final index minus one: 516 for backup
// passes, but 955 for restore is one short of 956.
TEST(PluginFieldSectionCheckTest, WrongCodeAndWrongEndAreReported) {
    const auto real = FieldDescriptorTable();
    std::vector<StatisticsFieldDescriptor> table(real.begin(), real.end());
    {
        testsupport::AssertionRecorder assertions;
        CheckPluginFieldSection(table, 77, 516, 20, "");
        EXPECT_EQ(assertions.Expressions().size(), 0u);
    }
    // Row 80 is source 1 slot 3, whose computed code is "F3", so this change is reported exactly
    // once.
    table[80].ShortName = "F9";
    table[407].ShortName = "ZZ";  // an empty row is not compared
    {
        testsupport::AssertionRecorder assertions;
        CheckPluginFieldSection(table, 77, 516, 20, "");
        EXPECT_EQ(assertions.Expressions(), std::vector<std::string>{SectionAssertion});
    }
    {
        testsupport::AssertionRecorder assertions;
        CheckPluginFieldSection(table, 517, 955, 20, "R");
        EXPECT_EQ(assertions.Expressions(), std::vector<std::string>{"fieldIndex -1 == endPluginSection"});
    }
}
