// The statistics tables: layouts and fingerprints of every older structure,
// conversions numbering records afresh per file, and the mapping of records
// to statistics values in both directions.
#include <gtest/gtest.h>

#include "model/StatisticsFields.h"
#include "persistency/codebase/StatisticsRecordMapping.h"
#include "persistency/codebase/StatisticsTables.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Builds the first historic layout of common statistics, field by field in this order. It has a
// 52-character Token, twelve Int32 counters, DashEmail and DashLang as character fields, three
// more Int32 fields and six memos. The first version's fingerprint in each common history is
// checked against it.
std::vector<FieldInfo> CommonStatisticsOldestFields() {
    std::vector<FieldInfo> fields = {{"Token", FieldInfo::Character, 52}};
    for (const char* name : {"Timestamp", "PartnerId", "Flags", "UsedStor", "VUsedStor", "CabStEff", "CabCnt", "Cab0_25",
                             "Cab25_50", "Cab50_75", "ActPlugins", "SmplStus"}) {
        fields.emplace_back(name, FieldInfo::Int32);
    }
    fields.emplace_back("DashEmail", FieldInfo::Character, 52);
    fields.emplace_back("DashLang", FieldInfo::Character, 7);
    for (const char* name : {"DashFreq", "TimeZone", "OsType"}) {
        fields.emplace_back(name, FieldInfo::Int32);
    }
    for (const char* name : {"OsVer", "ClientVer", "MachName", "IpAddr", "ExtIpAddr", "MacAddr"}) {
        fields.emplace_back(name, FieldInfo::Memo);
    }
    return fields;
}

// Builds the first historic plugin statistics layout. The sizes are two-byte Numeric cells,
// written raw with SetBytes and read through DecodeStatisticsSize.
std::vector<FieldInfo> PluginStatisticsOldestFields() {
    std::vector<FieldInfo> fields = {{"Token", FieldInfo::Character, 52}};
    for (const char* name : {"Timestamp", "Plugin", "PartnerId", "LstStatus", "LstSlCnt", "LstPrcCnt", "LstErrCnt"}) {
        fields.emplace_back(name, FieldInfo::Int32);
    }
    for (const char* name : {"LstSlSize", "LstPrcSize", "LstSntSize"}) {
        fields.emplace_back(name, FieldInfo::Numeric, 2);
    }
    fields.emplace_back("LstLicCnt", FieldInfo::Int32);
    fields.emplace_back("ProtSize", FieldInfo::Numeric, 2);
    fields.emplace_back("ColorBar", FieldInfo::Character, 30);
    fields.emplace_back("LstSuccBkp", FieldInfo::Int32);
    fields.emplace_back("PreSlCnt", FieldInfo::Int32);
    fields.emplace_back("PreSlSize", FieldInfo::Numeric, 2);
    fields.emplace_back("BackupDur", FieldInfo::Int32);
    return fields;
}

// For each family, the loop walks from the oldest fields through every history version. Each
// version's fingerprint must match the structure before that version's changes are applied, and
// the final structure must match both the family's current structure and the expected fingerprint.
TEST(StatisticsTablesTest, EveryVersionHasItsFingerprintAndLeadsToTheCurrentLayout) {
    struct Family {
        std::vector<FieldInfo> oldest;
        const TableStructureHistory& history;
        const TableStructure& current;
        std::string fingerprint;
        size_t versions;
    };
    // Both common families start from the same oldest fields, and so do both plugin families. They
    // differ only in their histories: 12 and 5 versions for common, 5 and 2 for plugin.
    const Family families[] = {
        {CommonStatisticsOldestFields(), CommonStatisticsHistory(), CommonStatisticsStructure(),
         "CA29049B888B09727666", 12},
        {CommonStatisticsOldestFields(), CommonStatisticsHistoryTableHistory(), CommonStatisticsHistoryStructure(),
         "E33C933A04F2CBB3D2C1", 5},
        {PluginStatisticsOldestFields(), PluginStatisticsHistory(), PluginStatisticsStructure(),
         "504CC23A80E131E1073E", 5},
        {PluginStatisticsOldestFields(), PluginStatisticsHistoryTableHistory(), PluginStatisticsHistoryStructure(),
         "6105538D39EF27C20A37", 2},
    };
    for (const Family& family : families) {
        // ASSERT returns from the test on a count mismatch, so no fingerprint is compared against
        // a wrong history.
        ASSERT_EQ(family.history.GetVersions().size(), family.versions);
        auto structure = MakeStructure(family.oldest);
        for (const auto& version : family.history.GetVersions()) {
            EXPECT_EQ(ComputeTableFingerprint(*structure), version.fingerprint);
            structure = TableStructureHistory::ApplyChanges(*structure, version);
        }
        EXPECT_EQ(ComputeTableFingerprint(*structure), family.fingerprint);
        EXPECT_EQ(ComputeTableFingerprint(family.current), family.fingerprint);
    }
}

