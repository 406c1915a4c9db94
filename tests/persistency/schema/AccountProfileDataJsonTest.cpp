/*
 * Tests the JSON reader and writer of account profile data, and the profile form that wraps it. A
 * fully populated profile is written, spot-checked and read back through compact text, and member
 * names are read through their name tables while an AssertionRecorder collects each assertion
 * fired for an unknown or Undefined name. Read failures are expected to nest a "Key ... was not
 * parsed" prefix for each key on the way down. Further cases cover a null JSON value, spans
 * written as whole seconds, and the values the name tables give for Undefined and Count.
 */
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/writer.h>

#include <memory>
#include <string>

#include "HelpersTestSupport.h"
#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "model/json/JsonValues.h"
#include "persistency/schema/AccountProfileDataJson.h"
#include "tests/support/AssertionRecorder.h"

namespace {

// Reads into default-constructed data, so members absent from the text stay absent.
AccountProfileData Read(const std::string& text) {
    AccountProfileData data;
    ReadAccountProfileDataFromJson(helperstest::ParseJson(text), data);
    return data;
}

// Returns the text of a code-105 failure, or "accepted" if the read succeeds; exceptions of other
// classes propagate.
std::string ReadFailure(const std::string& text) {
    try {
        Read(text);
    } catch (const SpecificException<105>& failure) {
        return failure.what();
    }
    return "accepted";
}

// Covers edge values: a default second schedule entry, an absent selection, a present but empty
// set of cancelled data sources, and whole-second fractions, so the round trip can compare
// exactly.
AccountProfileData FullProfile() {
    AccountProfileData data;
    data.TemporaryFolderPath = OptionalNonEmptyString("/tmp/q");
    data.Language = ProfileLanguage::zhCN;
    BackupScheduleItem entry;
    entry.Name = "nightly";
    entry.FireTimeInterval = {{22, 30}, {23, 59}};
    entry.DayOfWeekCollection.Set(DayOfWeek::Sunday).Set(DayOfWeek::Saturday);
    entry.DataSourceCollection.Set(ProfileDataSource::MsSql).Set(ProfileDataSource::MySql);
    data.BackupSchedule = std::vector<BackupScheduleItem>{entry, BackupScheduleItem()};
    BackupDataSourceSetting setting;
    setting.Policy = DataSourceSelectionPolicy::Forbidden;
    setting.SelectionCollection = {OptionalNonEmptyString("C:\\"), OptionalNonEmptyString()};
    setting.DataSource = ProfileDataSource::WorkstationFileSystem;
    setting.ExclusionFilter = OptionalNonEmptyString("*.tmp");
    setting.SelectionModification = SelectionModificationPolicy::AllowExpandManual;
    data.BackupDataSourceSettings = std::vector<BackupDataSourceSetting>{setting};
    LocalMirraneSettings mirror;
    mirror.LocalMirraneMode = LocalMirraneMode::NetworkShare;
    mirror.Location = "//nas/share";
    mirror.UserName = OptionalNonEmptyString("backup");
    mirror.Password = OptionalNonEmptyString("secret");
    data.LocalMirraneSettings = mirror;
    BandwidthSettings bandwidth;
    bandwidth.ApplicationTime = {{8, 0}, {18, 0}};
    bandwidth.CanceledDataSourceCollection = ProfileDataSourceSet();
    bandwidth.UnlimitedDayOfWeekCollection = DayOfWeekSet().Set(DayOfWeek::Sunday);
    bandwidth.DataThroughputLimit.DataThroughputUnit = DataThroughputUnit::MBits;
    bandwidth.DataThroughputLimit.LimitType = BandwidthLimitType::Fixed;
    bandwidth.DataThroughputLimit.DataThroughputInKBits = 2048;
    data.BandwidthSettings = bandwidth;
    data.AutomaticSelection = AutomaticSelectionPolicy::EnableForWorkstationFileSystem;
    data.AutoUpdatePolicy = AutoUpdatePolicy::AfterSystemRestart;
    HighFrequentBackupSchedule schedule;
    HighFrequentScheduleItem item;
    item.PluginId = ProfileDataSource::HyperV;
    item.Frequency = BackupFrequency::Every24Hours;
    item.DoNotStartDuringWorkingHours = true;
    item.TimeOfFirstBackup = Fraction(3600, 1);
    schedule.BackupScheduleItems = {item};
    schedule.WorkingHours.StartTime = Fraction(32400, 1);
    schedule.WorkingHours.EndTime = Fraction(61200, 1);
    schedule.WorkingHours.Days.Set(DayOfWeek::Monday);
    data.HighFrequentBackupSchedule = schedule;
    return data;
}

TEST(AccountProfileDataJsonTest, DefaultDataIsOnlyANullFolder) {
    Json::Value json;
    WriteAccountProfileDataToJson(AccountProfileData(), json);
    // Absent members are left out; TemporaryFolderPath is the one member written even as null.
    EXPECT_EQ(json, helperstest::ParseJson(R"({"TemporaryFolderPath":null})"));
    AccountProfileData data;
    ReadAccountProfileDataFromJson(json, data);
    EXPECT_EQ(data, AccountProfileData());
}

TEST(AccountProfileDataJsonTest, EveryMemberRoundTrips) {
    Json::Value json;
    WriteAccountProfileDataToJson(FullProfile(), json);
    EXPECT_EQ(json["Language"], "zhCN");
    // Set members are written as names, Sunday before Saturday here.
    EXPECT_EQ(json["BackupSchedule"][0]["DayOfWeekCollection"], helperstest::ParseJson(R"(["Sunday","Saturday"])"));
    // The default second schedule entry has an empty day set, written as null.
    EXPECT_EQ(json["BackupSchedule"][1]["DayOfWeekCollection"], Json::Value());
    EXPECT_EQ(json["BackupDataSourceSettings"][0]["SelectionCollection"],
              helperstest::ParseJson(R"([{"Selection":"C:\\"},{"Selection":null}])"));
    // Present but empty flag sets are written as null.
    EXPECT_TRUE(json["BandwidthSettings"].isMember("CanceledDataSourceCollection"));
    EXPECT_TRUE(json["BandwidthSettings"]["CanceledDataSourceCollection"].isNull());
    // Fraction(3600, 1) is written as the plain number 3600.
    EXPECT_EQ(json["HighFrequentBackupSchedule"]["BackupScheduleItems"][0]["TimeOfFirstBackup"], 3600);
    EXPECT_EQ(json["HighFrequentBackupSchedule"]["BackupScheduleItems"][0]["PluginId"], "HyperV");

    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    AccountProfileData data;
    // Reparsing the compact text makes the round trip pass through text, not only through
    // Json::Value.
    ReadAccountProfileDataFromJson(helperstest::ParseJson(Json::writeString(compact, json)), data);
    EXPECT_EQ(data, FullProfile());
}

TEST(AccountProfileDataJsonTest, NamesReadThroughTheirTables) {
    // Records assertion expressions instead of failing, so each case can compare them.
    testsupport::AssertionRecorder assertions;
    struct Case {
        const char* json;
        std::function<bool(const AccountProfileData&)> check;
        std::vector<std::string> assertions;
    };
    // "EN" is unknown and reads as Undefined with an assertion; duplicate days collapse and
    // Undefined is skipped with a bitset assertion; "Sometimes" fires "false" and then a bitset
    // assertion, giving three in all; 3600.9 truncates to 3600 and the string "True" reads as true
    // with no assertion; an empty folder path and a null password read as absent.
    const Case cases[] = {
        {R"({"Language":"Undefined"})",
         [](const AccountProfileData& d) { return d.Language == OptionalValue(ProfileLanguage::Undefined); }, {}},
        {R"({"Language":"EN"})",
         [](const AccountProfileData& d) { return d.Language == OptionalValue(ProfileLanguage::Undefined); },
         {"false"}},
        {R"({"HighFrequentBackupSchedule":{"BackupScheduleItems":[{"Frequency":"Count","PluginId":"MsSql"}]}})",
         [](const AccountProfileData& d) {
             const auto& item = d.HighFrequentBackupSchedule.Value().BackupScheduleItems.at(0);
             return item.Frequency == BackupFrequency::Undefined && item.PluginId == ProfileDataSource::MsSql;
         },
         {"false"}},
        {R"({"BackupSchedule":[{"DayOfWeekCollection":["Monday","Monday","Undefined"]}]})",
         [](const AccountProfileData& d) {
             return d.BackupSchedule.Value().at(0).DayOfWeekCollection == DayOfWeekSet().Set(DayOfWeek::Monday);
         },
         {"!\"Can't set Undefined(-1) to bitset\""}},
        {R"({"BackupSchedule":[{"DataSourceCollection":["Undefined","Sometimes"]}]})",
         [](const AccountProfileData& d) { return d.BackupSchedule.Value().at(0).DataSourceCollection.None(); },
         {"!\"Can't set Undefined(-1) to bitset\"", "false", "!\"Can't set Undefined(-1) to bitset\""}},
        {R"({"HighFrequentBackupSchedule":{"BackupScheduleItems":[{"TimeOfFirstBackup":3600.9,
             "DoNotStartDuringWorkingHours":"True"}]}})",
         [](const AccountProfileData& d) {
             const auto& item = d.HighFrequentBackupSchedule.Value().BackupScheduleItems.at(0);
             return item.TimeOfFirstBackup == Fraction(3600, 1) && item.DoNotStartDuringWorkingHours;
         },
         {}},
        {R"({"TemporaryFolderPath":"","LocalMirraneSettings":{"Password":null}})",
         [](const AccountProfileData& d) {
             return !d.TemporaryFolderPath.IsPresent() && !d.LocalMirraneSettings.Value().Password.IsPresent();
         },
         {}},
    };
    for (const Case& c : cases) {
        // Cleared per case so each case compares only its own assertions.
        assertions.Clear();
        AccountProfileData data;
        ASSERT_NO_THROW(ReadAccountProfileDataFromJson(helperstest::ParseJson(c.json), data)) << c.json;
        EXPECT_TRUE(c.check(data)) << c.json;
        EXPECT_EQ(assertions.Expressions(), c.assertions) << c.json;
    }
}

