/*
 * Tests how declared table structures turn into fingerprints, how fields are placed and checked
 * against the field name and size limits, how fields convert to and from the engine's definitions,
 * and how index key expressions, filters and tag names are built. Structures are built with
 * StaticTableStructure over a vector's storage, and fingerprints are compared with fixed strings,
 * so any change to what enters a fingerprint makes these tests fail. AssertionRecorder collects
 * the text of failed assertions while it is in scope, so limit breaches can be checked as recorded
 * expressions while the code goes on running.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CodeBaseTestSupport.h"
#include "base/Exception.h"
#include "codebase/FieldInfo.h"
#include "codebase/IndexInfo.h"
#include "codebase/TableStructure.h"
#include "tests/support/AssertionRecorder.h"

namespace {

using F = FieldInfo;

// One structure whose fingerprint is pinned; `what` only labels the case in the failure output.
struct FingerprintCase {
    const char* what;
    std::vector<FieldInfo> fields;
    const char* fingerprint;
};

// StaticTableStructure gets the vector's contiguous storage as a pointer plus a count, so `fields`
// has to stay alive for the whole call.
TableStructure Build(const std::vector<FieldInfo>& fields) {
    return StaticTableStructure(fields.data(), fields.size());
}

// The conversion tests show that tables on disk are recognised by these values, so a changed
// string here means that existing files would no longer match their declared structures.
TEST(TableFingerprint, KnownStructures) {
    const std::vector<FingerprintCase> cases = {
        {"account node keys",
         {F("Id", F::Int32), F("AccountId", F::Int32), F("NodeId", F::Int32), F("NodeGuid", F::Character, 52)},
         "01B8A1EC0123B7682F87"},
        {"storage node",
         {F("Id", F::Int32), F("Name", F::Character, 52), F("Family", F::Character, 52), F("User", F::Character, 52),
          F("Password", F::Memo), F("Details", F::Memo), F("Path", F::Character, 52), F("StorageId", F::Int32),
          F("LocationId", F::Int32), F("State", F::Int32), F("ActiveAcc", F::Int32), F("TotalAcc", F::Int32),
          F("UsedStor", F::Int64), F("TotalStor", F::Int64), F("PrivlStor", F::Int64), F("Mode", F::Int32),
          F("Message", F::Memo), F("Cert", F::Memo), F("CertStartD", F::Int32), F("CertEndD", F::Int32),
          F("CertPin", F::Memo)},
         "405FED440547EADEF4AF"},
        {"user",
         {F("Id", F::Int32), F("PartnerId", F::Int32), F("Name", F::Character, 52), F("Password", F::Character, 52),
          F("RoleId", F::Int32), F("EmAddr", F::Memo), F("EmAddrHash", F::Character, 16), F("FstLogTime", F::Int32),
          F("LstLogTime", F::Int32), F("DcaStatus", F::Numeric, 1), F("DcaGuid", F::Character, 52),
          F("DcaInfo", F::Character, 52), F("PwdHash", F::Character, 52), F("Flags", F::Int32), F("FirstName", F::Memo),
          F("LastName", F::Memo), F("Title", F::Memo), F("PhNum", F::Memo)},
         "585D0A57BB997C1A4AF9"},
        {"partner integration",
         {F("Id", F::Int32), F("IntegrId", F::Int32), F("PartnerId", F::Int32), F("ConWiseId", F::Int32),
          F("ManagedId", F::Character, 52), F("UseRanges", F::Int32), F("ProductId", F::Int32), F("AgrType", F::Int32)},
         "E4D5CBD6760D9639258B"},
        // An Int64 field counts as a numeric field of width 8.
        {"partner integration with a 64-bit field",
         {F("Id", F::Int32), F("IntegrId", F::Int32), F("PartnerId", F::Int32), F("ConWiseId", F::Int64),
          F("ManagedId", F::Int32), F("UseRanges", F::Int32), F("ProductId", F::Int32), F("AgrType", F::Int32)},
         "6418D2604561F694947B"},
    };
    // Streaming `c.what` names the failing structure, because all the cases share one EXPECT line.
    for (const FingerprintCase& c : cases) {
        EXPECT_EQ(ComputeTableFingerprint(Build(c.fields)), c.fingerprint) << c.what;
    }
}

// The declared form and the form read back from a file must give one fingerprint; only real width
// differences may change it.
TEST(TableFingerprint, IgnoresCaseAndSizesOfFixedWidthTypes) {
    const TableStructure declared = Build({F("Id", F::Int32), F("Ratio", F::Double), F("Notes", F::Memo),
                                           F("Big", F::Int64), F("Name", F::Character, 52)});
    // What a file gives back: upper-case names, fixed types with size 0, Int64 as Numeric 8.
    const TableStructure read = Build({F("ID", F::Int32, 4), F("RATIO", F::Double, 8), F("NOTES", F::Memo, 4),
                                       F("BIG", F::Numeric, 8), F("NAME", F::Character, 52)});
    // The names differ only in case, Int32/Double/Memo carry sizes 4, 8 and 4 instead of none, and
    // Int64 comes back as Numeric 8, yet the fingerprints must be equal.
    EXPECT_EQ(ComputeTableFingerprint(declared), ComputeTableFingerprint(read));
    // A Character width is not ignored: 52 against 50 in the same structure must change the
    // fingerprint.
    EXPECT_NE(ComputeTableFingerprint(declared),
              ComputeTableFingerprint(Build({F("Id", F::Int32), F("Ratio", F::Double), F("Notes", F::Memo),
                                             F("Big", F::Int64), F("Name", F::Character, 50)})));
}

TEST(TableStructureTest, PlacesFieldsAndReportsLimits) {
    // The recorder collects assertions only until the end of this test, where it goes out of
    // scope.
    testsupport::AssertionRecorder recorder;
    TableStructure structure;
    // Whatever the fourth argument, the field is expected at position 0 afterwards, so positions
    // follow the order of the AddField calls.
    structure.AddField(F("Id", F::Int32, 0, 7));
    // A 15-character name breaks the name limit and records the first assertion, but the field is
    // still added, as the count of 3 shows.
    structure.AddField(F("MuchTooLongName", F::Character, 20));
    structure.AddField(F("Wide", F::Character, 201));
    ASSERT_EQ(structure.GetFieldCount(), 3u);
    EXPECT_EQ(structure.GetField(0).Position, 0);
    EXPECT_EQ(structure.GetField(2).Position, 2);
    // The lookup ignores case: "WIDE" and "wide" both find "Wide", and an unknown name gives
    // nullptr rather than throwing.
    ASSERT_NE(structure.FindField("WIDE"), nullptr);
    EXPECT_EQ(structure.FindField("wide")->Size, 201);
    EXPECT_EQ(structure.FindField("nothing"), nullptr);
    // Exactly two assertions are recorded, in the order of the AddField calls: the name one first,
    // then the size one.
    ASSERT_EQ(recorder.Expressions().size(), 2u);
    EXPECT_EQ(recorder.Expressions()[0],
              "Name.size() <= codebaseFieldNameLimit && \"Codebase truncates field names to predefined length. It "
              "affects table fingerprint calculation.\"");
    EXPECT_EQ(recorder.Expressions()[1],
              "size <= codebaseFieldSizeLimit && \"Fields with size more than 200 are not supported\"");
}

TEST(TableStructureTest, StaticStructureRunsItsIndexBuilder) {
    static const FieldInfo kFields[] = {F("Id", F::Int32), F("Name", F::Character, 52)};
    // The lambda runs on the structure after the fields are placed; mode 2 makes a unique
    // single-field index, as the mode table at the end of this file also shows.
    const StaticTableStructure structure(kFields, 2, [](TableStructure& s) { AddSingleFieldIndex(s, "Id_tag", "Id", 2); });
    EXPECT_EQ(structure.GetFieldCount(), 2u);
    ASSERT_EQ(structure.GetIndexCount(), 1u);
    EXPECT_TRUE(structure.GetIndexes()[0]->IsUnique());
}

TEST(FieldInfoTest, EngineFieldsBothWays) {
    // Each case gives the declared field, the engine type letter and width it must map to, and the
    // FieldInfo expected when that engine field is read back.
    struct Case {
        FieldInfo declared;
        char letter;
        uint16_t width;
        FieldInfo readBack;
    };
    // Int64 has no letter of its own: it goes out as 'N' with width 8 and comes back as Numeric 8,
    // while Int32, Double and Memo go out with width 0.
    const std::vector<Case> cases = {
        {F("A", F::Int32), 'I', 0, F("A", F::Int32, 0, 0)},
        {F("B", F::Int64), 'N', 8, F("B", F::Numeric, 8, 0)},
        {F("C", F::Numeric, 5), 'N', 5, F("C", F::Numeric, 5, 0)},
        {F("D", F::Character, 52), 'C', 52, F("D", F::Character, 52, 0)},
        {F("E", F::Double), 'B', 0, F("E", F::Double, 0, 0)},
        {F("F", F::Memo), 'M', 0, F("F", F::Memo, 0, 0)},
    };
    for (const Case& c : cases) {
        const xbase::FieldDefinition definition = ToFieldDefinition(c.declared);
        EXPECT_EQ(definition.type, c.letter) << c.declared.Name;
        EXPECT_EQ(definition.width, c.width) << c.declared.Name;
        // Zero-width types get width 4 here, as a file would report; the read-back cases still
        // expect size 0, so sizes of fixed types are dropped on reading.
        xbase::Field field{c.declared.Name, c.letter, static_cast<uint16_t>(c.width == 0 ? 4 : c.width), 0, 1};
        EXPECT_EQ(FromEngineField(field, 0), c.readBack) << c.declared.Name;
    }
    // Engine names are cut to ten characters: "LongerThanTen" becomes "LongerThan".
    EXPECT_EQ(ToFieldDefinition(F("LongerThanTen", F::Int32)).name, "LongerThan");
    // Type 9 matches none of the known types, so the conversion throws instead of writing a field.
    EXPECT_THROW(ToFieldDefinition(F("X", 9)), SpecificException<105>);
    try {
        // The engine letter 'L' maps to no declared type, so reading it back must throw the same
        // exception type with a fixed message.
        FromEngineField(xbase::Field{"L", 'L', 1, 0, 1}, 0);
        FAIL() << "a logical field has no declared type";
    } catch (const SpecificException<105>& e) {
        EXPECT_STREQ(e.what(), "Unsupported codebase type");
    }
}

TEST(IndexInfoTest, KeyExpressionsInBothModes) {
    // Direction 0 gives plain items, 1 gives ASCEND and 2 gives DESCEND; `first` -1 means the
    // whole field; keepCase 0 wraps the item in UPPER.
    struct Item {
        const char* field;
        int direction, first, length, keepCase;
    };
    struct Case {
        std::vector<Item> items;
        uint32_t flags;
        const char* compatible;
        const char* binary;
    };
    // Traces: Id with length 10 gives STR(Id,10,0) in Compatible mode and ASCEND(Id) in Binary,
    // while Level with length 5 keeps STR in both; first 3 and length 50 give SUBSTR(...,3,50);
    // items are joined with '+'; the two order flags append ASCEND or DESCEND of RECNO().
    const std::vector<Case> cases = {
        {{{"Id", 0, -1, 10, 1}}, 0, "STR(Id,10,0)", "ASCEND(Id)"},
        {{{"Level", 0, -1, 5, 1}}, 0, "STR(Level,5,0)", "STR(Level,5,0)"},
        {{{"Token", 0, 3, 50, 1}, {"Timestamp", 2, -1, 0, 1}}, 0, "SUBSTR(Token,3,50)+DESCEND(Timestamp)",
         "SUBSTR(Token,3,50)+DESCEND(Timestamp)"},
        {{{"Name", 0, 3, 50, 0}}, 0, "UPPER(SUBSTR(Name,3,50))", "UPPER(SUBSTR(Name,3,50))"},
        {{{"Created", 1, -1, 0, 1}}, 0, "ASCEND(Created)", "ASCEND(Created)"},
        {{{"EmAddrHash", 0, -1, 0, 1}}, 0, "EmAddrHash", "EmAddrHash"},
        {{{"PartnerId", 0, -1, 10, 1}, {"Name", 0, 3, 50, 1}}, 0, "STR(PartnerId,10,0)+SUBSTR(Name,3,50)",
         "ASCEND(PartnerId)+SUBSTR(Name,3,50)"},
        {{{"Id", 0, -1, 10, 1}}, IIndexInfo::PreserveNaturalOrder, "STR(Id,10,0)+ASCEND(RECNO())", "ASCEND(Id)+ASCEND(RECNO())"},
        {{{"Id", 0, -1, 10, 1}}, IIndexInfo::InvertNaturalOrder, "STR(Id,10,0)+DESCEND(RECNO())",
         "ASCEND(Id)+DESCEND(RECNO())"},
    };
    for (const Case& c : cases) {
        // A fresh index for each case, so items from one case never reach the next.
        IndexInfo index("Some_tag", c.flags);
        for (const Item& item : c.items) {
            index.AddItem(item.field, item.direction, item.first, item.length, item.keepCase);
        }
        EXPECT_EQ(index.GetExpression(IndexMode::Compatible), c.compatible);
        EXPECT_EQ(index.GetExpression(IndexMode::Binary), c.binary);
    }
}

TEST(IndexInfoTest, FiltersFlagsAndNames) {
    // Without SkipDeleted there is no filter at all, not even an empty condition.
    EXPECT_EQ(IndexInfo("T", 0).GetFilter(), "");
    EXPECT_EQ(IndexInfo("T", IIndexInfo::SkipDeleted).GetFilter(), ".NOT. DELETED()");
    // A given filter comes first and the deleted check is joined to it with .AND.
    EXPECT_EQ(IndexInfo("T", "Actual = 1", IIndexInfo::SkipDeleted).GetFilter(), "Actual = 1 .AND. .NOT. DELETED()");
    // An expression given outright is returned as it is, since this index has no items.
    EXPECT_EQ(IndexInfo("T", "", 0, "UPPER(Name)").GetExpression(IndexMode::Binary), "UPPER(Name)");
    {
        testsupport::AssertionRecorder recorder;
        // Asking for both orders at once records one assertion, but the object is still built.
        IndexInfo both("T", IIndexInfo::PreserveNaturalOrder | IIndexInfo::InvertNaturalOrder);
        EXPECT_EQ(recorder.Expressions().size(), 1u);
    }
    // In Binary mode the last character of a tag name becomes '#': "Id_tag" gives "Id_ta#"; an
    // empty name stays empty.
    EXPECT_EQ(TagNameInMode("Id_tag", IndexMode::Binary), "Id_ta#");
    EXPECT_EQ(TagNameInMode("Id_tag", IndexMode::Compatible), "Id_tag");
    EXPECT_EQ(TagNameInMode("", IndexMode::Binary), "");

    struct Case {
        int mode;
        bool singleUnique;
        bool substringUnique;
    };
    // Mode decides uniqueness: with 0 only the substring index is unique, with 1 neither is, and
    // with 2 both are; the filter and the Binary expression do not depend on the mode.
    for (const Case c : {Case{0, false, true}, Case{1, false, false}, Case{2, true, true}}) {
        TableStructure structure;
        AddSingleFieldIndex(structure, "Id_tag", "Id", c.mode);
        AddSubstringIndex(structure, "Nam_tag", "Name", c.mode, 50);
        // Indexes are kept in the order they were added, so [0] is the single-field index and [1]
        // the substring one.
        const auto& single = *structure.GetIndexes()[0];
        const auto& substring = *structure.GetIndexes()[1];
        EXPECT_EQ(single.IsUnique(), c.singleUnique) << c.mode;
        EXPECT_EQ(substring.IsUnique(), c.substringUnique) << c.mode;
        EXPECT_EQ(single.GetFilter(), ".NOT. DELETED()");
        EXPECT_EQ(substring.GetFilter(), ".NOT. DELETED()");
        EXPECT_EQ(single.GetExpression(IndexMode::Binary), "ASCEND(Id)");
        EXPECT_EQ(substring.GetExpression(IndexMode::Binary), "SUBSTR(Name,3,50)");
    }
}

}  // namespace