class StatisticsConversionTest : public FolderFixture {};

// Appends records numbered from 1 with Token "tokN", Timestamp 1000+N, UsedStor 3, DashEmail and
// an "os-N" memo. It then marks record 2 deleted; the record stays in the file.
void WriteOldestCommonStatistics(const std::string& folder, int records) {
    const auto oldest = MakeStructure(CommonStatisticsOldestFields());
    WithTable(folder, "common_stat", oldest.get(), [&](CodeBaseTable& table) {
        for (int i = 1; i <= records; ++i) {
            auto append = table.Append({});
            table.SetString("Token", "tok" + std::to_string(i));
            table.SetInt32("Timestamp", 1000 + i);
            table.SetInt32("UsedStor", 3);
            table.SetString("DashEmail", "a@b.c");
            table.SetMemoValue("OsVer", "os-" + std::to_string(i));
            append->Commit();
        }
        table.Go(2);
        table.DeleteRecord();
    });
}

// Each round uses a fresh folder and a fresh environment. Both rounds must give Ids 1 to 3 and the
// same final fingerprint, so numbering restarts with each file rather than carrying on across
// conversions.
TEST_F(StatisticsConversionTest, OldestCommonFileConvertsInTwelveStepsNumberingEachFileFromOne) {
    for (int round = 0; round < 2; ++round) {
        TempFolder folder;
        WriteOldestCommonStatistics(folder.Path().string(), 3);
        EXPECT_EQ(FileFingerprint(folder.Path().string(), "common_stat"), "1DE9BF0D5A0E1DF66A83");
        {
            auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
            {
                // Table creation, use and closing all happen under the environment mutex. The
                // table is closed before the lock is released and before the environment is
                // destroyed.
                std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
                CodeBaseTableFactory factory(folder.Path().string());
                auto table = factory.CreateTable(*environment, "common_stat");
                // Opening with the current structure and the history converts the oldest file in
                // place.
                table->OpenTable(CommonStatisticsStructure(), CommonStatisticsHistory());
                ASSERT_EQ(table->GetRecordCount(), 3u);
                for (uint32_t recno = 1; recno <= 3; ++recno) {
                    table->Go(recno);
                    // The added Id takes the record number, and the deleted mark of record 2 is
                    // carried over.
                    EXPECT_EQ(table->GetInt32("Id"), static_cast<int32_t>(recno));
                    EXPECT_EQ(table->IsDeleted(), recno == 2);
                    // DashEmail was a character field in the oldest layout and is now read as a
                    // memo with the same text.
                    EXPECT_EQ(table->GetMemoValue("DashEmail"), "a@b.c");
                    EXPECT_EQ(table->GetMemoValue("OsVer"), "os-" + std::to_string(recno));
                    // Fields added by later versions start as 0 or empty, except SKU, which is
                    // filled with some non-empty text.
                    EXPECT_EQ(table->GetInt32("LocalMR"), 0);
                    EXPECT_EQ(table->GetString("InstId"), "");
                    EXPECT_EQ(table->GetString("PrevMonSKU"), "");
                    EXPECT_NE(table->GetString("SKU"), "");
                }
                table->CloseTable();
            }
            DestroyCodeBaseEnvironment(environment);
        }
        // After conversion, the file has the current common statistics fingerprint.
        EXPECT_EQ(FileFingerprint(folder.Path().string(), "common_stat"), "CA29049B888B09727666");
    }
}

// Opens one statistics table through its history in a fresh environment.
void ConvertStatisticsTable(const std::string& folder, const char* name, const TableStructure& structure,
                            const TableStructureHistory& history,
                            const std::function<void(CodeBaseTable&)>& check) {
    // Follows the same lock, open, check, close and destroy order as the conversion test above,
    // for any table name, structure and history.
    auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    {
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        CodeBaseTableFactory factory(folder);
        auto table = factory.CreateTable(*environment, name);
        table->OpenTable(structure, history);
        check(*table);
        table->CloseTable();
    }
    DestroyCodeBaseEnvironment(environment);
}