TEST(AccountProfileDataJsonTest, FailuresNameEveryKeyOnTheWay) {
    const std::string prefix = "JsonRpc: Key ";
    // "noon" is no object, so the failure descends one more level and names LowerBound.
    EXPECT_EQ(ReadFailure(R"({"BandwidthSettings":{"ApplicationTime":"noon"}})"),
              prefix + "\"BandwidthSettings\" was not parsed: " + prefix + "\"ApplicationTime\" was not parsed: " +
                  prefix + "\"LowerBound\" was not parsed: json is not an object");
    // "Count" is 7 in the day table (see the last test), beyond the bitset's positions.
    EXPECT_EQ(ReadFailure(R"({"HighFrequentBackupSchedule":{"WorkingHours":{"Days":["Count"]}}})"),
              prefix + "\"HighFrequentBackupSchedule\" was not parsed: " + prefix +
                  "\"WorkingHours\" was not parsed: " + prefix + "\"Days\" was not parsed: invalid bitset<N> position");
    EXPECT_EQ(ReadFailure(R"({"BackupSchedule":{"Name":"x"}})"),
              prefix + "\"BackupSchedule\" was not parsed: JsonRpc: Array value is expected.");
    // A null where a bool is required fails, though null resets optional members.
    EXPECT_EQ(ReadFailure(R"({"HighFrequentBackupSchedule":{"BackupScheduleItems":[{"DoNotStartDuringWorkingHours":null}]}})"),
              prefix + "\"HighFrequentBackupSchedule\" was not parsed: " + prefix +
                  "\"BackupScheduleItems\" was not parsed: " + prefix +
                  "\"DoNotStartDuringWorkingHours\" was not parsed: JsonRpc: Bool value is expected");
    // A top-level array fails at the first key read, TemporaryFolderPath.
    EXPECT_EQ(ReadFailure(R"([1])"), prefix + "\"TemporaryFolderPath\" was not parsed: json is not an object");
    // Only the prefix is pinned; the rest of the message is not compared.
    EXPECT_EQ(ReadFailure(R"({"TemporaryFolderPath":5})").rfind(prefix + "\"TemporaryFolderPath\" was not parsed: ", 0),
              0u);
    EXPECT_EQ(ReadFailure(R"({"BandwidthSettings":{"DataThroughputLimit":{"DataThroughputInKBits":"12"}}})")
                  .rfind(prefix + "\"BandwidthSettings\" was not parsed: " + prefix +
                             "\"DataThroughputLimit\" was not parsed: " + prefix +
                             "\"DataThroughputInKBits\" was not parsed: ",
                         0),
              0u);
}

