/*
 * Reads a property info by copying its Id, Name and Key into a definition, running the definition
 * reader, then copying all three back.
 */
#include "service/serialization/PartnerPropertyInfoJson.h"

#include "service/serialization/PartnerJson.h"

namespace PartnerPropertyInfoJson {

void Read(const Json::Value& json, PartnerPropertyInfo& info) {
    PartnerPropertyDefinition read{info.Id, info.Name, info.Key};
    PartnerPropertyDefinitionJson::Read(json, read);
    info = {read.Id, read.Name, read.Key};
}

}  // namespace PartnerPropertyInfoJson
