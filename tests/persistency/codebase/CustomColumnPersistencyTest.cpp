// Custom columns and the accounts' values in them.
#include <gtest/gtest.h>

#include "persistency/codebase/CustomColumnPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

CustomColumnInfo MakeColumn(int32_t partnerId, const std::string& name) {
    CustomColumnInfo column;
    column.PartnerId = partnerId;
    column.ValueType = 2;
    column.Name = OptionalNonEmptyString(name);
    return column;
}

class CustomColumnTest : public FolderFixture {
protected:
    CustomColumnPersistencyCodeBase m_columns{m_factory};
};

// Ids are handed out 1, 2, 3 in order of adding, and names are unique only within one partner:
// "Region" under partner 6 is accepted beside partner 5's, while a second "Region" under partner 5
// fails.
TEST_F(CustomColumnTest, NamesAreUniquePerPartnerButAColumnKeepsItsOwn) {
    m_columns.Open(nullptr);
    EXPECT_EQ(m_columns.AddCustomColumn(MakeColumn(5, "Region")), 1);
    EXPECT_EQ(m_columns.AddCustomColumn(MakeColumn(6, "Region")), 2);
    EXPECT_EQ(m_columns.AddCustomColumn(MakeColumn(5, "Cost")), 3);
    // The returned Failure carries the code and message of what the call threw, checked on the
    // next two lines.
    const Failure clash = CatchFailure([&] { m_columns.AddCustomColumn(MakeColumn(5, "Region")); });
    EXPECT_EQ(clash.code, 1801);
    EXPECT_EQ(clash.message, "Custom column 'Region' already exists.");

    // Changing only the type of a column keeps its name: no clash with itself.
    CustomColumnInfo retype = MakeColumn(5, "Region");
    // Id 1 is partner 5's "Region", so the name check on modify must skip the record being
    // modified, or a change of ValueType alone would clash with itself.
    retype.Id = 1;
    retype.ValueType = 4;
    m_columns.ModifyCustomColumn(retype);
    EXPECT_EQ(m_columns.GetCustomColumnInfoById(1).ValueType, 4);
    // Taking another column's name still clashes.
    CustomColumnInfo rename = MakeColumn(5, "Cost");
    rename.Id = 1;
    // The refused rename leaves the stored record as it was, so Id 1 is still named "Region"
    // below.
    EXPECT_EQ(CatchFailure([&] { m_columns.ModifyCustomColumn(rename); }).code, 1801);
    EXPECT_EQ(m_columns.GetCustomColumnInfoById(1).Name.Value(), OptionalNonEmptyString("Region"));

    std::vector<int32_t> ofFive;
    // Only partner 5's columns come back, 1 then 3; partner 6's column 2 is left out.
    for (const auto& c : Drain(*m_columns.EnumerateCustomColumns(5))) ofFive.push_back(c.Id.Value());
    EXPECT_EQ(ofFive, (std::vector<int32_t>{1, 3}));
    std::vector<int32_t> all;
    for (const auto& c : Drain(*m_columns.EnumerateAllCustomColumns())) all.push_back(c.Id.Value());
    // The full list comes as 1, 3, 2, which matches ordering by partner first (5 before 6) and
    // only then by Id.
    EXPECT_EQ(all, (std::vector<int32_t>{1, 3, 2}));
    // A partner with no columns gives an empty enumeration, not a failure.
    EXPECT_TRUE(Drain(*m_columns.EnumerateCustomColumns(7)).empty());

    // Looking up an unknown Id fails with 1802, and the message names the Id.
    const Failure missing = CatchFailure([&] { m_columns.GetCustomColumnInfoById(9); });
    EXPECT_EQ(missing.code, 1802);
    EXPECT_EQ(missing.message, "Custom column #9 not found in the database");
}

