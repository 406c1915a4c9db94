#pragma once

#include <json/value.h>

#include <string>

#include "model/AuthenticationRecords.h"
#include "model/DoubleCheckAuthenticationStatus.h"
#include "model/ManagementSessionRecords.h"
#include "model/UserInfo.h"
#include "model/json/EnumNameMap.h"

// 0 "Undefined", 1 "Authenticated", 2 "InProgress", 3 "Denied" (no "Count").
const EnumNameMap& AuthenticationStageNames();
// 0 "Undefined", 1 "Authenticated" ... 7 "Removed", 8 "Count".
const EnumNameMap& DoubleCheckAuthenticationStateNames();
// -1 "Undefined", 0 "Disabled", 1 "Enabled", 2 "WaitingDevice", 3 "Count".
const EnumNameMap& DoubleCheckStatusNames();
// 0 "Undefined", 1 "Customer", 2 "Group" (no "Count").
const EnumNameMap& PartnerEntityKindNames();
// 0 "Undefined", 1 "TeamViewer" ... 8 "NonInteractive", 9 "Count".
const EnumNameMap& UserFlagNames();

// "Name" and "Password" are always written (null when unset) and an absent
// key leaves them as they were; every other member is optional.
namespace UserInfoJson {
void Read(const Json::Value& json, UserInfo& user);
void Write(const UserInfo& user, Json::Value& json);
}  // namespace UserInfoJson

namespace DoubleCheckAuthenticationStatusJson {
void Read(const Json::Value& json, DoubleCheckAuthenticationStatus& status);
}  // namespace DoubleCheckAuthenticationStatusJson

namespace AuthenticateResultJson {
void Read(const Json::Value& json, AuthenticateResult& result);
}  // namespace AuthenticateResultJson

namespace AuthenticationContextJson {
void Write(const AuthenticationContext& context, Json::Value& json);
}  // namespace AuthenticationContextJson

// A task id travels as {"Id": text}; an absent "Id" leaves the text as it was.
namespace TaskIdJson {
void Read(const Json::Value& json, std::string& taskId);
void Write(const std::string& taskId, Json::Value& json);
}  // namespace TaskIdJson

// Double-check registration and the small forms of user look-ups.
namespace DoubleCheckRegistrationCodeJson {
void Read(const Json::Value& json, DoubleCheckRegistrationCode& code);
}  // namespace DoubleCheckRegistrationCodeJson

namespace DoubleCheckRegistrationStatusJson {
void Read(const Json::Value& json, DoubleCheckRegistrationStatus& status);
}  // namespace DoubleCheckRegistrationStatusJson

namespace UserRoleInfoJson {
void Read(const Json::Value& json, UserRoleInfo& role);
}  // namespace UserRoleInfoJson

// "NameOrEmail" always, also when empty; "PartnerId" only when set.
namespace UserFilterJson {
void Write(const UserFilter& filter, Json::Value& json);
}  // namespace UserFilterJson

// The same forms under the names of the JSON session's member helpers.
namespace JsonSerialization {
inline void ReadUserInfo(const Json::Value& json, UserInfo& user) { UserInfoJson::Read(json, user); }
inline void WriteUserInfo(const UserInfo& user, Json::Value& json) { UserInfoJson::Write(user, json); }
inline void ReadDoubleCheckAuthenticationStatus(const Json::Value& json, DoubleCheckAuthenticationStatus& status) {
    DoubleCheckAuthenticationStatusJson::Read(json, status);
}
inline void ReadAuthenticateResult(const Json::Value& json, AuthenticateResult& result) {
    AuthenticateResultJson::Read(json, result);
}
inline void WriteAuthenticationContext(const AuthenticationContext& context, Json::Value& json) {
    AuthenticationContextJson::Write(context, json);
}
inline void WriteTaskId(const std::string& taskId, Json::Value& json) { TaskIdJson::Write(taskId, json); }
inline void ReadTaskId(const Json::Value& json, std::string& taskId) { TaskIdJson::Read(json, taskId); }
inline void ReadDoubleCheckRegistrationCode(const Json::Value& json, DoubleCheckRegistrationCode& code) {
    DoubleCheckRegistrationCodeJson::Read(json, code);
}
inline void ReadDoubleCheckRegistrationStatus(const Json::Value& json, DoubleCheckRegistrationStatus& status) {
    DoubleCheckRegistrationStatusJson::Read(json, status);
}
inline void ReadUserRoleInfo(const Json::Value& json, UserRoleInfo& role) { UserRoleInfoJson::Read(json, role); }
inline void WriteUserFilter(const UserFilter& filter, Json::Value& json) { UserFilterJson::Write(filter, json); }
}  // namespace JsonSerialization
