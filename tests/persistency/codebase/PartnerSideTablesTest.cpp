// Partner options and automatic-deployment settings: one record a partner.
#include <gtest/gtest.h>

#include "persistency/codebase/AutoDeploymentPartnerSettingsPersistencyCodeBase.h"
#include "persistency/codebase/PartnerOptionPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// The high limit is always low + 10, so MakeOption(7, 40) gives 40 and 50, as the read-back
// checks. The Id of 77 shows that the store does not take the caller's Id: adds return 1 and then
// 2, and the record read for partner 7 has Id 1.
DefragmentationOption MakeOption(int32_t partnerId, int32_t low) {
    DefragmentationOption option;
    option.Id = 77;  // ignored
    option.PartnerId = partnerId;
    option.LowStorageEfficiencyLimit = low;
    option.HighStorageEfficiencyLimit = low + 10;
    option.CabinetEfficiencyLimit = 5;
    option.CabinetCountLimit = 6;
    return option;
}

class PartnerOptionTest : public FolderFixture {
protected:
    PartnerOptionPersistencyCodeBase m_options{m_factory};
};

TEST_F(PartnerOptionTest, OneRecordPerPartnerAndSilentWithoutOne) {
    // Add returns the new record's Id, and Ids count up from 1 in the order of adding, whatever
    // the partner id is.
    EXPECT_EQ(m_options.AddDefragmentationOption(MakeOption(7, 20)), 1);
    EXPECT_EQ(m_options.AddDefragmentationOption(MakeOption(8, 30)), 2);
    // A second record for partner 7 is refused with 1801. RunPersistencyOperation gives the same
    // code for a duplicate key in the frame test.
    EXPECT_EQ(CatchFailure([&] { m_options.AddDefragmentationOption(MakeOption(7, 1)); }).code, 1801);
    // The record to change is found by partner id, not by Id. The 77 in the new option does not
    // replace Id 1, and the limits come from the new option (40, 50).
    m_options.ModifyDefragmentationOption(MakeOption(7, 40));
    DefragmentationOption read;
    ASSERT_TRUE(m_options.GetDefragmentationOption(7, read));
    EXPECT_EQ(read.Id, 1);
    EXPECT_EQ(read.LowStorageEfficiencyLimit, 40);
    EXPECT_EQ(read.HighStorageEfficiencyLimit, 50);
    EXPECT_EQ(read.CabinetCountLimit, 6);

    // Without a record: modify and remove change nothing and do not fail.
    m_options.ModifyDefragmentationOption(MakeOption(9, 1));
    m_options.RemoveDefragmentationOption(9);
    // The output is filled beforehand so the check below can show that a failed Get leaves it as
    // it was.
    DefragmentationOption untouched = MakeOption(0, 0);
    EXPECT_FALSE(m_options.GetDefragmentationOption(9, untouched));
    EXPECT_EQ(untouched, MakeOption(0, 0));

    // After 7 is removed, only partner 8's record is left for the enumeration to return.
    m_options.RemoveDefragmentationOption(7);
    EXPECT_FALSE(m_options.GetDefragmentationOption(7, read));
    auto all = m_options.EnumerateDefragmentationOptions();
    const auto options = Drain(*all);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].PartnerId, 8);
}