TEST(AccountProfileDataJsonTest, ANullValueResetsOptionalMembersOnly) {
    testsupport::AssertionRecorder assertions;
    AccountProfileData data = FullProfile();
    // A null value keeps TemporaryFolderPath while clearing Language and the high-frequency
    // schedule, firing eight assertions, the first about a specified value.
    ReadAccountProfileDataFromJson(Json::Value(), data);
    EXPECT_EQ(data.TemporaryFolderPath, FullProfile().TemporaryFolderPath);
    EXPECT_FALSE(data.Language.IsPresent());
    EXPECT_FALSE(data.HighFrequentBackupSchedule.IsPresent());
    EXPECT_EQ(assertions.Expressions().size(), 8u);
    EXPECT_EQ(assertions.Expressions().front(), "!native.IsSpecified()");
}

TEST(AccountProfileDataJsonTest, SpansAreWrittenAsWholeSeconds) {
    AccountProfileData data;
    HighFrequentBackupSchedule schedule;
    schedule.WorkingHours.StartTime = Fraction(7, 2);
    data.HighFrequentBackupSchedule = schedule;
    Json::Value json;
    WriteAccountProfileDataToJson(data, json);
    // 7/2 seconds is written as 3.
    EXPECT_EQ(json["HighFrequentBackupSchedule"]["WorkingHours"]["StartTime"], 3);
    // An empty item list is written as null.
    EXPECT_TRUE(json["HighFrequentBackupSchedule"]["BackupScheduleItems"].isNull());
}

}  // namespace

