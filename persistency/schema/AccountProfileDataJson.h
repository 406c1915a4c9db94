#pragma once

#include <json/value.h>

#include "model/AccountProfileData.h"
#include "model/AccountProfileInfo.h"
#include "model/json/EnumNameMap.h"

// The stored JSON form of an account profile's settings. Readers fill a
// freshly constructed record: keys that are absent leave plain members as
// they are and reset optional ones; null and "" read as unspecified texts.
// A member of the wrong shape throws SpecificException<105> whose text names
// every key on the way to it ("JsonRpc: Key \"...\" was not parsed: ...").
// A name that its table does not hold reads as the undefined value after an
// assertion.
void ReadAccountProfileDataFromJson(const Json::Value& json, AccountProfileData& data);
// Texts are always written (null when unspecified), optional members only
// when present, empty lists and flag sets as null.
void WriteAccountProfileDataToJson(const AccountProfileData& data, Json::Value& json);

// The profile data form under the names the other forms use.
namespace AccountProfileDataJson {
inline void Read(const Json::Value& json, AccountProfileData& data) { ReadAccountProfileDataFromJson(json, data); }
inline void Write(const AccountProfileData& data, Json::Value& json) { WriteAccountProfileDataToJson(data, json); }
}  // namespace AccountProfileDataJson

// "Id", "PartnerId", "ProfileData" and "Version" when present; "Name"
// always (null when absent). Written for messages only: nothing reads it.
namespace AccountProfileJson {
void Write(const AccountProfileInfo& info, Json::Value& json);
}  // namespace AccountProfileJson

// The name tables of the profile data's enumerations.
const EnumNameMap& AutoUpdatePolicyNames();
const EnumNameMap& AutomaticSelectionNames();
const EnumNameMap& DataSourceSelectionPolicyNames();
const EnumNameMap& DataThroughputLimitTypeNames();
const EnumNameMap& DataThroughputUnitNames();
const EnumNameMap& LocalMirraneModeNames();
const EnumNameMap& SelectionModificationNames();
// No "Count" row.
const EnumNameMap& HighFrequentBackupFrequencyNames();
const EnumNameMap& ProfileDataSourceNames();
const EnumNameMap& DayOfWeekNames();
const EnumNameMap& ProfileLanguageNames();
