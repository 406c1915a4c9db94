#pragma once

#include <json/value.h>

#include "model/AccountProfileData.h"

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
