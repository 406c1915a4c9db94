/*
 * Exercises the table-downgrade command end to end on temporary folders. Most tests write tables
 * with the DowngradeTestSupport helpers or the persistency classes, run
 * RollbackTableChangesCommand for one stage through RunDowngrade, and read the converted copy back
 * from the downgrade_<stage> subfolder. The checks cover the command's stdout, its failure text
 * and the converted fields and values. They also check that SnapshotInput of the source folder is
 * unchanged, so the conversions work on the copy only. A second group pins the fingerprints of
 * current and legacy structures and drives the per-table conversions of single stages.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "DowngradeTestSupport.h"
#include "base/Exception.h"
#include "codebase/TableStructure.h"
#include "commands/database/downgrade/RollbackTableChangesCommand.h"
#include "commands/database/downgrade/TableConversions.h"
#include "core/logging/StoredSecrets.h"
#include "model/ProductFeature.h"
#include "persistency/codebase/ProductPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodeTable.h"
#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"
#include "persistency/codebase/UserTable.h"
#include "tests/support/TextFile.h"

using namespace cloud;
using namespace downgrade_test;

namespace {

// The exact list the command appends to both stage failures. It is in plain string order, not
// version order: 15.11_to_15.10 comes before 15.7_to_15.6, and 16.5.1_to_16.5 before 16.5_to_16.4.
const char kStageList[] =
    "13.5_to_13.3,14.1_to_14.0,15.0_to_14.2,15.11_to_15.10,15.7_to_15.6,"
    "15.7_to_15.6_fix_common_stat_history,16.10_to_16.9,16.2_to_15.12,16.3_to_16.2,"
    "16.3_to_16.2_notif,16.4_to_16.3,16.5.1_to_16.5,16.5_to_16.4,16.8_to_16.5.1,16.9_to_16.8,"
    "17.0_to_16.10,17.5.1_to_17.5,17.5_to_17.4,17.6.0_to_17.5.1,17.7_to_17.6,17.8_to_17.7,"
    "17.9_to_17.8";

// Runs the command; returns its standard output, and the failure's text
// in `failure` (empty when it succeeded).
std::string RunDowngrade(const std::vector<std::string>& paths, const std::string& stage,
                         std::string* failure = nullptr) {
    RollbackTableChangesCommand command;
    RollbackTableChangesCommandArguments arguments;
    arguments.paths = paths;
    arguments.stage = stage;
    // A capture must always be closed by GetCapturedStdout: on success, on a stored failure and
    // before a rethrow. A second capture cannot start while one is still open.
    testing::internal::CaptureStdout();
    try {
        command.Execute(false, arguments);
        // Clearing on success lets a caller reuse one failure string across several runs.
        if (failure) failure->clear();
    } catch (const std::exception& error) {
        // Without a failure string the error is rethrown so the test itself fails, but only after
        // the capture has been closed.
        if (!failure) {
            testing::internal::GetCapturedStdout();
            throw;
        }
        *failure = error.what();
    }
    // Output printed before a failure is still returned, which the tests use to see how far the
    // command got.
    return testing::internal::GetCapturedStdout();
}

// Every case prints the path line before failing, so the path is analysed before the stage name is
// looked at. An empty stage gets the Specify text and an unknown one the Unsupported text.
// 17.9_to_17 is a prefix of the real 17.9_to_17.8, so it shows that stages must match whole.
TEST(DowngradeCommand, StageNamesAreCheckedAfterThePathLine) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    struct Case {
        std::string stage;
        std::string failure;
    };
    const Case cases[] = {
        {"", std::string("Specify downgrade stage. Select one of ") + kStageList},
        {"16.1_to_16.0", std::string("Unsupported downgrade stage. Select one of ") + kStageList},
        {"17.9_to_17", std::string("Unsupported downgrade stage. Select one of ") + kStageList},
    };
    for (const Case& item : cases) {
        // Marks which stage a failed expectation belongs to.
        SCOPED_TRACE(item.stage);
        std::string failure;
        EXPECT_EQ(RunDowngrade({path}, item.stage, &failure), "Analyzing path " + path + "\n");
        EXPECT_EQ(failure, item.failure);
    }
}

// The missing path comes first, so the command fails before it analyses the existing folder. Only
// one path line is printed, and no downgrade_13.5_to_13.3 folder appears in the existing folder.
TEST(DowngradeCommand, AMissingPathStopsBeforeTheNextFolder) {
    TempFolder folder;
    const std::string missing = folder.File("nothing");
    std::string failure;
    const std::string out = RunDowngrade({missing, folder.Path().string()}, "13.5_to_13.3", &failure);
    EXPECT_EQ(out, "Analyzing path " + missing + "\n");
    EXPECT_EQ(failure, "Path " + missing + " does not exist");
    EXPECT_FALSE(std::filesystem::exists(folder.File("downgrade_13.5_to_13.3")));
}

// A user table of the current structure: the stage removes three adjacent
// fields and adds two, leaving the input as it was.
TEST(DowngradeStages, AddsAndRemovesUserFieldsAndLeavesTheInputAlone) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    WriteTable(path, "user", UserTableStructure(),
               {[](ICodeBaseTable& t) {
                   t.SetInt("Id", 5);
                   t.SetString("Name", "ann");
                   t.SetString("DcaGuid", "guid");
               }});
    const auto before = SnapshotInput(path);
    const std::string out = RunDowngrade({path}, "16.2_to_15.12");
    EXPECT_NE(out.find("Done processing table " + path + "/user.d"), std::string::npos);
    const std::string first = testsupport::ReadTextFile(path + "/downgrade_16.2_to_15.12/user.d");
    // A second run over the same folder must give a byte-identical user.d. Running again over an
    // existing output therefore reproduces it.
    RunDowngrade({path}, "16.2_to_15.12");
    EXPECT_EQ(testsupport::ReadTextFile(path + "/downgrade_16.2_to_15.12/user.d"), first);
    // The source folder is byte-for-byte unchanged after both runs.
    EXPECT_EQ(SnapshotInput(path), before);

    std::string name;
    std::string duo;
    // Starts non-empty, so the later empty check fails if the visitor never reads a record.
    std::string authName = "x";
    const auto names = ReadTable(path + "/downgrade_16.2_to_15.12", "user", [&](ICodeBaseTable& t) {
        name = t.GetString("Name");
        duo = t.GetRawText("DuoAuth");
        authName = t.GetString("AuthName");
    });
    // Field names come back upper-case, and the two added fields sit at positions 6 and 7.
    EXPECT_EQ(names[6], "DUOAUTH");
    EXPECT_EQ(names[7], "AUTHNAME");
    for (const char* gone : {"DCAGUID", "DCASTATUS", "DCAINFO"}) {
        EXPECT_EQ(std::count(names.begin(), names.end(), gone), 0) << gone;
    }
    EXPECT_EQ(name, "ann");
    // The added fields take default values: DuoAuth's raw text is 0 and AuthName is empty. The
    // kept Name still holds ann.
    EXPECT_EQ(duo, "0");
    EXPECT_EQ(authName, "");
}

// Only the exact text All turns into AdjustableBackupSelection=1; all and empty give 0, and the
// datasource key disappears. A product that already has AdjustableBackupSelection keeps its own
// value: both ends with 0 despite All.
TEST(DowngradeStages, ProductFeaturesGoBackInTheCopyOnly) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"All", "1"}, {"all", "0"}, {"", "0"}};
    {
        CodeBaseTableFactory factory(path);
        ProductPersistencyCodeBase products(factory);
        for (const auto& [value, expected] : cases) {
            ProductInfo product;
            // Gives each product a distinct name: p1All, p0all and p0.
            product.Name = "p" + expected + value;
            product.Features[ProductFeature::AdjustableDatasourceBackupSelection] = value;
            products.AddProduct(product);
        }
        ProductInfo both;
        both.Name = "both";
        both.Features[ProductFeature::AdjustableBackupSelection] = "0";
        both.Features[ProductFeature::AdjustableDatasourceBackupSelection] = "All";
        products.AddProduct(both);
    }
    const auto before = SnapshotInput(path);
    const std::string out = RunDowngrade({path}, "15.0_to_14.2");
    // The stage also handles an account table. Its absence is only reported, not treated as a
    // failure.
    EXPECT_NE(out.find("Table account not found at " + path + "/account.d"), std::string::npos);
    EXPECT_NE(out.find("Done processing table " + path + "/product.d\n"), std::string::npos) << out;
    EXPECT_EQ(SnapshotInput(path), before);
    // No .work entry may remain in the output folder after the run.
    EXPECT_FALSE(std::filesystem::exists(path + "/downgrade_15.0_to_14.2/.work"));

    std::vector<std::string> features;
    const auto names = ReadTable(path + "/downgrade_15.0_to_14.2", "product",
                                 [&](ICodeBaseTable& t) { features.push_back(t.GetMemoValue("Features")); });
    EXPECT_NE(std::find(names.begin(), names.end(), "FEATURES"), names.end());
    // Four records: the three cases plus both.
    ASSERT_EQ(features.size(), 4u);
    for (size_t i = 0; i < features.size(); ++i) {
        // Records come back in insertion order: the three cases first, then both, whose expected
        // value is 0.
        const std::string expected = i < cases.size() ? cases[i].second : "0";
        EXPECT_NE(features[i].find("AdjustableBackupSelection=" + expected), std::string::npos) << features[i];
        EXPECT_EQ(features[i].find("AdjustableDatasourceBackupSelection"), std::string::npos) << features[i];
    }
}

// --- Conversions to older structures -----------------------------------------

const FieldInfo kCwPartnerStartFields[] = {
    {"Id", FieldInfo::Int32},        {"IntegrId", FieldInfo::Int32},
    {"PartnerId", FieldInfo::Int32}, {"ConWiseId", FieldInfo::Int32},
    {"ManagedId", FieldInfo::Character, 52}, {"UseRanges", FieldInfo::Int32},
    {"ProductId", FieldInfo::Int32}, {"AgrType", FieldInfo::Int32},
};
// The cw_partner layout that the 17.9_to_17.8 stage starts from, with ManagedId stored as 52
// characters. Its fingerprint is pinned in the next test.
const StaticTableStructure kCwPartnerStart(kCwPartnerStartFields, std::size(kCwPartnerStartFields));

// Pinning the fingerprints makes any change to these structures fail here first. The four legacy
// ones are compared as a set, so their order does not matter, but all four must differ.
TEST(TableConversions, StructuresHaveTheirKnownFingerprints) {
    EXPECT_EQ(ComputeTableFingerprint(StorageNodeTableStructure()), "405FED440547EADEF4AF");
    EXPECT_EQ(ComputeTableFingerprint(UserTableStructure()), "585D0A57BB997C1A4AF9");
    EXPECT_EQ(ComputeTableFingerprint(kCwPartnerStart), "E4D5CBD6760D9639258B");
    const std::set<std::string> legacy = {
        ComputeTableFingerprint(GetLegacyStorageNodeStructure()),
        ComputeTableFingerprint(GetLegacyUserStructure()),
        ComputeTableFingerprint(GetLegacyCwPartnerStructure()),
        ComputeTableFingerprint(GetLegacyUserSettingsStructure())};
    EXPECT_EQ(legacy, (std::set<std::string>{"095C292CADC8B1BA1FA5", "42F2407B8D5AC803C665",
                                             "6418D2604561F694947B", "C1D77736E5C509CB88F0"}));
}

// Only a plain decimal without a leading zero converts. 123 gives 123, while abc, 12ab, 0123 and
// the empty text all become -1. ConWiseId keeps -5, and the output names cw_partner as the only
// table processed.
TEST(TableConversions, CwPartnerIdsBecomeNumbers) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    const std::vector<std::pair<std::string, int>> managed = {
        {"123", 123}, {"abc", -1}, {"12ab", -1}, {"0123", -1}, {"", -1}};
    std::vector<std::function<void(ICodeBaseTable&)>> fills;
    int id = 0;
    for (const auto& [text, expected] : managed) {
        ++id;
        // id and text are copied into the lambda because WriteTable runs it after the loop has
        // moved on.
        fills.push_back([id, text = text](ICodeBaseTable& t) {
            t.SetInt("Id", id);
            t.SetInt("PartnerId", id);
            t.SetInt("ConWiseId", -5);
            t.SetString("ManagedId", text);
        });
    }
    WriteTable(path, "cw_partner", kCwPartnerStart, fills);
    const auto before = SnapshotInput(path);
    const std::string out = RunDowngrade({path}, "17.9_to_17.8");
    EXPECT_EQ(out, "Analyzing path " + path + "\nDone processing table " + path + "/cw_partner.d\n");
    EXPECT_EQ(SnapshotInput(path), before);
    std::vector<int> ids;
    std::vector<int64_t> conWise;
    ReadTable(path + "/downgrade_17.9_to_17.8", "cw_partner", [&](ICodeBaseTable& t) {
        ids.push_back(t.GetInt("ManagedId"));
        conWise.push_back(t.GetInt64("ConWiseId"));
    });
    std::vector<int> expected;
    for (const auto& item : managed) expected.push_back(item.second);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(conWise, std::vector<int64_t>(managed.size(), -5));
}

// LastName becomes FullName, and ContPersId comes out 0. The long name is 49 x's, a two-byte
// sequence and tail. Only the 49 x's are kept, so the cut drops the two-byte sequence whole
// instead of splitting it.
TEST(TableConversions, UsersGetTheirLastNameAsFullNameCutToFit) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    const std::string longName = std::string(49, 'x') + "\xC3\xA9" + "tail";
    WriteTable(path, "user", UserTableStructure(),
               {[](ICodeBaseTable& t) { t.SetInt("Id", 1); t.SetString("Name", "a"); t.SetMemoValue("LastName", "Smith"); },
                [&](ICodeBaseTable& t) { t.SetInt("Id", 2); t.SetString("Name", "b"); t.SetMemoValue("LastName", longName); }});
    RunDowngrade({path}, "17.5.1_to_17.5");
    std::vector<std::string> fullNames;
    std::vector<int> contacts;
    ReadTable(path + "/downgrade_17.5.1_to_17.5", "user", [&](ICodeBaseTable& t) {
        fullNames.push_back(t.GetString("FullName"));
        contacts.push_back(t.GetInt("ContPersId"));
    });
    EXPECT_EQ(fullNames, (std::vector<std::string>{"Smith", std::string(49, 'x')}));
    EXPECT_EQ(contacts, (std::vector<int>{0, 0}));
}

// The copy holds the password decrypted from its built-in-key form, and storage_node.d gets mode
// 0600 (owner read and write only). The output carries a notice about this but never the password
// itself, and ActiveAcc is carried over.
TEST(TableConversions, StorageNodePasswordsAreDecryptedIntoPrivateFiles) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    WriteTable(path, "storage_node", StorageNodeTableStructure(),
               {[](ICodeBaseTable& t) {
                   t.SetInt("Id", 3);
                   t.SetString("Name", "n1");
                   t.SetMemoValue("Password", EncryptWithBuiltInKey("s3cret"));
                   t.SetInt("ActiveAcc", 4);
               }});
    const auto before = SnapshotInput(path);
    const std::string out = RunDowngrade({path}, "17.0_to_16.10");
    EXPECT_NE(out.find("holds storage node passwords"), std::string::npos);
    EXPECT_EQ(out.find("s3cret"), std::string::npos);
    EXPECT_EQ(SnapshotInput(path), before);
    const std::string folderOut = path + "/downgrade_17.0_to_16.10";
    struct stat status {};
    ASSERT_EQ(::stat((folderOut + "/storage_node.d").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::string password;
    int active = 0;
    ReadTable(folderOut, "storage_node", [&](ICodeBaseTable& t) {
        password = t.GetString("Password");
        active = t.GetInt("ActiveAcc");
    });
    EXPECT_EQ(password, "s3cret");
    EXPECT_EQ(active, 4);
}

// A cw_partner with a layout the stage does not know makes the run fail. The copied table stays in
// the downgrade folder.
TEST(TableConversions, UnrecognisedStructureFailsAndKeepsTheCopy) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    const FieldInfo other[] = {{"Id", FieldInfo::Int32}, {"Other", FieldInfo::Int32}};
    // SetInt with index 0 fills the first field, Id.
    WriteTable(path, "cw_partner", StaticTableStructure(other, 2), {[](ICodeBaseTable& t) { t.SetInt(0, 1); }});
    std::string failure;
    RunDowngrade({path}, "17.9_to_17.8", &failure);
    EXPECT_FALSE(failure.empty());
    EXPECT_TRUE(std::filesystem::exists(path + "/downgrade_17.9_to_17.8/cw_partner.d"));
}

// Users 1 and 3 have current settings naming records 2 and 5 (the Id inside each JSON). Each of
// them gets one row holding that record as JSON; user 2 has none and gets no row, and user 1's
// other records are dropped. The second pass runs over the existing output and must give the same
// rows.
TEST(TableConversions, OnlyCurrentUserSettingsSurviveAndARunAgainGivesTheSameTable) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    {
        CodeBaseTableFactory factory(path);
        CustomUserSettingsPersistencyCodeBase settings(factory);
        CurrentUserSettingsPersistencyCodeBase current(factory);
        for (int user : {1, 1, 1, 2, 3}) {
            UserSettingsInfo record;
            record.UserId = user;
            record.Name = "view";
            settings.AddUserSettings(record);
        }
        current.SetCurrentUserSettings(CurrentUserSettingsInfo{1, 2});
        current.SetCurrentUserSettings(CurrentUserSettingsInfo{3, 5});
    }
    const auto before = SnapshotInput(path);
    for (int run = 0; run < 2; ++run) {
        RunDowngrade({path}, "17.6.0_to_17.5.1");
        std::vector<std::string> rows;
        ReadTable(path + "/downgrade_17.6.0_to_17.5.1", "user_settings", [&](ICodeBaseTable& t) {
            // Fields are read by position: a running number starting at 1, the user id, then the
            // JSON memo.
            rows.push_back(std::to_string(t.GetInt(0)) + "|" + std::to_string(t.GetInt(1)) + "|" + t.GetMemoValue(2));
        });
        EXPECT_EQ(rows, (std::vector<std::string>{
                            "1|1|{\"Id\":2,\"Name\":\"view\",\"Type\":\"Undefined\",\"UserId\":1,\"View\":null}\n",
                            "2|3|{\"Id\":5,\"Name\":\"view\",\"Type\":\"Undefined\",\"UserId\":3,\"View\":null}\n"}));
    }
    EXPECT_EQ(SnapshotInput(path), before);
}

}  // namespace
