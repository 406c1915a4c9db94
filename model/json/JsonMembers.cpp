#include "model/json/JsonMembers.h"

#include "base/Exception.h"
#include "model/json/JsonEnums.h"

namespace JsonSerialization {

void RequireObject(const Json::Value& json, const std::string& key) {
    if (!json.isNull() && !json.isObject()) ThrowKeyNotParsed(key, "json is not an object");
}

void RequireArray(const Json::Value& json) {
    if (!json.isNull() && !json.isArray()) throw SpecificException<105>("JsonRpc: Array value is expected.");
}

void RequireArraySize(const Json::Value& json, uint64_t size) {
    RequireArray(json);
    if (json.size() != size) throw SpecificException<105>("JsonRpc: Wrong array size");
}

const Json::Value* FindMember(const Json::Value& json, const std::string& key) {
    if (!json.isObject()) return nullptr;
    return json.find(key.data(), key.data() + key.size());
}

void ThrowKeyNotParsed(const std::string& key, const std::string& reason) {
    throw SpecificException<105>("JsonRpc: Key \"" + key + "\" was not parsed: " + reason);
}

void ReadIntMember(const Json::Value& json, const std::string& key, int32_t& value) { ReadMember(json, key, value); }

void ReadUInt32Member(const Json::Value& json, const std::string& key, uint32_t& value) {
    ReadMember(json, key, value);
}

void ReadInt64Member(const Json::Value& json, const std::string& key, int64_t& value) { ReadMember(json, key, value); }

void ReadUInt64Member(const Json::Value& json, const std::string& key, uint64_t& value) {
    ReadMember(json, key, value);
}

void ReadBoolMember(const Json::Value& json, const std::string& key, bool& value) { ReadMember(json, key, value); }

void ReadStringMember(const Json::Value& json, const std::string& key, std::string& value) {
    ReadMember(json, key, value);
}

void ReadOptionalNonEmptyStringMember(const Json::Value& json, const std::string& key,
                                      OptionalValue<OptionalNonEmptyString>& value) {
    ReadMember(json, key, value);
}

void ReadBase64StringMember(const Json::Value& json, const std::string& key, std::string& value) {
    ReadMemberWith(json, key, [&](const Json::Value& member) { ReadBase64String(member, value); });
}

void ReadNodePathMember(const Json::Value& json, const std::string& key, NodePath& value) {
    ReadMemberWith(json, key, [&](const Json::Value& member) { ReadNodePath(member, value); });
}

void ReadOptionalIntMember(const Json::Value& json, const std::string& key, OptionalValue<int32_t>& value) {
    ReadOptionalMember(json, key, value);
}

void ReadOptionalStringMember(const Json::Value& json, const std::string& key, OptionalValue<std::string>& value) {
    ReadOptionalMember(json, key, value);
}

void ReadOptionalBase64StringMember(const Json::Value& json, const std::string& key,
                                    OptionalValue<std::string>& value) {
    ReadOptionalMemberWith(json, key, value, [](const Json::Value& member, std::string& text) {
        ReadBase64String(member, text);
    });
}

void WriteIntMember(int32_t value, const std::string& key, Json::Value& json) { WriteMember(value, key, json); }

void WriteInt64Member(int64_t value, const std::string& key, Json::Value& json) { WriteMember(value, key, json); }

void WriteBoolMember(bool value, const std::string& key, Json::Value& json) { WriteMember(value, key, json); }

void WriteStringMember(const std::string& value, const std::string& key, Json::Value& json) {
    WriteMember(value, key, json);
}

void WriteBase64StringMember(const std::string& value, const std::string& key, Json::Value& json) {
    WriteBase64String(value, json[key]);
}

void WriteUInt64Member(const UnixTime& value, const std::string& key, Json::Value& json) {
    WriteMember(value, key, json);
}

void WriteOptionalIntMember(const OptionalValue<int32_t>& value, const std::string& key, Json::Value& json) {
    WriteOptionalMember(value, key, json);
}

void WriteOptionalStringMember(const OptionalValue<std::string>& value, const std::string& key, Json::Value& json) {
    WriteOptionalMember(value, key, json);
}

void WriteOptionalUInt64Member(const OptionalValue<UnixTime>& value, const std::string& key, Json::Value& json) {
    WriteOptionalMember(value, key, json);
}

void WriteOptionalNonEmptyStringMember(const OptionalValue<OptionalNonEmptyString>& value, const std::string& key,
                                       Json::Value& json) {
    WriteMember(value, key, json);
}

OptionalValue<std::string> GetOptionalString(const Json::Value& json, const std::string& key) {
    const Json::Value* member = FindMember(json, key);
    if (member == nullptr) return {};
    std::string text;
    ReadString(*member, text);
    return text;
}

}  // namespace JsonSerialization

namespace JsonOptional {

void Read(const Json::Value& json, const char* key, OptionalValue<UnixTime>& value) {
    JsonSerialization::ReadOptionalMember(json, key, value);
}

void Read(const Json::Value& json, const char* key, OptionalValue<bool>& value) {
    JsonSerialization::ReadOptionalMember(json, key, value);
}

void Read(const Json::Value& json, const char* key, const EnumNameMap& names, OptionalValue<int32_t>& value) {
    JsonSerialization::ReadOptionalMemberWith(json, key, value, [&](const Json::Value& member, int32_t& target) {
        target = JsonSerialization::ReadEnum(member, names);
    });
}

void Write(Json::Value& json, const char* key, const OptionalValue<bool>& value) {
    JsonSerialization::WriteOptionalMember(value, key, json);
}

void Write(Json::Value& json, const char* key, const EnumNameMap& names, const OptionalValue<int32_t>& value) {
    if (value.IsPresent()) JsonSerialization::WriteEnum(value.Value(), names, json[key]);
}

}  // namespace JsonOptional
