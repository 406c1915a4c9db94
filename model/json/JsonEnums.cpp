#include "model/json/JsonEnums.h"

namespace JsonSerialization {

int32_t ReadEnum(const Json::Value& json, const EnumNameMap& names) {
    std::string name;
    ReadString(json, name);
    return names.FromString(name);
}

void WriteEnum(int32_t value, const EnumNameMap& names, Json::Value& json) { json = names.ToString(value); }

}  // namespace JsonSerialization
