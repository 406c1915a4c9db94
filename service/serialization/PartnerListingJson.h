#pragma once

#include <json/value.h>

#include "model/ManagementSessionRecords.h"
#include "model/PartnerCompanionRecords.h"
#include "model/PartnerSideRecords.h"
#include "model/json/EnumNameMap.h"

// 0 "Undefined", 1 "Reject" ... 6 "Expire", 7 "Count".
const EnumNameMap& PartnerActionNames();
// 0 "Undefined", 1 "ById", 2 "ByName", 3 "ByLevelAndName", 4 "ByCreationTime", 5 "Count".
const EnumNameMap& PartnerSortOrderNames();

// {"Info": partner, "ActualChildCount": n, "Children": [nodes]}, read only.
namespace PartnerTreeNodeJson {
void Read(const Json::Value& json, PartnerTreeNode& node);
}  // namespace PartnerTreeNodeJson

// Write only; only the set members.
namespace PartnerFilterJson {
void Write(const PartnerFilter& filter, Json::Value& json);
}  // namespace PartnerFilterJson

namespace RemovedPartnerInfoJson {
void Read(const Json::Value& json, RemovedPartnerInfo& info);
}  // namespace RemovedPartnerInfoJson

// [partner, {"Timestamp": seconds}]: an array of exactly two elements.
using PartnerInfoHistoryEntry = PartnerHistoryEntry;
namespace PartnerInfoHistoryEntryJson {
void Read(const Json::Value& json, PartnerInfoHistoryEntry& entry);
}  // namespace PartnerInfoHistoryEntryJson

namespace PartnerStateChangeRecordJson {
void Read(const Json::Value& json, PartnerStateChangeRecord& record);
}  // namespace PartnerStateChangeRecordJson

namespace PartnerStateTransitionInfoJson {
void Read(const Json::Value& json, PartnerStateTransitionInfo& info);
}  // namespace PartnerStateTransitionInfoJson

namespace PartnerUsersLoginInfoJson {
void Read(const Json::Value& json, PartnerUsersLoginInfo& info);
}  // namespace PartnerUsersLoginInfoJson
