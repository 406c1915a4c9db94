#pragma once

#include <json/value.h>

#include "model/UserSettingsInfo.h"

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
