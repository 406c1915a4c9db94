/*
 * Serializes account statistics: per-field value arrays, statistics entries, per-plugin value
 * maps, column descriptors, account records and the statistics query. In a value array the
 * position is the field number. StatisticsValuesJson::Write lays out every field in order, and
 * Read maps each index back to its field, checking all elements before storing any.
 * PluginStatisticsMapJson nests one such array per plugin, and AccountStatisticsJson reads its
 * settings through ReadKeyValueItems, whose two overloads share one template and differ only in
 * how an item is stored.
 */
#include "service/serialization/StatisticsJson.h"

#include <vector>

#include "base/Exception.h"
#include "model/StatisticsFields.h"
#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/AccountJson.h"
#include "service/serialization/OptionalFormMembers.h"

using namespace JsonSerialization;

const EnumNameMap& PluginNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "FileSystem"},
                                       {2, "SystemState"},
                                       {3, "MsSql"},
                                       {4, "VssExchange"},
                                       {5, "RemovableMedia"},
                                       {6, "NetworkShares"},
                                       {7, "VssSystemState"},
                                       {8, "VMWare"},
                                       {9, "Total"},
                                       {10, "VssMsSql"},
                                       {11, "VssSharePoint"},
                                       {12, "Oracle"},
                                       {13, "Sims"},
                                       {14, "VssHyperV"},
                                       {15, "MySql"},
                                       {16, "VirtualDisasterRecovery"},
                                       {17, "BareMetalRestore"},
                                       {18, "LinuxSystemState"},
                                       {19, "ExchangeOnline"},
                                       {20, "OneDriveOnline"},
                                       {21, "Count"}});
    return names;
}

const EnumNameMap& StatisticsFieldTypeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "String"},
                                       {2, "IntNumber"},
                                       {3, "Time"},
                                       {4, "RealNumber"},
                                       {5, "Size"},
                                       {6, "Status"},
                                       {7, "Bitmask"},
                                       {8, "ColorBar"},
                                       {9, "Count"}});
    return names;
}

const EnumNameMap& StatisticsTypeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Backup"}, {2, "Restore"}, {3, "Count"}});
    return names;
}

const EnumNameMap& AccountStatisticsSelectionModeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Merged"}, {2, "PerInstallation"}, {3, "Count"}});
    return names;
}

namespace StatisticsValuesJson {

void Read(const Json::Value& json, StatisticsValues& values) {
    RequireArray(json);
    // Every element is decoded into cells before any is stored, so cells has one slot per input
    // element.
    std::vector<Variant> cells(json.size());
    for (Json::ArrayIndex i = 0; i < json.size(); ++i) {
        ReadVariant(json[i], cells[i]);
        // Checked for every element before the container changes, so a
        // bad element leaves the caller's values whole.
        const auto field = static_cast<int32_t>(i);
        if (!cells[i].IsUndefined() && !IsValidStatisticsField(field)) {
            CheckStatisticsField(field);
        }
    }
    // Only indexes inside the input are assigned; fields past its end keep their earlier values.
    // Example: a three-element array can change fields 0, 1 and 2 only, and of those only the ones
    // with a descriptor.
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto field = static_cast<int32_t>(i);
        // A field without a descriptor can only hold an undefined cell here, since the first loop
        // refused any other, so skipping it drops nothing.
        if (IsValidStatisticsField(field)) {
            values.At(field) = cells[i];
        }
    }
}

void Write(const StatisticsValues& values, Json::Value& json) {
    // Reset to an empty array so appending starts at index 0 and each position equals its field
    // number, which Read relies on.
    json = Json::Value(Json::arrayValue);
    for (int32_t field = 0; field < StatisticsField::Count; ++field) {
        // A null cell fills the place of a field with no descriptor, keeping every later field at
        // its own position.
        Json::Value cell;
        if (IsValidStatisticsField(field)) {
            WriteVariant(values.Get(field), cell);
        }
        json.append(cell);
    }
}

}  // namespace StatisticsValuesJson

namespace CommonStatisticsEntryJson {

void Read(const Json::Value& json, CommonStatisticsEntry& entry) {
    ReadMemberWith(json, "Timestamp", [&](const Json::Value& member) {
        // The timestamp travels as whole seconds: it is read through ReadInt64 and converted with
        // UnixTime::FromSeconds, and written back with Seconds().
        int64_t seconds = 0;
        ReadInt64(member, seconds);
        entry.Timestamp = UnixTime::FromSeconds(seconds);
    });
    ReadMember(json, "PartnerId", entry.PartnerId);
    ReadFlagsMember(json, "Flags", AccountFlagNames(), entry.Flags);
}

void Write(const CommonStatisticsEntry& entry, Json::Value& json) {
    WriteInt64(entry.Timestamp.Seconds(), json["Timestamp"]);
    WriteMember(entry.PartnerId, "PartnerId", json);
    WriteFlagsMember(entry.Flags, "Flags", AccountFlagNames(), json);
}

}  // namespace CommonStatisticsEntryJson