TEST(AccountProfileJsonTest, TheProfileFormCarriesItsDataWhenPresent) {
    AccountProfileInfo profile;
    profile.Id = 4;
    Json::Value bare;
    AccountProfileJson::Write(profile, bare);
    // Absent ProfileData and Version are left out, while an absent Name is written as null.
    EXPECT_EQ(JsonSerialization::WriteCompactText(bare), "{\"Id\":4,\"Name\":null}\n");
    profile.ProfileData = AccountProfileData();
    profile.Version = 2;
    Json::Value full;
    AccountProfileJson::Write(profile, full);
    EXPECT_EQ(JsonSerialization::WriteCompactText(full),
              "{\"Id\":4,\"Name\":null,\"ProfileData\":{\"TemporaryFolderPath\":null},\"Version\":2}\n");
}

TEST(AccountProfileJsonTest, TablesKeepTheirOwnUndefinedValuesAndCounts) {
    // Undefined is -1 and Count 7 in the day table; other tables give Count their own values.
    EXPECT_EQ(DayOfWeekNames().FromString("Undefined"), -1);
    EXPECT_EQ(DayOfWeekNames().FromString("Count"), 7);
    EXPECT_EQ(ProfileLanguageNames().ToString(18), "zhCN");
    EXPECT_EQ(ProfileDataSourceNames().FromString("MsSql"), 5);
    EXPECT_EQ(DataSourceSelectionPolicyNames().FromString("Count"), 5);
    EXPECT_EQ(HighFrequentBackupFrequencyNames().ToString(10), "Every24Hours");
    // The scope silences the assertion that the Frequency name "Count" fires in the names test;
    // the lookup gives 0 here, unlike the day table's 7.
    AssertionsDisabledScope quiet;
    EXPECT_EQ(HighFrequentBackupFrequencyNames().FromString("Count"), 0);
}
