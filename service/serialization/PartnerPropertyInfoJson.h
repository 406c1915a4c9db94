#pragma once

#include <json/value.h>

#include "model/PartnerSideRecords.h"

// A registered partner property as the property listing sends it:
// {"Id", "Name", "Key"}, each optional (the definition's form).
namespace PartnerPropertyInfoJson {
void Read(const Json::Value& json, PartnerPropertyInfo& info);
}  // namespace PartnerPropertyInfoJson
