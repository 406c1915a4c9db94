/*
 * Converts an account profile's settings record to and from JSON. Name tables map each
 * enumeration's numbers to the names stored in the JSON, and the read and write paths share them.
 * Each nested record has a Read and Write pair. Readers pull each key through ReadMember or
 * ReadOptionalMember, and writers fill json[key] directly, skipping optional members that are
 * absent. The two top-level functions compose these pairs. AccountProfileJson::Write wraps the
 * profile data with its identifying fields, and the accessors at the end expose the same tables to
 * other code.
 */
#include "persistency/schema/AccountProfileDataJson.h"

#include <cctype>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"

namespace {

// A name table whose values follow one another from the undefined value
// on, with "Count" closing it unless told otherwise.
class NameTable : public EnumNameMap {
public:
    // Numbers follow the order of the names: kAutoUpdatePolicyNames gives Undefined=0, Default=1,
    // NextSaturdayAfter6AM=2, AfterSystemRestart=3 and Count=4. ReadEnum casts a table number
    // straight to the enumeration, so each list must keep its enumeration's order. Inserting a
    // name anywhere but the end shifts every later value.
    NameTable(int32_t undefined, std::initializer_list<const char*> names, bool withCount = true)
        : EnumNameMap(undefined) {
        Add(undefined, "Undefined");
        int32_t value = undefined + 1;
        for (const char* name : names) Add(value++, name);
        // Count sits one past the last name, e.g. 4 in the example above.
        if (withCount) Add(value, "Count");
    }
};

const NameTable kAutoUpdatePolicyNames(0, {"Default", "NextSaturdayAfter6AM", "AfterSystemRestart"});
const NameTable kAutomaticSelectionNames(0, {"Disabled", "EnableForWorkstationFileSystem"});
const NameTable kDataSourceSelectionPolicyNames(0, {"Force", "ForceIfExists", "AllowedManualConfiguration",
                                                    "Forbidden"});
// Frozed=1, Fixed=2, UnLimited=3, Count=4; the names are used as they stand.
const NameTable kDataThroughputLimitTypeNames(0, {"Frozed", "Fixed", "UnLimited"});
const NameTable kDataThroughputUnitNames(0, {"KBits", "MBits"});
const NameTable kLocalMirraneModeNames(0, {"LocalDrive", "NetworkShare"});
const NameTable kSelectionModificationNames(0, {"ForbidAnyModification", "AllowExpandManual"});
// withCount is false, so Every5Minutes=1 through Every24Hours=10 and nothing maps to 11.
const NameTable kHighFrequentBackupFrequencyNames(0,
                                                  {"Every5Minutes", "Every10Minutes", "Every15Minutes",
                                                   "Every30Minutes", "Every1Hour", "Every2Hours", "Every4Hours",
                                                   "Every6Hours", "Every12Hours", "Every24Hours"},
                                                  false);
// WorkstationFileSystem=1 through MySql=11, Count=12. The same table serves schedule entries, data
// source settings, bandwidth sets and high-frequent items.
const NameTable kProfileDataSourceNames(0, {"WorkstationFileSystem", "ServerFileSystem", "SystemState",
                                            "NetworkShares", "MsSql", "Exchange", "VMWare", "SharePoint", "Oracle",
                                            "HyperV", "MySql"});
// Starting at -1 puts Sunday at 0 and Saturday at 6, with Undefined=-1 and Count=7.
const NameTable kDayOfWeekNames(-1, {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
// en=0 through zhCN=18, then Count=19.
const NameTable kProfileLanguageNames(-1, {"en", "nl", "ru", "de", "es", "fr", "hu", "it", "sv", "ja", "pt", "ko",
                                           "pl", "da", "no", "nb", "fi", "zhTW", "zhCN"});

// Wraps a lambda in std::function so each reader below can capture the record it fills.
void ReadMember(const Json::Value& json, const char* key, const std::function<void(const Json::Value&)>& read) {
    JsonSerialization::ReadMemberWith(json, key, read);
}

// The element reader fills a T that the callee then keeps in member.
template <typename T>
void ReadOptionalMember(const Json::Value& json, const char* key, OptionalValue<T>& member,
                        const std::function<void(const Json::Value&, T&)>& read) {
    JsonSerialization::ReadOptionalMemberWith(json, key, member, read);
}

// Starting at 0 means the returned number is defined even if the callee leaves value untouched.
int32_t ReadInt(const Json::Value& json) {
    int32_t value = 0;
    JsonSerialization::ReadInt(json, value);
    return value;
}

// Starts false for the same reason ReadInt starts at 0.
bool ReadBool(const Json::Value& json) {
    bool value = false;
    JsonSerialization::ReadBool(json, value);
    return value;
}

// The overloads differ only by member type: OptionalNonEmptyString uses the non-empty reader and
// NameText the optional non-empty reader. Changing a member's type silently switches which one
// runs.
void ReadText(const Json::Value& json, OptionalNonEmptyString& text) { JsonSerialization::ReadNonEmptyString(json, text); }

void ReadText(const Json::Value& json, NameText& text) { JsonSerialization::ReadOptionalNonEmptyString(json, text); }

void WriteText(const OptionalNonEmptyString& text, Json::Value& json) { JsonSerialization::WriteNonEmptyString(text, json); }

void WriteText(const NameText& text, Json::Value& json) { JsonSerialization::WriteOptionalNonEmptyString(text, json); }

// The table's number is cast, not checked against E. A table out of step with the enumeration
// yields wrong values rather than an error.
template <typename E>
E ReadEnum(const Json::Value& json, const NameTable& table) {
    return static_cast<E>(JsonSerialization::ReadEnum(json, table));
}

template <typename E>
void WriteEnum(E value, const NameTable& table, Json::Value& json) {
    JsonSerialization::WriteEnum(static_cast<int32_t>(value), table, json);
}

// Each table row other than Undefined and Count can be a bit of the set, so N must cover the
// table's largest name value.
template <typename E, std::size_t N>
void ReadFlagSet(const Json::Value& json, const NameTable& table, EnumBitSet<E, N>& set) {
    JsonSerialization::ReadFlagSet(json, table, set);
}

template <typename E, std::size_t N>
void WriteFlagSet(const EnumBitSet<E, N>& set, const NameTable& table, Json::Value& json) {
    JsonSerialization::WriteFlagSet(set, table, json);
}

// Takes a plain function pointer, so element readers must be free functions such as ReadSelection,
// not capturing lambdas.
template <typename T>
void ReadList(const Json::Value& json, std::vector<T>& list, void (*read)(const Json::Value&, T&)) {
    JsonSerialization::ReadListWith(json, list, read);
}

template <typename T>
void WriteList(const std::vector<T>& list, Json::Value& json, void (*write)(const T&, Json::Value&)) {
    JsonSerialization::WriteListWith(list, json, write);
}

// Spans travel as whole seconds in the signed 32-bit form.
void ReadSpan(const Json::Value& json, Fraction& span) { JsonSerialization::ReadIntFraction(json, span); }

// Counterpart of ReadSpan, so a span written here reads back through it.
void WriteSpan(const Fraction& span, Json::Value& json) { JsonSerialization::WriteFractionInt(span, json); }

// Hour and Minute are taken as they come, with no range check against 0-23 or 0-59.
void ReadTimeOfDay(const Json::Value& json, TimeOfDay& time) {
    ReadMember(json, "Hour", [&](const Json::Value& v) { time.Hour = ReadInt(v); });
    ReadMember(json, "Minute", [&](const Json::Value& v) { time.Minute = ReadInt(v); });
}

// Always writes both keys, even for a zero time.
void WriteTimeOfDay(const TimeOfDay& time, Json::Value& json) {
    json["Hour"] = time.Hour;
    json["Minute"] = time.Minute;
}

void ReadTimeRange(const Json::Value& json, TimeOfDayInterval& range) {
    ReadMember(json, "LowerBound", [&](const Json::Value& v) { ReadTimeOfDay(v, range.LowerBound); });
    ReadMember(json, "UpperBound", [&](const Json::Value& v) { ReadTimeOfDay(v, range.UpperBound); });
}

void WriteTimeRange(const TimeOfDayInterval& range, Json::Value& json) {
    WriteTimeOfDay(range.LowerBound, json["LowerBound"]);
    WriteTimeOfDay(range.UpperBound, json["UpperBound"]);
}

// The days and the data sources are flag sets read by name through their tables. A name its table
// lacks becomes the undefined value rather than a bit.
void ReadScheduleEntry(const Json::Value& json, BackupScheduleItem& entry) {
    ReadMember(json, "Name", [&](const Json::Value& v) { ReadText(v, entry.Name); });
    ReadMember(json, "FireTimeInterval", [&](const Json::Value& v) { ReadTimeRange(v, entry.FireTimeInterval); });
    ReadMember(json, "DayOfWeekCollection",
               [&](const Json::Value& v) { ReadFlagSet(v, kDayOfWeekNames, entry.DayOfWeekCollection); });
    ReadMember(json, "DataSourceCollection",
               [&](const Json::Value& v) { ReadFlagSet(v, kProfileDataSourceNames, entry.DataSourceCollection); });
}

void WriteScheduleEntry(const BackupScheduleItem& entry, Json::Value& json) {
    WriteText(entry.Name, json["Name"]);
    WriteTimeRange(entry.FireTimeInterval, json["FireTimeInterval"]);
    WriteFlagSet(entry.DayOfWeekCollection, kDayOfWeekNames, json["DayOfWeekCollection"]);
    WriteFlagSet(entry.DataSourceCollection, kProfileDataSourceNames, json["DataSourceCollection"]);
}

// Each selection is wrapped in an object, {"Selection": text}, not stored as a bare string.
void ReadSelection(const Json::Value& json, OptionalNonEmptyString& selection) {
    ReadMember(json, "Selection", [&](const Json::Value& v) { ReadText(v, selection); });
}

void WriteSelection(const OptionalNonEmptyString& selection, Json::Value& json) {
    WriteText(selection, json["Selection"]);
}

// Policy, SelectionCollection, DataSource and ExclusionFilter are plain members, and only
// SelectionModification goes through the optional path below.
void ReadDataSourceSetting(const Json::Value& json, BackupDataSourceSetting& setting) {
    ReadMember(json, "Policy", [&](const Json::Value& v) {
        setting.Policy = ReadEnum<DataSourceSelectionPolicy::Enum>(v, kDataSourceSelectionPolicyNames);
    });
    ReadMember(json, "SelectionCollection",
               [&](const Json::Value& v) { ReadList(v, setting.SelectionCollection, &ReadSelection); });
    ReadMember(json, "DataSource", [&](const Json::Value& v) {
        setting.DataSource = ReadEnum<ProfileDataSource::Enum>(v, kProfileDataSourceNames);
    });
    ReadMember(json, "ExclusionFilter", [&](const Json::Value& v) { ReadText(v, setting.ExclusionFilter); });
    // The record keeps no presence flag for this member: an absent key leaves
    // it undefined.
    OptionalValue<SelectionModificationPolicy::Enum> modification;
    // Undefined stands for "not present", so the optional starts present only when the record
    // already holds a real policy.
    if (setting.SelectionModification != SelectionModificationPolicy::Undefined) {
        modification = setting.SelectionModification;
    }
    ReadOptionalMember<SelectionModificationPolicy::Enum>(
        json, "SelectionModification", modification, [](const Json::Value& v, SelectionModificationPolicy::Enum& e) {
            e = ReadEnum<SelectionModificationPolicy::Enum>(v, kSelectionModificationNames);
        });
    // The outcome goes back into the plain member, since the setting keeps no optional form of it.
    setting.SelectionModification = modification.Value();
}

void WriteDataSourceSetting(const BackupDataSourceSetting& setting, Json::Value& json) {
    WriteEnum(setting.Policy, kDataSourceSelectionPolicyNames, json["Policy"]);
    WriteList(setting.SelectionCollection, json["SelectionCollection"], &WriteSelection);
    WriteEnum(setting.DataSource, kProfileDataSourceNames, json["DataSource"]);
    WriteText(setting.ExclusionFilter, json["ExclusionFilter"]);
    // Undefined omits the key, matching the read side, which treats Undefined as absent.
    if (setting.SelectionModification != SelectionModificationPolicy::Undefined) {
        WriteEnum(setting.SelectionModification, kSelectionModificationNames, json["SelectionModification"]);
    }
}

// All four keys are read as plain members, so each must appear or keep the record's existing
// value.
void ReadMirrorSettings(const Json::Value& json, LocalMirraneSettings& settings) {
    ReadMember(json, "LocalMirraneMode", [&](const Json::Value& v) {
        settings.LocalMirraneMode = ReadEnum<LocalMirraneMode::Enum>(v, kLocalMirraneModeNames);
    });
    ReadMember(json, "Location", [&](const Json::Value& v) { ReadText(v, settings.Location); });
    ReadMember(json, "UserName", [&](const Json::Value& v) { ReadText(v, settings.UserName); });
    ReadMember(json, "Password", [&](const Json::Value& v) { ReadText(v, settings.Password); });
}

void WriteMirrorSettings(const LocalMirraneSettings& settings, Json::Value& json) {
    WriteEnum(settings.LocalMirraneMode, kLocalMirraneModeNames, json["LocalMirraneMode"]);
    WriteText(settings.Location, json["Location"]);
    WriteText(settings.UserName, json["UserName"]);
    WriteText(settings.Password, json["Password"]);
}

// The unit and the kilobit figure are optional and keep their presence, while LimitType is a plain
// member.
void ReadThroughputLimit(const Json::Value& json, DataThroughputLimit& limit) {
    ReadOptionalMember<DataThroughputUnit::Enum>(json, "DataThroughputUnit", limit.DataThroughputUnit,
                                                 [](const Json::Value& v, DataThroughputUnit::Enum& e) {
                                                     e = ReadEnum<DataThroughputUnit::Enum>(v, kDataThroughputUnitNames);
                                                 });
    ReadMember(json, "LimitType", [&](const Json::Value& v) {
        limit.LimitType = ReadEnum<BandwidthLimitType::Enum>(v, kDataThroughputLimitTypeNames);
    });
    ReadOptionalMember<int32_t>(json, "DataThroughputInKBits", limit.DataThroughputInKBits,
                                [](const Json::Value& v, int32_t& n) { n = ReadInt(v); });
}

// Only present optionals are written. A limit without a unit or figure therefore yields just
// LimitType.
void WriteThroughputLimit(const DataThroughputLimit& limit, Json::Value& json) {
    if (limit.DataThroughputUnit.IsPresent()) {
        WriteEnum(limit.DataThroughputUnit.Value(), kDataThroughputUnitNames, json["DataThroughputUnit"]);
    }
    WriteEnum(limit.LimitType, kDataThroughputLimitTypeNames, json["LimitType"]);
    if (limit.DataThroughputInKBits.IsPresent()) {
        json["DataThroughputInKBits"] = limit.DataThroughputInKBits.Value();
    }
}

// ApplicationTime and DataThroughputLimit are plain members; the two day and data source sets are
// optional.
void ReadBandwidthSettings(const Json::Value& json, BandwidthSettings& settings) {
    ReadMember(json, "ApplicationTime", [&](const Json::Value& v) { ReadTimeRange(v, settings.ApplicationTime); });
    ReadOptionalMember<ProfileDataSourceSet>(json, "CanceledDataSourceCollection",
                                             settings.CanceledDataSourceCollection,
                                             [](const Json::Value& v, ProfileDataSourceSet& set) {
                                                 ReadFlagSet(v, kProfileDataSourceNames, set);
                                             });
    ReadOptionalMember<DayOfWeekSet>(json, "UnlimitedDayOfWeekCollection", settings.UnlimitedDayOfWeekCollection,
                                     [](const Json::Value& v, DayOfWeekSet& set) { ReadFlagSet(v, kDayOfWeekNames, set); });
    ReadMember(json, "DataThroughputLimit",
               [&](const Json::Value& v) { ReadThroughputLimit(v, settings.DataThroughputLimit); });
}

// The throughput limit is always written as an object, even when it holds only LimitType.
void WriteBandwidthSettings(const BandwidthSettings& settings, Json::Value& json) {
    WriteTimeRange(settings.ApplicationTime, json["ApplicationTime"]);
    if (settings.CanceledDataSourceCollection.IsPresent()) {
        WriteFlagSet(settings.CanceledDataSourceCollection.Value(), kProfileDataSourceNames,
                     json["CanceledDataSourceCollection"]);
    }
    if (settings.UnlimitedDayOfWeekCollection.IsPresent()) {
        WriteFlagSet(settings.UnlimitedDayOfWeekCollection.Value(), kDayOfWeekNames,
                     json["UnlimitedDayOfWeekCollection"]);
    }
    WriteThroughputLimit(settings.DataThroughputLimit, json["DataThroughputLimit"]);
}

// PluginId is named through the data source table, so it holds ProfileDataSource names, not plugin
// numbers.
void ReadHighFrequentItem(const Json::Value& json, HighFrequentScheduleItem& item) {
    ReadMember(json, "PluginId",
               [&](const Json::Value& v) { item.PluginId = ReadEnum<ProfileDataSource::Enum>(v, kProfileDataSourceNames); });
    ReadMember(json, "Frequency", [&](const Json::Value& v) {
        item.Frequency = ReadEnum<BackupFrequency::Enum>(v, kHighFrequentBackupFrequencyNames);
    });
    ReadMember(json, "DoNotStartDuringWorkingHours",
               [&](const Json::Value& v) { item.DoNotStartDuringWorkingHours = ReadBool(v); });
    ReadMember(json, "TimeOfFirstBackup", [&](const Json::Value& v) { ReadSpan(v, item.TimeOfFirstBackup); });
}

// DoNotStartDuringWorkingHours goes out as a JSON boolean and reads back through ReadBool.
void WriteHighFrequentItem(const HighFrequentScheduleItem& item, Json::Value& json) {
    WriteEnum(item.PluginId, kProfileDataSourceNames, json["PluginId"]);
    WriteEnum(item.Frequency, kHighFrequentBackupFrequencyNames, json["Frequency"]);
    json["DoNotStartDuringWorkingHours"] = item.DoNotStartDuringWorkingHours;
    WriteSpan(item.TimeOfFirstBackup, json["TimeOfFirstBackup"]);
}

// Start and end are spans and Days a flag set. Nothing here checks that the start precedes the
// end.
void ReadWorkingHours(const Json::Value& json, WorkingHours& hours) {
    ReadMember(json, "StartTime", [&](const Json::Value& v) { ReadSpan(v, hours.StartTime); });
    ReadMember(json, "EndTime", [&](const Json::Value& v) { ReadSpan(v, hours.EndTime); });
    ReadMember(json, "Days", [&](const Json::Value& v) { ReadFlagSet(v, kDayOfWeekNames, hours.Days); });
}

void WriteWorkingHours(const WorkingHours& hours, Json::Value& json) {
    WriteSpan(hours.StartTime, json["StartTime"]);
    WriteSpan(hours.EndTime, json["EndTime"]);
    WriteFlagSet(hours.Days, kDayOfWeekNames, json["Days"]);
}

// Items are read with ReadHighFrequentItem into the list, and working hours into the nested
// record.
void ReadHighFrequentSchedule(const Json::Value& json, HighFrequentBackupSchedule& schedule) {
    ReadMember(json, "BackupScheduleItems",
               [&](const Json::Value& v) { ReadList(v, schedule.BackupScheduleItems, &ReadHighFrequentItem); });
    ReadMember(json, "WorkingHours", [&](const Json::Value& v) { ReadWorkingHours(v, schedule.WorkingHours); });
}

void WriteHighFrequentSchedule(const HighFrequentBackupSchedule& schedule, Json::Value& json) {
    WriteList(schedule.BackupScheduleItems, json["BackupScheduleItems"], &WriteHighFrequentItem);
    WriteWorkingHours(schedule.WorkingHours, json["WorkingHours"]);
}

}  // namespace

// Only TemporaryFolderPath is a plain member. Every other key fills an optional, and each key is
// read independently of the others.
void ReadAccountProfileDataFromJson(const Json::Value& json, AccountProfileData& data) {
    ReadMember(json, "TemporaryFolderPath", [&](const Json::Value& v) { ReadText(v, data.TemporaryFolderPath); });
    ReadOptionalMember<ProfileLanguage::Enum>(json, "Language", data.Language,
                                              [](const Json::Value& v, ProfileLanguage::Enum& e) {
                                                  e = ReadEnum<ProfileLanguage::Enum>(v, kProfileLanguageNames);
                                              });
    ReadOptionalMember<std::vector<BackupScheduleItem>>(
        json, "BackupSchedule", data.BackupSchedule,
        [](const Json::Value& v, std::vector<BackupScheduleItem>& list) { ReadList(v, list, &ReadScheduleEntry); });
    ReadOptionalMember<std::vector<BackupDataSourceSetting>>(
        json, "BackupDataSourceSettings", data.BackupDataSourceSettings,
        [](const Json::Value& v, std::vector<BackupDataSourceSetting>& list) {
            ReadList(v, list, &ReadDataSourceSetting);
        });
    // The record readers are passed as function pointers and convert to the std::function the
    // optional reader expects.
    ReadOptionalMember<LocalMirraneSettings>(json, "LocalMirraneSettings", data.LocalMirraneSettings,
                                             &ReadMirrorSettings);
    ReadOptionalMember<BandwidthSettings>(json, "BandwidthSettings", data.BandwidthSettings, &ReadBandwidthSettings);
    ReadOptionalMember<AutomaticSelectionPolicy::Enum>(
        json, "AutomaticSelection", data.AutomaticSelection, [](const Json::Value& v, AutomaticSelectionPolicy::Enum& e) {
            e = ReadEnum<AutomaticSelectionPolicy::Enum>(v, kAutomaticSelectionNames);
        });
    ReadOptionalMember<AutoUpdatePolicy::Enum>(json, "AutoUpdatePolicy", data.AutoUpdatePolicy,
                                               [](const Json::Value& v, AutoUpdatePolicy::Enum& e) {
                                                   e = ReadEnum<AutoUpdatePolicy::Enum>(v, kAutoUpdatePolicyNames);
                                               });
    ReadOptionalMember<HighFrequentBackupSchedule>(json, "HighFrequentBackupSchedule", data.HighFrequentBackupSchedule,
                                                   &ReadHighFrequentSchedule);
}

// Mirrors the reader key for key: TemporaryFolderPath is always written, and each optional only
// when present.
void WriteAccountProfileDataToJson(const AccountProfileData& data, Json::Value& json) {
    WriteText(data.TemporaryFolderPath, json["TemporaryFolderPath"]);
    if (data.Language.IsPresent()) {
        WriteEnum(data.Language.Value(), kProfileLanguageNames, json["Language"]);
    }
    if (data.BackupSchedule.IsPresent()) {
        WriteList(data.BackupSchedule.Value(), json["BackupSchedule"], &WriteScheduleEntry);
    }
    if (data.BackupDataSourceSettings.IsPresent()) {
        WriteList(data.BackupDataSourceSettings.Value(), json["BackupDataSourceSettings"], &WriteDataSourceSetting);
    }
    if (data.LocalMirraneSettings.IsPresent()) {
        WriteMirrorSettings(data.LocalMirraneSettings.Value(), json["LocalMirraneSettings"]);
    }
    if (data.BandwidthSettings.IsPresent()) {
        WriteBandwidthSettings(data.BandwidthSettings.Value(), json["BandwidthSettings"]);
    }
    if (data.AutomaticSelection.IsPresent()) {
        WriteEnum(data.AutomaticSelection.Value(), kAutomaticSelectionNames, json["AutomaticSelection"]);
    }
    if (data.AutoUpdatePolicy.IsPresent()) {
        WriteEnum(data.AutoUpdatePolicy.Value(), kAutoUpdatePolicyNames, json["AutoUpdatePolicy"]);
    }
    if (data.HighFrequentBackupSchedule.IsPresent()) {
        WriteHighFrequentSchedule(data.HighFrequentBackupSchedule.Value(), json["HighFrequentBackupSchedule"]);
    }
}

// Each accessor returns the very table used above, so callers see the same name-number mapping as
// the JSON form.
const EnumNameMap& AutoUpdatePolicyNames() { return kAutoUpdatePolicyNames; }
const EnumNameMap& AutomaticSelectionNames() { return kAutomaticSelectionNames; }
const EnumNameMap& DataSourceSelectionPolicyNames() { return kDataSourceSelectionPolicyNames; }
const EnumNameMap& DataThroughputLimitTypeNames() { return kDataThroughputLimitTypeNames; }
const EnumNameMap& DataThroughputUnitNames() { return kDataThroughputUnitNames; }
const EnumNameMap& LocalMirraneModeNames() { return kLocalMirraneModeNames; }
const EnumNameMap& SelectionModificationNames() { return kSelectionModificationNames; }
const EnumNameMap& HighFrequentBackupFrequencyNames() { return kHighFrequentBackupFrequencyNames; }
const EnumNameMap& ProfileDataSourceNames() { return kProfileDataSourceNames; }
const EnumNameMap& DayOfWeekNames() { return kDayOfWeekNames; }
const EnumNameMap& ProfileLanguageNames() { return kProfileLanguageNames; }

namespace AccountProfileJson {

// Id, PartnerId and Version go through the optional member writer, while Name always gets a key.
void Write(const AccountProfileInfo& info, Json::Value& json) {
    JsonSerialization::WriteOptionalMember(info.Id, "Id", json);
    JsonSerialization::WriteOptionalMember(info.PartnerId, "PartnerId", json);
    WriteText(info.Name, json["Name"]);
    if (info.ProfileData.IsPresent()) {
        Json::Value& data = json["ProfileData"];
        // Resets "ProfileData" to null before filling it, so anything already under that key is
        // replaced rather than merged with the new members.
        data = Json::Value();
        WriteAccountProfileDataToJson(info.ProfileData.Value(), data);
    }
    JsonSerialization::WriteOptionalMember(info.Version, "Version", json);
}

}  // namespace AccountProfileJson
