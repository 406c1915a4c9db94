#include "persistency/schema/AccountProfileDataJson.h"

#include <cctype>
#include <exception>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "persistency/schema/JsonMembers.h"

namespace {

// Names of one enumeration in both directions; "Undefined" and "Count" are
// ordinary rows.
class NameTable {
public:
    NameTable(int32_t undefined, std::initializer_list<const char*> names, bool withCount = true)
        : m_undefined(undefined) {
        Add("Undefined", undefined);
        int32_t value = undefined + 1;
        for (const char* name : names) {
            Add(name, value++);
        }
        if (withCount) {
            Add("Count", value);
        }
    }

    int32_t Undefined() const { return m_undefined; }

    int32_t FromString(const std::string& name) const {
        const auto found = m_values.find(name);
        if (found == m_values.end()) {
            QUINDLE_ASSERT_TEXT("false");
            return m_undefined;
        }
        return found->second;
    }

    std::string ToString(int32_t value) const {
        const auto found = m_names.find(value);
        if (found == m_names.end()) {
            QUINDLE_ASSERT_TEXT("false");
            return "Undefined";
        }
        return found->second;
    }

private:
    void Add(const char* name, int32_t value) {
        m_names[value] = name;
        m_values[name] = value;
    }

    int32_t m_undefined;
    std::map<int32_t, std::string> m_names;
    std::map<std::string, int32_t> m_values;
};

const NameTable kAutoUpdatePolicyNames(0, {"Default", "NextSaturdayAfter6AM", "AfterSystemRestart"});
const NameTable kAutomaticSelectionNames(0, {"Disabled", "EnableForWorkstationFileSystem"});
const NameTable kDataSourceSelectionPolicyNames(0, {"Force", "ForceIfExists", "AllowedManualConfiguration",
                                                    "Forbidden"});
const NameTable kDataThroughputLimitTypeNames(0, {"Frozed", "Fixed", "UnLimited"});
const NameTable kDataThroughputUnitNames(0, {"KBits", "MBits"});
const NameTable kLocalMirraneModeNames(0, {"LocalDrive", "NetworkShare"});
const NameTable kSelectionModificationNames(0, {"ForbidAnyModification", "AllowExpandManual"});
const NameTable kHighFrequentBackupFrequencyNames(0,
                                                  {"Every5Minutes", "Every10Minutes", "Every15Minutes",
                                                   "Every30Minutes", "Every1Hour", "Every2Hours", "Every4Hours",
                                                   "Every6Hours", "Every12Hours", "Every24Hours"},
                                                  false);
const NameTable kProfileDataSourceNames(0, {"WorkstationFileSystem", "ServerFileSystem", "SystemState",
                                            "NetworkShares", "MsSql", "Exchange", "VMWare", "SharePoint", "Oracle",
                                            "HyperV", "MySql"});
const NameTable kDayOfWeekNames(-1, {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"});
const NameTable kProfileLanguageNames(-1, {"en", "nl", "ru", "de", "es", "fr", "hu", "it", "sv", "ja", "pt", "ko",
                                           "pl", "da", "no", "nb", "fi", "zhTW", "zhCN"});

[[noreturn]] void ThrowInvalid(const std::string& text) { throw SpecificException<105>("JsonRpc: " + text); }

const Json::Value* FindKey(const Json::Value& json, const char* key) {
    return json.isObject() ? json.find(key, key + std::char_traits<char>::length(key)) : nullptr;
}

// Reads the key's value when the key is there; every failure on the way is
// prefixed with the key.
void ReadMember(const Json::Value& json, const char* key, const std::function<void(const Json::Value&)>& read) {
    JsonSerialization::RequireObject(json, key);
    const Json::Value* member = FindKey(json, key);
    if (member == nullptr) {
        return;
    }
    try {
        read(*member);
    } catch (const std::exception& failure) {
        ThrowInvalid(std::string("Key \"") + key + "\" was not parsed: " + failure.what());
    }
}

template <typename T>
void ReadOptionalMember(const Json::Value& json, const char* key, OptionalValue<T>& member,
                        const std::function<void(const Json::Value&, T&)>& read) {
    JsonSerialization::RequireObject(json, key);
    if (FindKey(json, key) == nullptr) {
        if (member.IsPresent()) {
            QUINDLE_ASSERT_TEXT("!native.IsSpecified()");
        }
        member.Reset();
        return;
    }
    if (!member.IsPresent()) {
        member = T(member.Value());
    }
    ReadMember(json, key, [&](const Json::Value& value) { read(value, member.Value()); });
}

// Texts come from strings, null (empty) and booleans; numbers, arrays and
// objects are refused.
std::string ReadText(const Json::Value& json) {
    if (json.isNull()) return std::string();
    if (json.isString()) return json.asString();
    if (json.isBool()) return json.asBool() ? "true" : "false";
    throw std::runtime_error("Value is not convertible to string.");
}

// jsoncpp's own conversion: null 0, booleans 0 or 1, reals truncated, range
// checked; strings, arrays and objects refused.
int32_t ReadInt(const Json::Value& json) { return json.asInt(); }

bool ReadBool(const Json::Value& json) {
    if (json.isBool()) return json.asBool();
    if (json.isNumeric()) return json.asDouble() != 0.0;
    if (json.isString()) {
        std::string text = json.asString();
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (text == "true") return true;
        if (text == "false") return false;
    }
    ThrowInvalid("Bool value is expected");
}

void ReadText(const Json::Value& json, OptionalNonEmptyString& text) {
    const std::string value = ReadText(json);
    text = value.empty() ? OptionalNonEmptyString() : OptionalNonEmptyString(value);
}

void ReadText(const Json::Value& json, NameText& text) {
    const std::string value = ReadText(json);
    if (value.empty()) {
        text.Reset();
    } else {
        text = OptionalNonEmptyString(value);
    }
}

void WriteText(const OptionalNonEmptyString& text, Json::Value& json) {
    json = text.IsSpecified() ? Json::Value(text.Get()) : Json::Value();
}

void WriteText(const NameText& text, Json::Value& json) {
    json = text.IsPresent() ? Json::Value(text.Value().Get()) : Json::Value();
}

template <typename E>
E ReadEnum(const Json::Value& json, const NameTable& table) {
    return static_cast<E>(table.FromString(ReadText(json)));
}

template <typename E>
void WriteEnum(E value, const NameTable& table, Json::Value& json) {
    json = table.ToString(static_cast<int32_t>(value));
}

template <typename E, std::size_t N>
void ReadFlagSet(const Json::Value& json, const NameTable& table, EnumBitSet<E, N>& set) {
    JsonSerialization::RequireArray(json);
    for (const Json::Value& element : json) {
        const int32_t value = table.FromString(ReadText(element));
        if (value == table.Undefined()) {
            QUINDLE_ASSERT_TEXT("!\"Can't set Undefined(-1) to bitset\"");
            continue;
        }
        set.Set(static_cast<E>(value));
    }
}

template <typename E, std::size_t N>
void WriteFlagSet(const EnumBitSet<E, N>& set, const NameTable& table, Json::Value& json) {
    for (std::size_t bit = 0; bit < N; ++bit) {
        if (set.Test(static_cast<E>(bit))) {
            json.append(table.ToString(static_cast<int32_t>(bit)));
        }
    }
}

template <typename T>
void ReadList(const Json::Value& json, std::vector<T>& list, void (*read)(const Json::Value&, T&)) {
    list.reserve(list.size() + (json.isArray() || json.isObject() ? json.size() : 0));
    JsonSerialization::RequireArray(json);
    std::size_t position = 0;
    for (const Json::Value& element : json) {
        T item{};
        read(element, item);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(position++), std::move(item));
    }
}

template <typename T>
void WriteList(const std::vector<T>& list, Json::Value& json, void (*write)(const T&, Json::Value&)) {
    for (const T& item : list) {
        Json::Value element;
        write(item, element);
        json.append(std::move(element));
    }
}

// Spans travel as whole seconds in the signed 32-bit form.
void ReadSpan(const Json::Value& json, Fraction& span) { span = Fraction(ReadInt(json), 1); }

void WriteSpan(const Fraction& span, Json::Value& json) {
    json = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(span.Whole())));
}

