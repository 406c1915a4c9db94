#pragma once

#include <json/value.h>

#include <string>

#include "model/ManagementSessionRecords.h"
#include "model/PartnerInfo.h"
#include "model/PartnerSideRecords.h"
#include "model/json/EnumNameMap.h"

// The partner enumerations as every JSON form names them; each table has
// the undefined value 0 and ends with "Count". PartnerStateNames() and
// PartnerLevelNames() come from persistency/schema.
const EnumNameMap& PartnerFlagNames();
const EnumNameMap& PartnerMailingOptionNames();
const EnumNameMap& PartnerPrivateFlagNames();
const EnumNameMap& PartnerPrivilegeNames();
const EnumNameMap& PartnerRegistrationOriginNames();
const EnumNameMap& PartnerServiceTypeNames();
const EnumNameMap& PartnerWeightNames();

namespace PostAddressInfoJson {
void Read(const Json::Value& json, PostAddressInfo& info);
void Write(const PostAddressInfo& info, Json::Value& json);
}  // namespace PostAddressInfoJson

// Always holds "PostAddress" (null when no address text is set).
namespace PartnerCompanyInfoJson {
void Read(const Json::Value& json, PartnerCompanyInfo& info);
void Write(const PartnerCompanyInfo& info, Json::Value& json);
}  // namespace PartnerCompanyInfoJson

// The registration data the service calls external partner properties.
namespace ExternalPartnerPropertiesInfoJson {
void Read(const Json::Value& json, ExternalPartnerPropertiesInfo& info);
void Write(const ExternalPartnerPropertiesInfo& info, Json::Value& json);
}  // namespace ExternalPartnerPropertiesInfoJson

namespace AdvancedPartnerPropertiesInfoJson {
void Read(const Json::Value& json, AdvancedPartnerPropertiesInfo& info);
void Write(const AdvancedPartnerPropertiesInfo& info, Json::Value& json);
}  // namespace AdvancedPartnerPropertiesInfoJson

// Read only: {"AdvancedInfo": {...}, "Id": partner id}.
namespace AdvancedPartnerPropertiesInfoWithIdJson {
void Read(const Json::Value& json, AdvancedPartnerPropertiesInfoWithId& info);
}  // namespace AdvancedPartnerPropertiesInfoWithIdJson

namespace PartnerPropertyDefinitionJson {
void Read(const Json::Value& json, PartnerPropertyDefinition& info);
}  // namespace PartnerPropertyDefinitionJson

namespace PartnerPropertyJson {
void Read(const Json::Value& json, PartnerProperty& info);
}  // namespace PartnerPropertyJson

// The 29 keys of a partner record, read and written in one order.
namespace PartnerInfoJson {
void Read(const Json::Value& json, PartnerInfo& info);
void Write(const PartnerInfo& info, Json::Value& json);
// The record under `key` of an object, when the key is there.
void ReadMember(const Json::Value& json, const std::string& key, PartnerInfo& info);
void WriteMember(const PartnerInfo& info, const std::string& key, Json::Value& json);
}  // namespace PartnerInfoJson
