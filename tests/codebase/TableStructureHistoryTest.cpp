/*
 * These tests exercise TableStructureHistory in two ways. ApplyChanges is run on a four-field
 * structure against a table of cases, and each result is compared as Layout strings. A history is
 * built from versions of three conversion kinds, with field changes attached by fingerprint, and
 * its version list, lookups, in-place checks and converters are then inspected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CodeBaseTestSupport.h"
#include "codebase/TableStructureHistory.h"
#include "tests/support/AssertionRecorder.h"

namespace {

// Each field becomes "name:type:size@position", with the type written as its numeric value.
std::vector<std::string> Layout(const TableStructure& structure) {
    std::vector<std::string> fields;
    for (const FieldInfo& field : structure.GetFields()) {
        fields.push_back(field.Name + ":" + std::to_string(field.Type) + ":" + std::to_string(field.Size) + "@" +
                         std::to_string(field.Position));
    }
    return fields;
}

TableStructure Structure(const std::vector<FieldInfo>& fields) {
    TableStructure structure;
    for (const FieldInfo& field : fields) {
        structure.AddField(field);
    }
    return structure;
}

TEST(TableStructureHistoryTest, FieldChangesRemoveByNameAndInsertBeforeTheAnchor) {
    const TableStructure from = Structure({{"Id", FieldInfo::Int32}, {"Name", FieldInfo::Character, 20},
                                           {"Notes", FieldInfo::Memo}, {"Old", FieldInfo::Numeric, 5}});
    struct Case {
        const char* what;
        std::vector<TableStructureHistory::FieldChange> changes;
        std::vector<std::string> expected;
    };
    // Each change removes its old field by name and inserts its new one before the anchor. In the
    // last case, Id is removed, leaving Name, Notes, Old. Key goes before Name, giving Key, Name,
    // Notes, Old. Notes is then removed and Text inserted before Key, giving Text, Key, Name, Old.
    const std::vector<Case> cases = {
        {"insert before an anchor, any letter case",
         {{std::nullopt, FieldInfo{"Score", FieldInfo::Numeric, 10}, "notes"}},
         {"Id:1:0@0", "Name:4:20@1", "Score:3:10@2", "Notes:6:0@3", "Old:3:5@4"}},
        {"empty anchor appends", {{std::nullopt, FieldInfo{"Big", FieldInfo::Int64, 8}, ""}},
         {"Id:1:0@0", "Name:4:20@1", "Notes:6:0@2", "Old:3:5@3", "Big:2:8@4"}},
        {"unknown anchor appends", {{std::nullopt, FieldInfo{"Big", FieldInfo::Int64, 8}, "Nope"}},
         {"Id:1:0@0", "Name:4:20@1", "Notes:6:0@2", "Old:3:5@3", "Big:2:8@4"}},
        {"removal by name whatever type and size", {{FieldInfo{"OLD", FieldInfo::Memo}, std::nullopt, ""}},
         {"Id:1:0@0", "Name:4:20@1", "Notes:6:0@2"}},
        {"rename in place", {{FieldInfo{"Name", FieldInfo::Character, 20}, FieldInfo{"Title", FieldInfo::Character, 20}, "Notes"}},
         {"Id:1:0@0", "Title:4:20@1", "Notes:6:0@2", "Old:3:5@3"}},
        {"changes apply in order",
         {{FieldInfo{"Id", FieldInfo::Int32}, std::nullopt, ""},
          {std::nullopt, FieldInfo{"Key", FieldInfo::Int32}, "Name"},
          {FieldInfo{"Notes", FieldInfo::Memo}, FieldInfo{"Text", FieldInfo::Memo}, "Key"}},
         {"Text:6:0@0", "Key:1:0@1", "Name:4:20@2", "Old:3:5@3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableStructureHistory::Version version;
        version.changes = c.changes;
        EXPECT_EQ(Layout(*TableStructureHistory::ApplyChanges(from, version)), c.expected);
    }
}

TEST(TableStructureHistoryTest, VersionsKeepTheirKindOrderAndChanges) {
    // The recorder collects assertion expressions raised during the calls. Only the change for the
    // unknown fingerprint "ZZZZ" should raise one, "appended", and it adds no version.
    testsupport::AssertionRecorder assertions;
    TableStructureHistory history;
    history.AddVersion([](ICodeBaseTable&, ICodeBaseTable&) {}, "AAAA");
    history.AddInPlaceVersion(MakeRecordConverter([](ICodeBaseTable&, ICodeBaseTable&) {}), "BBBB");
    history.AddTableConversionVersion([](ICodeBaseTable&, ICodeBaseTable&) {}, "CCCC");
    // A null converter here leaves versions[3] without one.
    history.AddVersion(std::shared_ptr<IRecordConverter>(), "AAAA");  // a second version with a known fingerprint

    history.AddFieldChange(FieldInfo{"A", FieldInfo::Int32}, FieldInfo{"B", FieldInfo::Int32}, "BBBB", "");
    history.AddFieldChange(std::nullopt, FieldInfo{"C", FieldInfo::Memo}, "AAAA", "");
    EXPECT_TRUE(assertions.Expressions().empty());
    history.AddFieldChange(std::nullopt, FieldInfo{"D", FieldInfo::Memo}, "ZZZZ", "");
    EXPECT_EQ(assertions.Expressions(), std::vector<std::string>{"appended"});

    const auto& versions = history.GetVersions();
    ASSERT_EQ(versions.size(), 4u);
    EXPECT_EQ(versions[0].kind, TableStructureHistory::ConversionKind::CopyRecords);
    EXPECT_EQ(versions[1].kind, TableStructureHistory::ConversionKind::InPlace);
    EXPECT_EQ(versions[2].kind, TableStructureHistory::ConversionKind::CopyTable);
    EXPECT_EQ(versions[0].changes.size(), 1u);  // the first version of a fingerprint gets the change
    EXPECT_TRUE(versions[3].changes.empty());
    EXPECT_EQ(history.FindVersion("AAAA"), 0u);
    EXPECT_EQ(history.FindVersion("CCCC"), 2u);
    EXPECT_EQ(history.FindVersion("ZZZZ"), std::nullopt);

    // A rename that keeps type and size counts as in place, while an added field or a changed size
    // does not.
    EXPECT_TRUE(versions[1].CanConvertInPlace());
    EXPECT_FALSE(versions[0].CanConvertInPlace());  // an added field
    TableStructureHistory::Version resized;
    resized.changes = {{FieldInfo{"A", FieldInfo::Character, 10}, FieldInfo{"B", FieldInfo::Character, 12}, ""}};
    EXPECT_FALSE(resized.CanConvertInPlace());
    EXPECT_TRUE(versions[0].converter && versions[1].converter && versions[2].converter);
    EXPECT_FALSE(versions[3].converter);
}

}  // namespace
