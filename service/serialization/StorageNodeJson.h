#pragma once

#include <json/value.h>

#include "model/EnvironmentRecords.h"
#include "model/StorageNodeInfo.h"
#include "model/json/EnumNameMap.h"

// Storage-node state flags: -1 "Undefined", 0 "Online", 1 "Full",
// 2 "Migrated", 3 "Count".
const EnumNameMap& StorageNodeStateFlagNames();
// 0 "Undefined", 1 "Operable", 2 "OutOfService", 3 "Count".
const EnumNameMap& StorageNodeModeNames();
// 0 "Undefined", 1 "InstallStarted" ... 9 "AutoupdateFailed", 10 "Count".
const EnumNameMap& StorageNodeIntentionNames();

// The JSON forms of a storage node and its parts. Readers fill a record in
// place (optional keys reset their member when absent); writers add keys
// to the value, optional ones only when present.
namespace StorageNodeEnvironmentInfoJson {
// "StorageNodeId", "StorageNodeVersion", "Intention" always; "Timestamp" when set.
void Write(const StorageNodeEnvironmentInfo& info, Json::Value& json);
}  // namespace StorageNodeEnvironmentInfoJson

namespace StorageNodeStateInfoJson {
// "State" (names in bit order; a present empty set is null), "UsedStorage",
// "TotalStorage", "PrivilegedStorage".
void Read(const Json::Value& json, StorageNodeStateInfo& info);
void Write(const StorageNodeStateInfo& info, Json::Value& json);
}  // namespace StorageNodeStateInfoJson

namespace StorageNodeModeInfoJson {
void Read(const Json::Value& json, StorageNodeModeInfo& info);
void Write(const StorageNodeModeInfo& info, Json::Value& json);
}  // namespace StorageNodeModeInfoJson

namespace StorageNodeCertificateInfoJson {
void Read(const Json::Value& json, StorageNodeCertificateInfo& info);
void Write(const StorageNodeCertificateInfo& info, Json::Value& json);
}  // namespace StorageNodeCertificateInfoJson

namespace StorageNodeAccessInfoJson {
void Read(const Json::Value& json, StorageNodeAccessInfo& info);
void Write(const StorageNodeAccessInfo& info, Json::Value& json);
}  // namespace StorageNodeAccessInfoJson

namespace StorageNodeInfoJson {
void Read(const Json::Value& json, StorageNodeInfo& info);
void Write(const StorageNodeInfo& info, Json::Value& json);
}  // namespace StorageNodeInfoJson
