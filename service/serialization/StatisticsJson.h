#pragma once

#include <json/value.h>

#include <map>
#include <string>

#include "core/config/Settings.h"
#include "model/AccountInfo.h"
#include "model/AccountStatisticsQuery.h"
#include "model/ManagementSessionRecords.h"
#include "model/ResultRecords.h"
#include "model/StatisticsValues.h"
#include "model/json/EnumNameMap.h"

// 0 "Undefined", 1 "FileSystem" ... 20 "OneDriveOnline", 21 "Count".
const EnumNameMap& PluginNames();
// 0 "Undefined", 1 "String" ... 8 "ColorBar", 9 "Count".
const EnumNameMap& StatisticsFieldTypeNames();
// 0 "Undefined", 1 "Backup", 2 "Restore", 3 "Count".
const EnumNameMap& StatisticsTypeNames();
// 0 "Undefined", 1 "Merged", 2 "PerInstallation", 3 "Count".
const EnumNameMap& AccountStatisticsSelectionModeNames();

// An array of one cell per statistics field: 967 elements when written
// (null where a field has no value or no descriptor). Reading checks every
// element first: a value at a field number without a descriptor fails with
// 105 "Field is out of bounds" before anything changes; nulls there are
// skipped, so the writer's own form reads back.
namespace StatisticsValuesJson {
void Read(const Json::Value& json, StatisticsValues& values);
void Write(const StatisticsValues& values, Json::Value& json);
}  // namespace StatisticsValuesJson

namespace CommonStatisticsEntryJson {
void Read(const Json::Value& json, CommonStatisticsEntry& entry);
void Write(const CommonStatisticsEntry& entry, Json::Value& json);
}  // namespace CommonStatisticsEntryJson

namespace PluginStatisticsEntryJson {
void Write(const PluginStatisticsEntry& entry, Json::Value& json);
}  // namespace PluginStatisticsEntryJson

// [[plugin name, values], ...] in ascending plugin order; empty: null.
namespace PluginStatisticsMapJson {
void Write(const PluginStatisticsMap& map, Json::Value& json);
}  // namespace PluginStatisticsMapJson

namespace StatisticsColumnJson {
void Read(const Json::Value& json, ColumnInfo& column);
}  // namespace StatisticsColumnJson

namespace AccountStatisticsJson {
void Read(const Json::Value& json, AccountStatisticsInfo& info);
}  // namespace AccountStatisticsJson

// [{code: text}, ...]: one-member objects set one item each (a later code
// replaces an earlier text); other elements are skipped; items already
// held stay. A value that is no array (or null) is refused.
void ReadKeyValueItems(const Json::Value& json, std::map<std::string, std::string>& items);
void ReadKeyValueItems(const Json::Value& json, Settings& items);

namespace AccountStatisticsQueryJson {
void Write(const AccountStatisticsQuery& query, Json::Value& json);
}  // namespace AccountStatisticsQueryJson
