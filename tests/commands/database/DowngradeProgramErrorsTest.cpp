// tables.downgrade as the real program over tables that are not what a
// stage expects: older structures are converted, and what cannot be done
// is refused naming the table, the record and the field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DowngradeTestSupport.h"
#include "codebase/TableStructure.h"
#include "core/logging/StoredSecrets.h"
#include "persistency/codebase/StorageNodeTable.h"
#include "persistency/codebase/UserSettingsTables.h"
#include "tests/support/ProgramRun.h"

using namespace downgrade_test;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// "user_settings" as it was before views had a type.
const FieldInfo kTypelessUserSettingsFields[] = {{"id", FieldInfo::Int32},
                                                 {"user_id", FieldInfo::Int32},
                                                 {"name", FieldInfo::Character, 52},
                                                 {"default", FieldInfo::Int32},
                                                 {"user_set", FieldInfo::Memo}};
// The two-field current_user_settings layout that every user_settings case writes next to it.
const FieldInfo kCurrentUserSettingsFields[] = {{"UserId", FieldInfo::Int32}, {"SetId", FieldInfo::Int32}};

// UseFolder must be called before Path() is used, because each run works on its own subfolder of
// m_tables. Downgrade runs the real binary on that folder for one stage.
class DowngradeProgramErrorsTest : public ::testing::Test {
protected:
    std::string Path() const { return m_path; }
    // Each run reads a folder of its own.
    void UseFolder(const std::string& name) {
        m_path = (m_tables.Path() / name).string();
        std::filesystem::create_directories(m_path);
    }

    // Each run may take up to 120 s.
    testsupport::ProgramResult Downgrade(const std::string& stage) const {
        testsupport::ProgramRunOptions options;
        options.timeLimitSeconds = 120;
        return testsupport::RunProgram({QUINDLE_BINARY, "tables.downgrade", "-path", Path(), "-stage", stage},
                                       options);
    }

    // Writes two user_settings records: id 1 for user 7 with a name and the given view, and id 2
    // for user 8 with view "{}" and no name. current_user_settings points user 7 at set 1.
    void WriteUserSettings(const TableStructure& structure, const std::string& view) const {
        WriteTable(Path(), "user_settings", structure,
                   {[&](ICodeBaseTable& t) {
                        t.SetInt("id", 1);
                        t.SetInt("user_id", 7);
                        t.SetString("name", "mine");
                        t.SetMemoValue("user_set", view);
                    },
                    [&](ICodeBaseTable& t) {
                        t.SetInt("id", 2);
                        t.SetInt("user_id", 8);
                        t.SetMemoValue("user_set", "{}");
                    }});
        WriteTable(Path(), "current_user_settings", StaticTableStructure(kCurrentUserSettingsFields, 2),
                   {[](ICodeBaseTable& t) {
                       t.SetInt("UserId", 7);
                       t.SetInt("SetId", 1);
                   }});
    }

    TempFolder m_tables;
    std::string m_path;
};

TEST_F(DowngradeProgramErrorsTest, OlderUserSettingsAreConvertedAndUnknownOnesRefusedByName) {
    UseFolder("older");
    WriteUserSettings(StaticTableStructure(kTypelessUserSettingsFields, 5), "{\"RecordCount\":20}");
    const testsupport::ProgramResult older = Downgrade("17.6.0_to_17.5.1");
    ASSERT_EQ(older.exitCode, 0) << older.out << older.err;
    std::vector<std::string> rows;
    // The stage writes its result to a "downgrade_<stage>" subfolder. Field 1 is the user id and
    // field 2 is the converted settings.
    ReadTable(Path() + "/downgrade_17.6.0_to_17.5.1", "user_settings", [&](ICodeBaseTable& t) {
        rows.push_back(std::to_string(t.GetInt(1)) + "|" + t.GetMemoValue(2));
    });
    // Only user 7's setting comes out, with "Type":"Custom" added and the old view nested under
    // "View". Record 2 for user 8 does not appear.
    EXPECT_EQ(rows, (std::vector<std::string>{"7|{\"Id\":1,\"Name\":\"mine\",\"Type\":\"Custom\",\"UserId\":7,"
                                              "\"View\":{\"RecordCount\":20}}\n"}));

    UseFolder("unknown");
    // The third field, "other", matches no known structure.
    const FieldInfo unknown[] = {{"id", FieldInfo::Int32}, {"user_id", FieldInfo::Int32}, {"other", FieldInfo::Int32}};
    WriteTable(Path(), "user_settings", StaticTableStructure(unknown, 3), {[](ICodeBaseTable& t) { t.SetInt(0, 1); }});
    WriteTable(Path(), "current_user_settings", StaticTableStructure(kCurrentUserSettingsFields, 2), {});
    const testsupport::ProgramResult refused = Downgrade("17.6.0_to_17.5.1");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.err, HasSubstr("\"user_settings\" table structure cannot be recognized. ("));
    // The error names the table's file and gives the fingerprint of its actual structure.
    EXPECT_THAT(refused.err, HasSubstr("(" + Path() + "/user_settings.d has the structure " +
                                       ComputeTableFingerprint(StaticTableStructure(unknown, 3))));
}