namespace PluginStatisticsEntryJson {

void Write(const PluginStatisticsEntry& entry, Json::Value& json) {
    // Only Timestamp and PartnerId are written, in the same form as CommonStatisticsEntryJson but
    // without Flags.
    WriteInt64(entry.Timestamp.Seconds(), json["Timestamp"]);
    WriteMember(entry.PartnerId, "PartnerId", json);
}

}  // namespace PluginStatisticsEntryJson

namespace PluginStatisticsMapJson {

void Write(const PluginStatisticsMap& map, Json::Value& json) {
    for (const auto& [plugin, values] : map) {
        Json::Value pair(Json::arrayValue);
        // Indexing an array value at 0 and 1 creates the two elements in order, so each pair is
        // [plugin name, values array].
        WriteEnum(plugin, PluginNames(), pair[0]);
        StatisticsValuesJson::Write(values, pair[1]);
        json.append(std::move(pair));
    }
}

}  // namespace PluginStatisticsMapJson

namespace StatisticsColumnJson {

void Read(const Json::Value& json, ColumnInfo& column) {
    // Both names are plain strings. Value type, statistics type and plugin are read by name, so
    // "Restore" as Type yields 2.
    ReadMember(json, "ShortName", column.ShortName);
    ReadMember(json, "Name", column.Name);
    ReadEnumMember(json, "ValueType", StatisticsFieldTypeNames(), column.ValueType);
    ReadEnumMember(json, "Type", StatisticsTypeNames(), column.Type);
    ReadEnumMember(json, "ColumnPlugin", PluginNames(), column.ColumnPlugin);
    ReadMember(json, "IsCustomColumn", column.IsCustomColumn);
}

}  // namespace StatisticsColumnJson

namespace {

// Named totals come as [{"name": "text"}, ...]. Anything that is no list
// names nothing, and elements that are not one-member objects are skipped.
template <typename Store>
void ReadItems(const Json::Value& json, Store&& set) {
    if (!json.isArray()) return;
    for (const Json::Value& element : json) {
        if (!element.isObject() || element.size() != 1) {
            continue;
        }
        // With the size checked to be 1, the first member name is the only one and serves as the
        // item code.
        const std::string code = element.getMemberNames().front();
        std::string text;
        ReadString(element[code], text);
        set(code, text);
    }
}

}  // namespace

void ReadKeyValueItems(const Json::Value& json, std::map<std::string, std::string>& items) {
    ReadItems(json, [&](const std::string& code, const std::string& text) { items[code] = text; });
}

void ReadKeyValueItems(const Json::Value& json, Settings& items) {
    // Writes through GetMutableEntry(code).Set(text). Only the entry for that code is touched, so
    // other settings keep their values.
    ReadItems(json, [&](const std::string& code, const std::string& text) { items.GetMutableEntry(code).Set(text); });
}

namespace AccountStatisticsJson {

void Read(const Json::Value& json, AccountStatisticsInfo& info) {
    // AccountId, PartnerId and Flags are optional. Settings is read only when present, through the
    // Settings overload of ReadKeyValueItems.
    ReadOptionalMember(json, "AccountId", info.AccountId);
    ReadOptionalMember(json, "PartnerId", info.PartnerId);
    ReadOptionalFlagsMember(json, "Flags", AccountFlagNames(), info.Flags);
    ReadMemberWith(json, "Settings", [&](const Json::Value& member) { ReadKeyValueItems(member, info.Settings); });
}

}  // namespace AccountStatisticsJson

namespace AccountStatisticsQueryJson {

namespace {

void WriteIdSet(const std::set<int32_t>& ids, const char* key, Json::Value& json) {
    Json::Value& member = json[key];
    // The member is reset to null and then appended to in the set's ascending order: {7, 3} writes
    // [3, 7]. An empty set leaves null rather than an empty array.
    member = Json::Value();
    for (const int32_t id : ids) member.append(id);
}

void WriteTexts(const std::vector<std::string>& texts, const char* key, Json::Value& json) {
    Json::Value& member = json[key];
    // Texts keep the vector's order and any duplicates; an empty vector also leaves null.
    member = Json::Value();
    for (const std::string& text : texts) member.append(text);
}

}  // namespace

void Write(const AccountStatisticsQuery& query, Json::Value& json) {
    // All ten keys are written every time. SelectionMode goes by name, so value 2 writes
    // "PerInstallation".
    WriteMember(query.PartnerId, "PartnerId", json);
    WriteMember(query.Filter, "Filter", json);
    WriteIdSet(query.ExcludedPartners, "ExcludedPartners", json);
    WriteEnum(query.SelectionMode, AccountStatisticsSelectionModeNames(), json["SelectionMode"]);
    WriteIdSet(query.Labels, "Labels", json);
    WriteMember(query.StartRecordNumber, "StartRecordNumber", json);
    WriteMember(query.RecordsCount, "RecordsCount", json);
    WriteMember(query.OrderBy, "OrderBy", json);
    WriteTexts(query.Columns, "Columns", json);
    WriteTexts(query.Totals, "Totals", json);
}

}  // namespace AccountStatisticsQueryJson
