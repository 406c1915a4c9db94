/*
 * Reads and writes single members of stored JSON objects. One helper checks the container and
 * finds the key. The typed readers then check the member's kind before converting it, and the
 * writers add a key only for a set value.
 */
#include "persistency/schema/JsonMembers.h"

#include <string>

#include "app/base/Exception.h"

namespace {

// Each keyed parse failure goes through here, so its text names the key and a reason.
[[noreturn]] void ThrowJsonMemberInvalid(const char* key, const char* reason) {
    throw SpecificException<105>(std::string("JsonRpc: Key \"") + key + "\" was not parsed: " + reason);
}

// The member's value, or nullptr when the key is absent.
const Json::Value* FindJsonMember(const Json::Value& json, const char* key) {
    // This throws for a value that is neither an object nor null, so the next line returns nullptr
    // only for a JSON null, which reads as having no members.
    JsonSerialization::RequireObject(json, key);
    if (!json.isObject()) return nullptr;
    // Json::Value::find takes the key as a character range and returns nullptr when the member is
    // missing.
    return json.find(key, key + std::char_traits<char>::length(key));
}

}  // namespace

namespace JsonSerialization {

void RequireObject(const Json::Value& json, const char* key) {
    if (!json.isNull() && !json.isObject()) ThrowJsonMemberInvalid(key, "json is not an object");
}

void RequireArray(const Json::Value& json) {
    if (!json.isNull() && !json.isArray()) throw SpecificException<105>("JsonRpc: Array value is expected.");
}

void ReadOptionalIntMember(const Json::Value& json, const char* key, OptionalValue<int32_t>& value) {
    const Json::Value* member = FindJsonMember(json, key);
    if (member == nullptr) {
        value.Reset();
        return;
    }
    // isInt rules out values beyond the 32-bit range, so asInt is never reached with one.
    if (!member->isInt()) ThrowJsonMemberInvalid(key, "value is not a 32-bit integer");
    value = member->asInt();
}

void ReadBoolMember(const Json::Value& json, const char* key, bool& value) {
    const Json::Value* member = FindJsonMember(json, key);
    if (member == nullptr) return;
    if (!member->isBool()) ThrowJsonMemberInvalid(key, "value is not a boolean");
    value = member->asBool();
}

void WriteOptionalIntMember(Json::Value& json, const char* key, const OptionalValue<int32_t>& value) {
    if (value.IsPresent()) json[key] = Json::Int(value.Value());
}

void WriteOptionalUInt64Member(Json::Value& json, const char* key, const OptionalValue<UnixTime>& value) {
    if (value.IsPresent()) json[key] = Json::UInt64(static_cast<uint64_t>(value.Value().Seconds()));
}

}  // namespace JsonSerialization

namespace JsonOptional {

void Read(const Json::Value& json, const char* key, OptionalValue<UnixTime>& value) {
    const Json::Value* member = FindJsonMember(json, key);
    if (member == nullptr) {
        value.Reset();
        return;
    }
    if (!member->isUInt64()) ThrowJsonMemberInvalid(key, "value is not an unsigned 64-bit integer");
    value = UnixTime::FromSeconds(static_cast<int64_t>(member->asUInt64()));
}

void Read(const Json::Value& json, const char* key, OptionalValue<bool>& value) {
    // The first lookup only decides presence. ReadBoolMember repeats it and throws for a
    // non-boolean, so the false start of flag is always overwritten.
    if (FindJsonMember(json, key) == nullptr) {
        value.Reset();
        return;
    }
    bool flag = false;
    JsonSerialization::ReadBoolMember(json, key, flag);
    value = flag;
}

void Read(const Json::Value& json, const char* key, const EnumNameMap& names, OptionalValue<int32_t>& value) {
    const Json::Value* member = FindJsonMember(json, key);
    if (member == nullptr) {
        value.Reset();
        return;
    }
    if (!member->isString()) ThrowJsonMemberInvalid(key, "value is not a text");
    // Only text is accepted here; turning the name into a number is left to the name map.
    value = names.FromString(member->asString());
}

void Write(Json::Value& json, const char* key, const OptionalValue<bool>& value) {
    // operator[] on a JSON null first turns it into an object, so the first set member is what
    // makes json an object.
    if (value.IsPresent()) json[key] = value.Value();
}

void Write(Json::Value& json, const char* key, const EnumNameMap& names, const OptionalValue<int32_t>& value) {
    if (value.IsPresent()) json[key] = names.ToString(value.Value());
}

}  // namespace JsonOptional