TEST_F(CustomColumnTest, UpdateRewritesAppendsAndKeepsTheRest) {
    // Updates merge by column: the third call keeps tok-a's column 1, overwrites column 2 and
    // appends column 5, giving three values.
    m_columns.UpdateAccountCustomColumnValues("tok-a", {{1, "one"}, {2, "two"}});
    m_columns.UpdateAccountCustomColumnValues("tok-ab", {{1, "other"}});
    m_columns.UpdateAccountCustomColumnValues("tok-a", {{2, "TWO"}, {5, "five"}});
    EXPECT_EQ(m_columns.GetAccountCustomColumnValues("tok-a"),
              (CustomColumnValues{{1, "one"}, {2, "TWO"}, {5, "five"}}));
    // A token that only begins another one has no values.
    EXPECT_TRUE(m_columns.GetAccountCustomColumnValues("tok").empty());
    // An empty token also matches nothing, although every stored token starts with it.
    EXPECT_TRUE(m_columns.GetAccountCustomColumnValues("").empty());

    // Values come grouped per token, one pair per token, tok-a before tok-ab.
    const auto groups = DrainPairs(*m_columns.EnumerateAccountCustomColumnValues());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, "tok-a");
    EXPECT_EQ(groups[0].second.size(), 3u);
    EXPECT_EQ(groups[1], (std::pair<std::string, CustomColumnValues>{"tok-ab", {{1, "other"}}}));

    // Removal matches the whole token, so tok-ab, which starts with "tok-a", keeps its one value.
    m_columns.RemoveAccountCustomColumnValues("tok-a");
    EXPECT_TRUE(m_columns.GetAccountCustomColumnValues("tok-a").empty());
    EXPECT_EQ(m_columns.GetAccountCustomColumnValues("tok-ab").size(), 1u);
    // A 51-character token is refused, and the count below shows it added no group.
    CatchFailure([&] { m_columns.UpdateAccountCustomColumnValues(std::string(51, 't'), {{1, "x"}}); }, true);
    EXPECT_EQ(DrainPairs(*m_columns.EnumerateAccountCustomColumnValues()).size(), 1u);
}

TEST_F(CustomColumnTest, RemovingAColumnTakesItsValuesButAnUnknownOneTouchesNothing) {
    const int32_t region = m_columns.AddCustomColumn(MakeColumn(5, "Region"));
    // The value for column 9 is stored although no column 9 exists, so values are not checked
    // against the columns.
    m_columns.UpdateAccountCustomColumnValues("a", {{region, "north"}, {9, "orphan"}});
    m_columns.UpdateAccountCustomColumnValues("b", {{region, "south"}});

    // Removing an unknown column fails with 1802 and leaves the orphan value of column 9 in place.
    const Failure unknown = CatchFailure([&] { m_columns.RemoveCustomColumn(9); });
    EXPECT_EQ(unknown.code, 1802);
    EXPECT_EQ(m_columns.GetAccountCustomColumnValues("a").count(9), 1u);

    // Removing a column drops every account's values for it, and it leaves values of other columns
    // alone.
    m_columns.RemoveCustomColumn(region);
    EXPECT_EQ(m_columns.GetAccountCustomColumnValues("a"), (CustomColumnValues{{9, "orphan"}}));
    EXPECT_TRUE(m_columns.GetAccountCustomColumnValues("b").empty());
    EXPECT_EQ(CatchFailure([&] { m_columns.GetCustomColumnInfoById(region); }).code, 1802);
}

// Two old files converted by one process: both number their values from 1.
TEST(CustomColumnConversionTest, OldValueFilesGetIdsFromOneEachAndKeepDeletedRecords) {
    // The older value layout has no Id field; the fingerprint check pins it to the layout the
    // conversion recognizes.
    const auto old = MakeStructure({FieldInfo("Token", FieldInfo::Character, 52),
                                    FieldInfo("ColumnId", FieldInfo::Int32), FieldInfo("Value", FieldInfo::Memo)});
    ASSERT_EQ(ComputeTableFingerprint(*old), "5CD4A8988F96A1A18F17");
    // Two runs in one process show that no numbering carries over between conversions: each folder
    // starts again from 1.
    for (int run = 0; run < 2; ++run) {
        TempFolder folder;
        WithTable(folder.Path().string(), "custom_column_value", old.get(), [](CodeBaseTable& table) {
            for (int32_t column : {1, 2, 3}) {
                auto append = table.Append(TableEditOptions{});
                table.SetString("Token", "acct");
                table.SetInt32("ColumnId", column);
                table.SetMemoValue("Value", "v" + std::to_string(column));
                append->Commit();
            }
            // This deletes the current record, the last one appended (column 3), which is why only
            // v1 and v2 read back.
            table.DeleteRecord();
        });
        {
            CodeBaseTableFactory factory(folder.Path().string());
            CustomColumnPersistencyCodeBase columns(factory);
            columns.Open(nullptr);
            EXPECT_EQ(columns.GetAccountCustomColumnValues("acct"), (CustomColumnValues{{1, "v1"}, {2, "v2"}}));
            // The deleted record kept Id 3: the next value gets 4.
            columns.UpdateAccountCustomColumnValues("next", {{1, "n"}});
        }
        // The raw table is opened with no structure to read the Id field the conversion added.
        WithTable(folder.Path().string(), "custom_column_value", nullptr, [&](CodeBaseTable& table) {
            table.SelectTag("Tkn_tag");
            ASSERT_TRUE(table.SeekExact("next"));
            // Ids 1 to 3 went to the three old records, the deleted one included, so the first new
            // value gets 4.
            EXPECT_EQ(table.GetInt32("Id"), 4) << "run " << run;
        });
    }
}

}  // namespace
