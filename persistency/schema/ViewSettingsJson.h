#pragma once

#include <json/value.h>

#include "model/UserSettingsInfo.h"
#include "model/json/EnumNameMap.h"

// Names of the view enumerations: 0 "Undefined" ... 3 "Count".
const EnumNameMap& UserViewTypeNames();
const EnumNameMap& ViewSortOrderNames();
const EnumNameMap& ViewModeNames();

// One sort column: "Name" and "SortOrder", both always written.
namespace ViewColumnJson {

void Read(const Json::Value& json, SortColumn& column);
void Write(const SortColumn& column, Json::Value& json);

}  // namespace ViewColumnJson

// The stored JSON form of a user view's settings: an object with the keys
// "SortColumns" ([{"Name", "SortOrder"}...]), "Columns" ([texts]),
// "StatisticsFilter", "NormalStatisticsFilter", "RecordCount", "PartnerId"
// and "Mode", each written only when its member is present. Settings with
// no member present stay a JSON null; present but empty lists are written
// as null and read back present and empty.
namespace ViewSettingsJson {

// Fills a freshly constructed record. A member of the wrong shape throws
// SpecificException<105> ("JsonRpc: Key \"...\" was not parsed: ...",
// naming every key on the way); an order or mode name that its table does
// not hold reads as Undefined after an assertion.
void Read(const Json::Value& json, UserSettingsView& view);
void Write(const UserSettingsView& view, Json::Value& json);

}  // namespace ViewSettingsJson

// The whole user view, written only: "Id", "UserId", "Type", "Current" and
// "View" when present, "Name" always (null when absent).
namespace UserSettingsJson {

void Write(const UserSettingsInfo& settings, Json::Value& json);

}  // namespace UserSettingsJson

// A user's current view: "UserId" and "UserSettingsId", always written.
namespace CurrentUserSettingsJson {

void Write(const CurrentUserSettingsInfo& current, Json::Value& json);

}  // namespace CurrentUserSettingsJson
