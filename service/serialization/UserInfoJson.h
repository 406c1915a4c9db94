#pragma once

#include <json/value.h>

#include "model/DoubleCheckAuthenticationStatus.h"
#include "model/UserInfo.h"
#include "persistency/schema/EnumNameMap.h"

// 0 "Undefined", 1 "TeamViewer" ... 8 "NonInteractive", 9 "Count".
const EnumNameMap& UserFlagNames();
// -1 "Undefined", 0 "Disabled", 1 "Enabled", 2 "WaitingDevice", 3 "Count".
const EnumNameMap& DoubleCheckStatusNames();
// 0 "Undefined", 1 "Authenticated" ... 7 "Removed", 8 "Count".
const EnumNameMap& DoubleCheckAuthenticationStateNames();

// The user info form: "Name" and "Password" always written (null when
// unset) and read only from a non-empty text; the other keys optional.
namespace UserInfoJson {
void Read(const Json::Value& json, UserInfo& user);
void Write(const UserInfo& user, Json::Value& json);
}  // namespace UserInfoJson

// "WasPushSent", "Status" (by name) and "DenyReason", read only.
namespace DoubleCheckAuthenticationStatusJson {
void Read(const Json::Value& json, DoubleCheckAuthenticationStatus& status);
}  // namespace DoubleCheckAuthenticationStatusJson
