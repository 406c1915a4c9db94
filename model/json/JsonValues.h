#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>

#include "base/Fraction.h"
#include "core/config/Settings.h"
#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "core/logging/Variant.h"
#include "model/ItemPath.h"

// Conversions of one JSON value to and from the program's value types.
// jsoncpp converts more freely than our forms allow (a number reads as a
// text, a text as a number when it looks like one), so every reader checks
// the JSON type itself. A value of a type or range the target cannot hold
// throws a standard exception naming the problem; the member readers of
// JsonMembers.h wrap it with the key.
namespace JsonSerialization {

template <typename T>
using Optional = OptionalValue<T>;

// Numbers: null reads 0, a boolean 0 or 1, a real is truncated toward zero;
// a value outside the target's range or of another type throws.
void ReadInt(const Json::Value& json, int32_t& value);
// A 32-bit unsigned value held in 64 bits.
void ReadUInt(const Json::Value& json, uint64_t& value);
void ReadUInt32(const Json::Value& json, uint32_t& value);
void ReadInt64(const Json::Value& json, int64_t& value);
void ReadUInt64(const Json::Value& json, uint64_t& value);
// Null 0.0, true 1.0, false 0.0, every number.
void ReadDouble(const Json::Value& json, double& value);
// Numbers (not zero is true), booleans and "true"/"false" in any letter
// case; anything else throws 105 "JsonRpc: Bool value is expected".
void ReadBool(const Json::Value& json, bool& value);
// Null the empty text, a boolean "true" or "false"; a number is no text.
void ReadString(const Json::Value& json, std::string& value);
// A non-empty text is specified, an empty one (or null) is not.
void ReadNonEmptyString(const Json::Value& json, OptionalNonEmptyString& value);
// A non-empty text is present and specified; an empty one is absent.
void ReadOptionalNonEmptyString(const Json::Value& json, OptionalValue<OptionalNonEmptyString>& value);
// The bytes of a Base64 text; a text that is no Base64 is kept as it came,
// as the service may send such content in plain text.
void ReadBase64String(const Json::Value& json, std::string& value);
// A text as ReadString reads it, made a new path value (separators turned
// into backslashes) that replaces the target's.
void ReadNodePath(const Json::Value& json, NodePath& value);
// An unsigned count of seconds; a negative number throws.
void ReadTime(const Json::Value& json, UnixTime& value);
void ReadIntFraction(const Json::Value& json, Fraction& value);
void ReadInt64Fraction(const Json::Value& json, Fraction& value);
// A string gives a text, any integer in the signed 64-bit range an integer;
// every other value leaves the variant as it was.
void ReadVariant(const Json::Value& json, Variant& value);
// [{"name": "text"}, ...]: each one-member object sets one setting; other
// elements are skipped and later names win.
void ReadSettings(const Json::Value& json, Settings& settings);

void WriteInt(int32_t value, Json::Value& json);
void WriteUInt(uint32_t value, Json::Value& json);
void WriteInt64(int64_t value, Json::Value& json);
void WriteUInt64(uint64_t value, Json::Value& json);
void WriteDouble(double value, Json::Value& json);
void WriteBool(bool value, Json::Value& json);
void WriteString(const std::string& value, Json::Value& json);
// The text when specified, otherwise null.
void WriteNonEmptyString(const OptionalNonEmptyString& value, Json::Value& json);
// The text when present, otherwise null; present but unspecified throws.
void WriteOptionalNonEmptyString(const OptionalValue<OptionalNonEmptyString>& value, Json::Value& json);
void WriteBase64String(const std::string& value, Json::Value& json);
// The second count as an unsigned number; a time before 1970 has no such
// form and throws 105 instead of being sent as a huge number.
void WriteTime(const UnixTime& value, Json::Value& json);
// The quotient truncated toward zero; one that does not fit the form
// throws 105 instead of being cut to its low bits.
void WriteFractionInt(const Fraction& value, Json::Value& json);
void WriteFractionUInt64(const Fraction& value, Json::Value& json);
// An undefined variant leaves the JSON value as it was.
void WriteVariant(const Variant& value, Json::Value& json);
// [{"Name": key, "Value": value}, ...] in key order as compact text with a
// final line feed; an empty map gives "null\n".
std::string WriteNameValueArray(const std::map<std::string, std::string>& values);
// The compact text every body and stored form is written as: no blanks,
// members in key order, one final line feed.
std::string WriteCompactText(const Json::Value& json);

// The same conversions under the names the stored forms use.
inline void ReadFractionFromInt(const Json::Value& json, Fraction& value) { ReadIntFraction(json, value); }
inline void ReadFractionFromInt64(const Json::Value& json, Fraction& value) { ReadInt64Fraction(json, value); }
inline void WriteFractionAsInt(const Fraction& value, Json::Value& json) { WriteFractionInt(value, json); }
inline void WriteFractionAsUInt64(const Fraction& value, Json::Value& json) { WriteFractionUInt64(value, json); }
inline void ReadBase64Text(const Json::Value& json, std::string& value) { ReadBase64String(json, value); }
inline void WriteBase64Text(const std::string& value, Json::Value& json) { WriteBase64String(value, json); }
inline void ReadKeyValueObjects(const Json::Value& json, Settings& settings) { ReadSettings(json, settings); }
inline void ReadOptionalNonEmptyStringValue(const Json::Value& json, OptionalValue<OptionalNonEmptyString>& value) {
    ReadOptionalNonEmptyString(json, value);
}
inline void WriteOptionalNonEmptyStringValue(const OptionalValue<OptionalNonEmptyString>& value, Json::Value& json) {
    WriteOptionalNonEmptyString(value, json);
}

// One overload per value type, so that templates over a member's type
// (ReadMember, ReadList) find the conversion.
inline void ReadValue(const Json::Value& json, int32_t& value) { ReadInt(json, value); }
inline void ReadValue(const Json::Value& json, uint32_t& value) { ReadUInt32(json, value); }
inline void ReadValue(const Json::Value& json, int64_t& value) { ReadInt64(json, value); }
inline void ReadValue(const Json::Value& json, uint64_t& value) { ReadUInt64(json, value); }
inline void ReadValue(const Json::Value& json, double& value) { ReadDouble(json, value); }
inline void ReadValue(const Json::Value& json, bool& value) { ReadBool(json, value); }
inline void ReadValue(const Json::Value& json, std::string& value) { ReadString(json, value); }
inline void ReadValue(const Json::Value& json, OptionalNonEmptyString& value) { ReadNonEmptyString(json, value); }
inline void ReadValue(const Json::Value& json, OptionalValue<OptionalNonEmptyString>& value) {
    ReadOptionalNonEmptyString(json, value);
}
inline void ReadValue(const Json::Value& json, UnixTime& value) { ReadTime(json, value); }
inline void ReadValue(const Json::Value& json, Variant& value) { ReadVariant(json, value); }

inline void WriteValue(int32_t value, Json::Value& json) { WriteInt(value, json); }
inline void WriteValue(uint32_t value, Json::Value& json) { WriteUInt(value, json); }
inline void WriteValue(int64_t value, Json::Value& json) { WriteInt64(value, json); }
inline void WriteValue(uint64_t value, Json::Value& json) { WriteUInt64(value, json); }
inline void WriteValue(double value, Json::Value& json) { WriteDouble(value, json); }
inline void WriteValue(bool value, Json::Value& json) { WriteBool(value, json); }
inline void WriteValue(const std::string& value, Json::Value& json) { WriteString(value, json); }
inline void WriteValue(const OptionalNonEmptyString& value, Json::Value& json) { WriteNonEmptyString(value, json); }
inline void WriteValue(const OptionalValue<OptionalNonEmptyString>& value, Json::Value& json) {
    WriteOptionalNonEmptyString(value, json);
}
inline void WriteValue(const UnixTime& value, Json::Value& json) { WriteTime(value, json); }
inline void WriteValue(const Variant& value, Json::Value& json) { WriteVariant(value, json); }

}  // namespace JsonSerialization