void ReadTimeOfDay(const Json::Value& json, TimeOfDay& time) {
    ReadMember(json, "Hour", [&](const Json::Value& v) { time.Hour = ReadInt(v); });
    ReadMember(json, "Minute", [&](const Json::Value& v) { time.Minute = ReadInt(v); });
}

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

void ReadSelection(const Json::Value& json, OptionalNonEmptyString& selection) {
    ReadMember(json, "Selection", [&](const Json::Value& v) { ReadText(v, selection); });
}

void WriteSelection(const OptionalNonEmptyString& selection, Json::Value& json) {
    WriteText(selection, json["Selection"]);
}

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
    if (setting.SelectionModification != SelectionModificationPolicy::Undefined) {
        modification = setting.SelectionModification;
    }
    ReadOptionalMember<SelectionModificationPolicy::Enum>(
        json, "SelectionModification", modification, [](const Json::Value& v, SelectionModificationPolicy::Enum& e) {
            e = ReadEnum<SelectionModificationPolicy::Enum>(v, kSelectionModificationNames);
        });
    setting.SelectionModification = modification.Value();
}

void WriteDataSourceSetting(const BackupDataSourceSetting& setting, Json::Value& json) {
    WriteEnum(setting.Policy, kDataSourceSelectionPolicyNames, json["Policy"]);
    WriteList(setting.SelectionCollection, json["SelectionCollection"], &WriteSelection);
    WriteEnum(setting.DataSource, kProfileDataSourceNames, json["DataSource"]);
    WriteText(setting.ExclusionFilter, json["ExclusionFilter"]);
    if (setting.SelectionModification != SelectionModificationPolicy::Undefined) {
        WriteEnum(setting.SelectionModification, kSelectionModificationNames, json["SelectionModification"]);
    }
}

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

void WriteThroughputLimit(const DataThroughputLimit& limit, Json::Value& json) {
    if (limit.DataThroughputUnit.IsPresent()) {
        WriteEnum(limit.DataThroughputUnit.Value(), kDataThroughputUnitNames, json["DataThroughputUnit"]);
    }
    WriteEnum(limit.LimitType, kDataThroughputLimitTypeNames, json["LimitType"]);
    if (limit.DataThroughputInKBits.IsPresent()) {
        json["DataThroughputInKBits"] = limit.DataThroughputInKBits.Value();
    }
}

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

void WriteHighFrequentItem(const HighFrequentScheduleItem& item, Json::Value& json) {
    WriteEnum(item.PluginId, kProfileDataSourceNames, json["PluginId"]);
    WriteEnum(item.Frequency, kHighFrequentBackupFrequencyNames, json["Frequency"]);
    json["DoNotStartDuringWorkingHours"] = item.DoNotStartDuringWorkingHours;
    WriteSpan(item.TimeOfFirstBackup, json["TimeOfFirstBackup"]);
}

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