// One oldest plugin file converts to either current plugin layout, depending on the table name,
// structure and history passed to the open.
TEST_F(StatisticsConversionTest, OldestPluginFilesReachBothCurrentLayouts) {
    struct Case {
        const char* name;
        const TableStructure& structure;
        const TableStructureHistory& history;
        std::string fingerprint;
    };
    const Case cases[] = {
        {"plugin_stat", PluginStatisticsStructure(), PluginStatisticsHistory(), "504CC23A80E131E1073E"},
        {"plugin_stat_history", PluginStatisticsHistoryStructure(), PluginStatisticsHistoryTableHistory(),
         "6105538D39EF27C20A37"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const auto oldest = MakeStructure(PluginStatisticsOldestFields());
        WithTable(folder.Path().string(), c.name, oldest.get(), [](CodeBaseTable& table) {
            for (int i = 1; i <= 3; ++i) {
                auto append = table.Append({});
                table.SetString("Token", "tok" + std::to_string(i));
                table.SetString("ColorBar", "bar");
                table.SetInt32("Plugin", i);
                // These are the exact two bytes that EncodeStatisticsSize(1234) produces, so
                // ProtSize should decode to 1230 after conversion.
                table.SetBytes("ProtSize", "\x12\x31", 2);
                append->Commit();
            }
            table.Go(3);
            table.DeleteRecord();
        });
        // The table name does not enter the fingerprint: both files have the same fingerprint
        // before conversion.
        EXPECT_EQ(FileFingerprint(folder.Path().string(), c.name), "B9B90EE6FEA8B85F96BB");
        ConvertStatisticsTable(folder.Path().string(), c.name, c.structure, c.history, [&](CodeBaseTable& table) {
            ASSERT_EQ(table.GetRecordCount(), 3u);
            for (uint32_t recno = 1; recno <= 3; ++recno) {
                table.Go(recno);
                EXPECT_EQ(table.GetInt32("Id"), static_cast<int32_t>(recno));
                // Retention is added as -1. StatType 1 and an empty InstId exist only in the
                // plugin_stat layout.
                EXPECT_EQ(table.GetInt32("Retention"), -1);
                EXPECT_EQ(table.IsDeleted(), recno == 3);
                EXPECT_EQ(table.GetString("ColorBar"), "bar");
                EXPECT_EQ(DecodeStatisticsSize(table.GetRawText("ProtSize")), 1230);
                if (std::string(c.name) == "plugin_stat") {
                    EXPECT_EQ(table.GetInt32("StatType"), 1);
                    EXPECT_EQ(table.GetString("InstId"), "");
                }
            }
        });
        EXPECT_EQ(FileFingerprint(folder.Path().string(), c.name), c.fingerprint);
    }
}

class StatisticsMappingTest : public FolderFixture {
protected:
    // Creates the file with the given structure and appends one committed record. It then
    // positions on record 1 and runs work inside the same open table.
    template <typename Work>
    void WithRecord(const TableStructure& structure, const char* name, Work work) {
        WithTable(m_folder.Path().string(), name, &structure, [&](CodeBaseTable& table) {
            auto append = table.Append({});
            StartWithEmptyTextsForTest(table, structure);
            append->Commit();
            table.Go(1);
            work(table);
        });
    }
    // Sets every character cell of the current record to empty text, addressing each field by
    // position.
    static void StartWithEmptyTextsForTest(CodeBaseTable& table, const TableStructure& structure) {
        for (const FieldInfo& field : structure.GetFields()) {
            if (field.Type == FieldInfo::Character) {
                table.SetString(field.Position, "");
            }
        }
    }
};

TEST_F(StatisticsMappingTest, CommonRecordRoundTripsEveryKindOfField) {
    WithRecord(CommonStatisticsStructure(), "common_stat", [](CodeBaseTable& table) {
        StatisticsValues values;
        // UsedStorage written as 1 reads back as 1048576.
        values.Set(StatisticsField::UsedStorage, Variant(int64_t{1}));
        // Field 25 set to "F" also sets bit DataSourceFromShortName("F") in the ActPlugins cell.
        values.Set(25, Variant("F"));
        values.Set(15, Variant("mail@x"));
        values.Set(23, Variant("en"));
        values.Set(26, Variant(int64_t{77}));
        // The surrounding blanks and the tab are gone when the value is read back, as checked
        // below.
        values.Set(57, Variant("  sku \t"));
        StatisticsBookkeeping header;
        header.Timestamp = UnixTime::FromSeconds(5000);
        header.PartnerId = 9;
        header.Flags = 0xF;
        auto modify = table.Modify({});
        // The true argument selects the full mapping. The basic form, read below with false,
        // leaves field 57 undefined.
        WriteCommonStatisticsValues(table, header, values, true);
        modify->Commit();

        StatisticsValues read;
        ReadCommonStatisticsValues(table, read, true);
        EXPECT_EQ(read.Get(StatisticsField::UsedStorage).ToInt64(), 1048576);
        EXPECT_EQ(table.GetInt32("ActPlugins"), 1 << DataSourceFromShortName("F"));
        EXPECT_EQ(read.Get(25).ToString(), "F");
        EXPECT_EQ(read.Get(15).ToString(), "mail@x");
        EXPECT_EQ(read.Get(23).ToString(), "en");
        EXPECT_EQ(read.Get(26).ToInt64(), 77);
        EXPECT_EQ(read.Get(57).ToString(), "sku");
        EXPECT_EQ(read.Get(StatisticsField::InstallationMode).ToInt64(), 0);
        // TimeStamp comes from the header's Timestamp, not from values.
        EXPECT_EQ(read.Get(StatisticsField::TimeStamp).ToInt64(), 5000);
        std::string token;
        StatisticsBookkeeping readHeader;
        ReadCommonStatisticsHeader(table, token, readHeader);
        // Flags written as 0xF read back as 7, so only the low three bits are kept.
        EXPECT_EQ(readHeader.Flags, 7u);
        EXPECT_EQ(readHeader.PartnerId, 9);

        // The basic form leaves the later cells alone.
        StatisticsValues basic;
        ReadCommonStatisticsValues(table, basic, false);
        EXPECT_TRUE(basic.Get(57).IsUndefined());
    });
}

TEST_F(StatisticsMappingTest, SizeCodesAndTheirLimits) {
    struct Case {
        int64_t size;
        int64_t readBack;
    };
    // Sizes keep three significant digits, rounding half up. For example, 1234 gives 1230, 999500
    // gives 1000000 and 1048576 gives 1050000. The largest accepted value, 999499999999999999,
    // gives 999000000000000000.
    const Case cases[] = {{0, 0},        {999, 999},         {1234, 1230},      {999500, 1000000},
                          {1048576, 1050000}, {1234567, 1230000}, {999499999999999999LL, 999000000000000000LL}};
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeStatisticsSize(EncodeStatisticsSize(c.size, "F")), c.readBack) << c.size;
    }
    // Pins the exact two-byte encoding of 1234.
    EXPECT_EQ(EncodeStatisticsSize(1234, "F"), std::string("\x12\x31", 2));
    // A negative size fails with code 105, and the message names the field passed in.
    const Failure negative = CatchFailure([] { EncodeStatisticsSize(-1, "LstSlSize"); });
    EXPECT_EQ(negative.code, 105);
    EXPECT_EQ(negative.message, "Size should be non-negative (field LstSlSize)");
    // Sizes that would round to 10^18 or more are refused with code 105, and the message names the
    // field.
    for (int64_t size : {999500000000000000LL, 1000000000000000000LL}) {
        const Failure tooLarge = CatchFailure([&] { EncodeStatisticsSize(size, "ProtSize"); });
        EXPECT_EQ(tooLarge.code, 105);
        EXPECT_NE(tooLarge.message.find("ProtSize"), std::string::npos);
    }
    // Text that cannot be decoded as a size reads as 0.
    EXPECT_EQ(DecodeStatisticsSize("x"), 0);

    WithRecord(PluginStatisticsStructure(), "plugin_stat", [](CodeBaseTable& table) {
        StatisticsValues values;
        values.Set(PluginStatisticsFieldIndex(1, 3, true), Variant(int64_t{1234}));
        auto modify = table.Modify({});
        table.SetInt32("Plugin", 1);
        WritePluginStatisticsValues(table, 1, 2, StatisticsBookkeeping(), values, true, true);
        modify->Commit();
        StatisticsValues read;
        ReadPluginStatisticsValues(table, read, true, 2);
        // The size written as 1234 reads back rounded to 1230. The neighbouring index reads 0, and
        // the index with false stays undefined.
        EXPECT_EQ(read.Get(PluginStatisticsFieldIndex(1, 3, true)).ToInt64(), 1230);
        EXPECT_EQ(read.Get(PluginStatisticsFieldIndex(1, 4, true)).ToInt64(), 0);
        EXPECT_TRUE(read.Get(PluginStatisticsFieldIndex(1, 3, false)).IsUndefined());
    });
}

TEST_F(StatisticsMappingTest, RefusedSizeLeavesTheRecordAsItWas) {
    WithRecord(CommonStatisticsStructure(), "common_stat", [](CodeBaseTable& table) {
        StatisticsValues values;
        values.Set(StatisticsField::UsedStorage, Variant(int64_t{-5}));
        {
            // The Modify handle is destroyed at the end of this block without Commit after the
            // write is refused.
            auto modify = table.Modify({});
            EXPECT_EQ(CatchFailure([&] { WriteCommonStatisticsValues(table, StatisticsBookkeeping(), values, true); })
                          .code,
                      105);
        }
        table.Go(1);
        // Re-reading record 1 shows the cells the refused write would have set still at 0.
        EXPECT_EQ(table.GetInt32("UsedStor"), 0);
        EXPECT_EQ(table.GetInt32("Timestamp"), 0);
    });
}

}  // namespace