// The old file has five Int32 fields holding 10 to 14 in field order. Reading back shows where
// each went: Id keeps 10, partner 11 finds the record, ChckSum1 becomes the low limit (12),
// ChckSum2 the cabinet efficiency (13) and ChckSum3 the cabinet count (14). The new high limit
// starts equal to the low one, 12.
TEST(PartnerOptionConversionTest, TheHighLimitStartsEqualToTheLowOne) {
    TempFolder folder;
    std::vector<FieldInfo> fields;
    for (const char* name : {"Id", "PartnerId", "ChckSum1", "ChckSum2", "ChckSum3"}) {
        fields.emplace_back(name, FieldInfo::Int32);
    }
    const auto old = MakeStructure(fields);
    // This pins the old layout, so the conversion below really starts from that structure.
    ASSERT_EQ(ComputeTableFingerprint(*old), "EA97CF7AFC21B16243D0");
    // The old file is written through a raw table, so it exists on disk before the persistency
    // class first opens it.
    WithTable(folder.Path().string(), "partner_option", old.get(), [](CodeBaseTable& table) {
        auto append = table.Append(TableEditOptions{});
        // SetInt32 by index follows the field order given to MakeStructure, so field i gets 10 +
        // i.
        for (int i = 0; i < 5; ++i) table.SetInt32(i, 10 + i);
        append->Commit();
    });
    CodeBaseTableFactory factory(folder.Path().string());
    {
        PartnerOptionPersistencyCodeBase options(factory);
        // Opening with a history lets the old file be converted. The reads below prove that it
        // was.
        options.Open(std::make_unique<TableStructureHistory>());
        DefragmentationOption read;
        ASSERT_TRUE(options.GetDefragmentationOption(11, read));
        EXPECT_EQ(read.Id, 10);
        EXPECT_EQ(read.LowStorageEfficiencyLimit, 12);
        EXPECT_EQ(read.CabinetEfficiencyLimit, 13);
        EXPECT_EQ(read.CabinetCountLimit, 14);
        EXPECT_EQ(read.HighStorageEfficiencyLimit, 12);
    }
    // The fingerprint is read after the store is gone, so it proves that the converted layout was
    // written to the file itself.
    EXPECT_EQ(FileFingerprint(folder.Path().string(), "partner_option"), "DDE68CCF8AD09880AFDB");
}

TEST(AutoDeploymentSettingsTest, AddFindModifyAndEnumerate) {
    TempFolder folder;
    CodeBaseTableFactory factory(folder.Path().string());
    AutoDeploymentPartnerSettingsPersistencyCodeBase settings(factory);
    // FileFingerprint reads only the header, so the layout of the newly created table can be
    // checked while the store still holds it open.
    settings.Open(nullptr);
    EXPECT_EQ(FileFingerprint(folder.Path().string(), "auto_deployment_partner_settings"), "6072043BFFFCFFCFB029");
    AutoDeploymentPartnerSettings four;
    four.PartnerId = 4;
    four.AutoDeploymentState = 1;
    settings.AddAutoDeploymentPartnerSettings(four);
    // Adding the same partner twice fails with 1801, as it does for defragmentation options.
    EXPECT_EQ(CatchFailure([&] { settings.AddAutoDeploymentPartnerSettings(four); }).code, 1801);
    AutoDeploymentPartnerSettings onlyPartner;
    onlyPartner.PartnerId = 4;
    // The change carries only the partner id. The record read back still equals four.
    settings.ModifyAutoDeploymentPartnerSettings(onlyPartner);
    AutoDeploymentPartnerSettings read;
    ASSERT_TRUE(settings.GetAutoDeploymentPartnerSettings(4, read));
    EXPECT_EQ(read, four);
    // Find for an unknown partner returns false and does not throw.
    EXPECT_FALSE(settings.FindAutoDeploymentPartnerSettings(5, read));
    AutoDeploymentPartnerSettings nine;
    nine.PartnerId = 9;
    // Unlike the defragmentation option modify, a modify for a partner without a record throws
    // 1802, with a message that names the partner.
    const Failure failure = CatchFailure([&] { settings.ModifyAutoDeploymentPartnerSettings(nine); });
    EXPECT_EQ(failure.code, 1802);
    EXPECT_EQ(failure.message, "Automatic deployment settings for partner # 9 is not found in the database");
    // Only partner 4 was ever added, so the enumeration yields one record.
    auto all = settings.EnumerateAutoDeploymentPartnerSettings();
    EXPECT_EQ(Drain(*all).size(), 1u);
}

}  // namespace
