#pragma once

#include <json/value.h>

#include <string>

#include "model/EnvironmentRecords.h"
#include "model/json/EnumNameMap.h"

// 0 "Undefined", 1 "Account" ... 24 "Passport", 25 "Count"; 19 reads both as
// "AutoDeploymentPartnerSettings" and as "LastSOAPSupportedEntity" (the
// last entity the SOAP interface knows) and writes as the first.
const EnumNameMap& ActionPermissionTargetNames();
// 0 "Undefined", 1 "Internal", 2 "External", 3 "Nominal", 4 "Count".
const EnumNameMap& BillingTypeNames();
// -1 "Undefined", 0 "ViewDelivery", 1 "CloudToCloud", 2 "Count".
const EnumNameMap& EnvironmentFeatureNames();

// {"Entity": target name, "Rights": mask}. A missing key reads as "" (with
// an assertion) or 0; an element that is no object is refused.
namespace ActionPermissionJson {
void Read(const Json::Value& json, ActionPermission& permission);
}  // namespace ActionPermissionJson

// Ten plain keys, each read only when present; lists are replaced.
namespace EffectiveEnvironmentInfoJson {
void Read(const Json::Value& json, EffectiveEnvironmentInfo& environment);
}  // namespace EffectiveEnvironmentInfoJson

// {"Version": text}.
namespace ServerInfoJson {
void Read(const Json::Value& json, std::string& version);
}  // namespace ServerInfoJson

// The same forms under the names of the JSON session's member helpers.
namespace JsonSerialization {
inline void ReadEffectiveEnvironmentInfo(const Json::Value& json, EffectiveEnvironmentInfo& environment) {
    EffectiveEnvironmentInfoJson::Read(json, environment);
}
inline void ReadActionPermission(const Json::Value& json, ActionPermission& permission) {
    ActionPermissionJson::Read(json, permission);
}
inline void ReadServerInfo(const Json::Value& json, std::string& version) { ServerInfoJson::Read(json, version); }
}  // namespace JsonSerialization
