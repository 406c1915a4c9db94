#pragma once

#include <json/value.h>

#include "model/AccountInfo.h"
#include "model/ContactPersonInfo.h"
#include "model/EnvironmentRecords.h"
#include "model/ManagementSessionRecords.h"
#include "model/ShortLinkInfo.h"
#include "model/json/EnumNameMap.h"

// 0 "Undefined", 1 "Halvorn", 2 "CloudToCloud", 3 "Count".
const EnumNameMap& AccountTypeNames();
// -1 "Undefined", 0 "Managed_Obsolete", 1 "Trial", 2 "AutoDeployed", 3 "Count".
const EnumNameMap& AccountFlagNames();

namespace AccountInfoJson {
void Read(const Json::Value& json, AccountInfo& info);
void Write(const AccountInfo& info, Json::Value& json);
}  // namespace AccountInfoJson

namespace AccountGroupInfoJson {
void Read(const Json::Value& json, AccountGroupInfo& info);
void Write(const AccountGroupInfo& info, Json::Value& json);
}  // namespace AccountGroupInfoJson

namespace AddAccountInfoJson {
void Read(const Json::Value& json, AddAccountInfo& info);
}  // namespace AddAccountInfoJson

namespace AccountStorageInfoJson {
void Read(const Json::Value& json, AccountStorageInfo& info);
}  // namespace AccountStorageInfoJson

// "SucceedAccounts" and "FailedAccounts": arrays of ids added to the sets.
using AccountsBatchResult = ModifyAccountsBatchResult;
namespace AccountsBatchResultJson {
void Read(const Json::Value& json, AccountsBatchResult& result);
}  // namespace AccountsBatchResultJson

// Only the present members; a record with none leaves the value null.
namespace ShortLinkInfoJson {
void Write(const ShortLinkInfo& info, Json::Value& json);
}  // namespace ShortLinkInfoJson
