#pragma once

#include <json/value.h>

#include "core/util/StorageNodeEndpoint.h"
#include "model/AccountNodeInfo.h"
#include "model/ManagementSessionRecords.h"
#include "model/StorageInfo.h"
#include "model/json/EnumNameMap.h"

// 0 "Undefined", 1 "Home", 2 "Cabs", 3 "Reserve", 4 "Temporary", 5 "Count".
const EnumNameMap& NodeRoleNames();
// -1 "Undefined", 0 "Locked", 1 "Count".
const EnumNameMap& AccountNodeFlagNames();
// -1 "Undefined", 0 "NotVerify", 1 "VerifyPeer", 2 "VerifyClient",
// 3 "VerifyBoth", 4 "PinServerCertificate", 5 "Count".
const EnumNameMap& SslVerifyOptionNames();

namespace StorageInfoJson {
void Read(const Json::Value& json, StorageInfo& info);
void Write(const StorageInfo& info, Json::Value& json);
}  // namespace StorageInfoJson

// A reply without "NodeRole" gives an account node of no role (not a home
// node the service never named).
namespace AccountNodeInfoJson {
void Read(const Json::Value& json, AccountNodeInfo& info);
void Write(const AccountNodeInfo& info, Json::Value& json);
}  // namespace AccountNodeInfoJson

namespace AccountStorageNodeInfoJson {
void Read(const Json::Value& json, AccountStorageNodeInfo& info);
}  // namespace AccountStorageNodeInfoJson

namespace StorageStatisticsInfoJson {
void Read(const Json::Value& json, StorageStatisticsInfo& info);
}  // namespace StorageStatisticsInfoJson

namespace NetworkAddressJson {
void Read(const Json::Value& json, NetworkAddress& address);
}  // namespace NetworkAddressJson

// The TLS check of an update endpoint lands in the option bits as its
// value; an absent, "Undefined" or unknown one reads as "VerifyPeer", since
// the endpoint serves the node's software.
namespace StorageNodeEndpointJson {
void Read(const Json::Value& json, StorageNodeEndpoint& endpoint);
}  // namespace StorageNodeEndpointJson

namespace StorageNodeUpdateInfoJson {
void Read(const Json::Value& json, StorageNodeUpdateInfo& info);
}  // namespace StorageNodeUpdateInfoJson
