#pragma once

#include <json/value.h>

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/logging/AssertionHook.h"
#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "model/json/EnumNameMap.h"
#include "model/json/JsonValues.h"

// Members of JSON objects, read and written one key at a time.
// Readers take a JSON null as an object without members; any other value
// that is no object fails with SpecificException<105>
// "JsonRpc: Key \"<key>\" was not parsed: json is not an object", and any
// failure while a member's value is converted is thrown again as
// "JsonRpc: Key \"<key>\" was not parsed: <reason>", so that a failure deep
// in a form names every key on the way, outermost first. An absent key
// leaves a plain member as it was.
namespace JsonSerialization {

// The value that should hold `key` must be an object or null.
void RequireObject(const Json::Value& json, const std::string& key);
// A list must be an array or null: "JsonRpc: Array value is expected."
void RequireArray(const Json::Value& json);
// An array (or null) of exactly `size` elements: "JsonRpc: Wrong array size".
void RequireArraySize(const Json::Value& json, uint64_t size);

// The member of `key`, or nullptr when the object (or null) has none.
const Json::Value* FindMember(const Json::Value& json, const std::string& key);
[[noreturn]] void ThrowKeyNotParsed(const std::string& key, const std::string& reason);

// The member rule with any reader of the member's value.
template <typename Reader>
void ReadMemberWith(const Json::Value& json, const std::string& key, Reader&& read) {
    RequireObject(json, key);
    const Json::Value* member = FindMember(json, key);
    if (member == nullptr) return;
    try {
        read(*member);
    } catch (const std::exception& failure) {
        ThrowKeyNotParsed(key, failure.what());
    }
}

template <typename T>
void ReadMember(const Json::Value& json, const std::string& key, T& value) {
    ReadMemberWith(json, key, [&](const Json::Value& member) { ReadValue(member, value); });
}

// Present key: the value is marked present first, then read. Absent key:
// the value is reset (asserting when it was present).
template <typename T, typename Reader>
void ReadOptionalMemberWith(const Json::Value& json, const std::string& key, OptionalValue<T>& value, Reader&& read) {
    RequireObject(json, key);
    if (FindMember(json, key) == nullptr) {
        if (value.IsPresent()) QUINDLE_ASSERT_TEXT("!native.IsSpecified()");
        value.Reset();
        return;
    }
    value = T(value.Value());
    ReadMemberWith(json, key, [&](const Json::Value& member) { read(member, value.Value()); });
}

template <typename T>
void ReadOptionalMember(const Json::Value& json, const std::string& key, OptionalValue<T>& value) {
    ReadOptionalMemberWith(json, key, value, [](const Json::Value& member, T& target) { ReadValue(member, target); });
}

// The key's value is created (a null object becomes an object) and replaced.
template <typename T>
void WriteMember(const T& value, const std::string& key, Json::Value& json) {
    WriteValue(value, json[key]);
}

template <typename T>
void WriteOptionalMember(const OptionalValue<T>& value, const std::string& key, Json::Value& json) {
    if (value.IsPresent()) WriteMember(value.Value(), key, json);
}

// A list from a JSON array (null reads empty). The list is replaced, not
// added to, and only when every element read: nothing half-read is left.
template <typename T, typename Reader>
void ReadListWith(const Json::Value& json, std::vector<T>& list, Reader&& read) {
    RequireArray(json);
    std::vector<T> elements;
    elements.reserve(json.size());
    for (const Json::Value& element : json) {
        T item{};
        read(element, item);
        elements.push_back(std::move(item));
    }
    list = std::move(elements);
}

template <typename T>
void ReadList(const Json::Value& json, std::vector<T>& list) {
    ReadListWith(json, list, [](const Json::Value& element, T& item) { ReadValue(element, item); });
}

// One array element per list element; an empty list leaves the value null.
template <typename T, typename Writer>
void WriteListWith(const std::vector<T>& list, Json::Value& json, Writer&& write) {
    for (const T& item : list) {
        Json::Value element;
        write(item, element);
        json.append(element);
    }
}

template <typename T>
void WriteList(const std::vector<T>& list, Json::Value& json) {
    WriteListWith(list, json, [](const T& item, Json::Value& element) { WriteValue(item, element); });
}

// The named member readers and writers the stubs and forms call.
void ReadIntMember(const Json::Value& json, const std::string& key, int32_t& value);
void ReadUInt32Member(const Json::Value& json, const std::string& key, uint32_t& value);
void ReadInt64Member(const Json::Value& json, const std::string& key, int64_t& value);
void ReadUInt64Member(const Json::Value& json, const std::string& key, uint64_t& value);
void ReadBoolMember(const Json::Value& json, const std::string& key, bool& value);
void ReadStringMember(const Json::Value& json, const std::string& key, std::string& value);
void ReadOptionalNonEmptyStringMember(const Json::Value& json, const std::string& key,
                                      OptionalValue<OptionalNonEmptyString>& value);
void ReadBase64StringMember(const Json::Value& json, const std::string& key, std::string& value);
void ReadNodePathMember(const Json::Value& json, const std::string& key, NodePath& value);

void ReadOptionalIntMember(const Json::Value& json, const std::string& key, OptionalValue<int32_t>& value);
void ReadOptionalStringMember(const Json::Value& json, const std::string& key, OptionalValue<std::string>& value);
void ReadOptionalBase64StringMember(const Json::Value& json, const std::string& key, OptionalValue<std::string>& value);

void WriteIntMember(int32_t value, const std::string& key, Json::Value& json);
void WriteInt64Member(int64_t value, const std::string& key, Json::Value& json);
void WriteBoolMember(bool value, const std::string& key, Json::Value& json);
void WriteStringMember(const std::string& value, const std::string& key, Json::Value& json);
void WriteBase64StringMember(const std::string& value, const std::string& key, Json::Value& json);
// A time as its unsigned second count.
void WriteUInt64Member(const UnixTime& value, const std::string& key, Json::Value& json);
void WriteOptionalIntMember(const OptionalValue<int32_t>& value, const std::string& key, Json::Value& json);
void WriteOptionalStringMember(const OptionalValue<std::string>& value, const std::string& key, Json::Value& json);
void WriteOptionalUInt64Member(const OptionalValue<UnixTime>& value, const std::string& key, Json::Value& json);
// Always written: null when absent.
void WriteOptionalNonEmptyStringMember(const OptionalValue<OptionalNonEmptyString>& value, const std::string& key,
                                       Json::Value& json);

// The member's text (present) or an absent empty text; no shape check.
OptionalValue<std::string> GetOptionalString(const Json::Value& json, const std::string& key);

// Argument orders of the stored forms written before these helpers.
inline void WriteOptionalIntMember(Json::Value& json, const char* key, const OptionalValue<int32_t>& value) {
    WriteOptionalIntMember(value, key, json);
}
inline void WriteOptionalUInt64Member(Json::Value& json, const char* key, const OptionalValue<UnixTime>& value) {
    WriteOptionalUInt64Member(value, key, json);
}

}  // namespace JsonSerialization

// Optional members of the stored forms: a present key gives a present
// value, an absent key an unset one.
namespace JsonOptional {

void Read(const Json::Value& json, const char* key, OptionalValue<UnixTime>& value);
void Read(const Json::Value& json, const char* key, OptionalValue<bool>& value);
// An enumeration stored by its name in `names`.
void Read(const Json::Value& json, const char* key, const EnumNameMap& names, OptionalValue<int32_t>& value);

void Write(Json::Value& json, const char* key, const OptionalValue<bool>& value);
void Write(Json::Value& json, const char* key, const EnumNameMap& names, const OptionalValue<int32_t>& value);

}  // namespace JsonOptional