// What a stage cannot write names the table, the record and the field.
TEST_F(DowngradeProgramErrorsTest, FailuresNameTheTableTheRecordAndTheField) {
    // Every text in named must appear in stderr. A non-empty secret must appear in neither output
    // stream.
    struct Case {
        const char* name;
        const char* stage;
        std::function<void(const std::string&)> write;
        std::vector<std::string> named;
        std::string secret;
    };
    // 60 bytes, which the error says is too long for the older field.
    const std::string longPassword(60, 'p');
    const Case cases[] = {
        {"a field the layout stage removes is missing", "13.5_to_13.3",
         [](const std::string& folder) {
             // This partner table has no MailingOpt field, which the stage expects to find.
             const FieldInfo fields[] = {{"Id", FieldInfo::Int32}, {"Name", FieldInfo::Character, 12}};
             WriteTable(folder, "partner", StaticTableStructure(fields, 2), {[](ICodeBaseTable& t) { t.SetInt(0, 1); }});
         },
         {"Invalid field name \"MailingOpt\": the table ", "/partner.d has no such field"},
         ""},
        {"a password longer than the older field", "17.0_to_16.10",
         [&](const std::string& folder) {
             WriteTable(folder, "storage_node", StorageNodeTableStructure(), {[&](ICodeBaseTable& t) {
                            t.SetInt("Id", 12);
                            t.SetString("Name", "n12");
                            // The password is stored encrypted. The error reports its length but
                            // must not show the plain text.
                            t.SetMemoValue("Password", EncryptWithBuiltInKey(longPassword));
                        }});
         },
         {"Failed to update field PASSWORD (-1)", "the password of storage node #12 in ", "is 60 bytes long"},
         longPassword},
        {"view settings of the wrong kind", "17.6.0_to_17.5.1",
         [](const std::string& folder) {
             WriteTable(folder, "user_settings", UserSettingsTableStructure(), {[](ICodeBaseTable& t) {
                            t.SetInt("id", 3);
                            t.SetInt("user_id", 7);
                            // RecordCount holds a string instead of a number, so parsing the view
                            // fails.
                            t.SetMemoValue("user_set", "{\"RecordCount\":\"many\"}");
                        }});
             WriteTable(folder, "current_user_settings", StaticTableStructure(kCurrentUserSettingsFields, 2), {});
         },
         {"failed: JsonRpc: Key \"RecordCount\" was not parsed: ",
          "Record #3 in table user_settings (field USER_SET)."},
         ""},
    };
    for (const Case& failure : cases) {
        SCOPED_TRACE(failure.name);
        // The three stages are all different, so each case gets a fresh folder.
        UseFolder(failure.stage);
        failure.write(Path());
        const testsupport::ProgramResult result = Downgrade(failure.stage);
        EXPECT_EQ(result.exitCode, 1) << result.out;
        for (const std::string& part : failure.named) EXPECT_THAT(result.err, HasSubstr(part));
        if (!failure.secret.empty()) {
            EXPECT_THAT(result.out + result.err, Not(HasSubstr(failure.secret)));
        }
    }
}

}  // namespace
