#pragma once

#include <json/value.h>

#include <cstdint>

#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "persistency/schema/EnumNameMap.h"

// Members of the stored JSON objects, read and written one key at a time.
// Readers take a JSON null as an object without members; any other value
// that is no object, or a member of the wrong type, throws
// SpecificException<105> "JsonRpc: Key \"<key>\" was not parsed: ...".
// Writers add nothing for an unset member, so a record with nothing set
// stays a JSON null.
namespace JsonSerialization {

// The value that should hold `key` must be an object or null.
void RequireObject(const Json::Value& json, const char* key);
// A list must be an array or null: "JsonRpc: Array value is expected."
void RequireArray(const Json::Value& json);

// A present key gives a present value, an absent key an unset one.
void ReadOptionalIntMember(const Json::Value& json, const char* key, OptionalValue<int32_t>& value);
// Leaves `value` alone when the key is absent.
void ReadBoolMember(const Json::Value& json, const char* key, bool& value);

void WriteOptionalIntMember(Json::Value& json, const char* key, const OptionalValue<int32_t>& value);
// The time's second count as an unsigned 64-bit number.
void WriteOptionalUInt64Member(Json::Value& json, const char* key, const OptionalValue<UnixTime>& value);

}  // namespace JsonSerialization

namespace JsonOptional {

void Read(const Json::Value& json, const char* key, OptionalValue<UnixTime>& value);
void Read(const Json::Value& json, const char* key, OptionalValue<bool>& value);
// An enumeration stored by its name in `names`.
void Read(const Json::Value& json, const char* key, const EnumNameMap& names, OptionalValue<int32_t>& value);

void Write(Json::Value& json, const char* key, const OptionalValue<bool>& value);
void Write(Json::Value& json, const char* key, const EnumNameMap& names, const OptionalValue<int32_t>& value);

}  // namespace JsonOptional
