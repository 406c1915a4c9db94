#include "model/json/JsonValues.h"

#include <json/writer.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "base/Exception.h"
#include "core/util/Base64Codec.h"

namespace {

// Reads an integral target of type T the way every number reader does:
// null 0, booleans 0 or 1, integers and truncated reals in T's range.
template <typename T>
T ReadJsonIntegral(const Json::Value& json, const char* typeName) {
    using Limits = std::numeric_limits<T>;
    const auto outOfRange = [&] { return std::runtime_error(std::string("Value is out of ") + typeName + " range"); };
    switch (json.type()) {
        case Json::nullValue:
            return 0;
        case Json::booleanValue:
            return json.asBool() ? 1 : 0;
        case Json::intValue: {
            const int64_t number = json.asInt64();
            if constexpr (Limits::is_signed) {
                if (number < static_cast<int64_t>(Limits::min()) || number > static_cast<int64_t>(Limits::max())) {
                    throw outOfRange();
                }
            } else {
                if (number < 0 || static_cast<uint64_t>(number) > static_cast<uint64_t>(Limits::max())) {
                    throw outOfRange();
                }
            }
            return static_cast<T>(number);
        }
        case Json::uintValue: {
            const uint64_t number = json.asUInt64();
            if (number > static_cast<uint64_t>(Limits::max())) throw outOfRange();
            return static_cast<T>(number);
        }
        case Json::realValue: {
            const double number = std::trunc(json.asDouble());
            // 2 to the number of value bits: the first whole number past T's range.
            const double upper = std::ldexp(1.0, Limits::digits);
            const double lower = Limits::is_signed ? -upper : 0.0;
            if (!(number >= lower && number < upper)) throw outOfRange();
            return static_cast<T>(number);
        }
        default:
            throw std::runtime_error(std::string("Type is not convertible to ") + typeName);
    }
}

[[noreturn]] void ThrowJsonValueInvalid(const std::string& text) { throw SpecificException<105>("JsonRpc: " + text); }

}  // namespace

namespace JsonSerialization {

void ReadInt(const Json::Value& json, int32_t& value) { value = ReadJsonIntegral<int32_t>(json, "int"); }

void ReadUInt(const Json::Value& json, uint64_t& value) { value = ReadJsonIntegral<uint32_t>(json, "unsigned int"); }

void ReadUInt32(const Json::Value& json, uint32_t& value) { value = ReadJsonIntegral<uint32_t>(json, "unsigned int"); }

void ReadInt64(const Json::Value& json, int64_t& value) { value = ReadJsonIntegral<int64_t>(json, "int64"); }

void ReadUInt64(const Json::Value& json, uint64_t& value) { value = ReadJsonIntegral<uint64_t>(json, "uint64"); }

void ReadDouble(const Json::Value& json, double& value) {
    switch (json.type()) {
        case Json::nullValue:
            value = 0.0;
            return;
        case Json::booleanValue:
            value = json.asBool() ? 1.0 : 0.0;
            return;
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
            value = json.asDouble();
            return;
        default:
            throw std::runtime_error("Type is not convertible to double");
    }
}

void ReadBool(const Json::Value& json, bool& value) {
    if (json.isBool()) {
        value = json.asBool();
        return;
    }
    if (json.isNumeric()) {
        value = json.asDouble() != 0.0;
        return;
    }
    if (json.isString()) {
        std::string text = json.asString();
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (text == "true" || text == "false") {
            value = text == "true";
            return;
        }
    }
    ThrowJsonValueInvalid("Bool value is expected");
}

void ReadString(const Json::Value& json, std::string& value) {
    switch (json.type()) {
        case Json::nullValue:
            value.clear();
            return;
        case Json::booleanValue:
            value = json.asBool() ? "true" : "false";
            return;
        case Json::stringValue:
            value = json.asString();
            return;
        default:
            throw std::runtime_error("Type is not convertible to string");
    }
}

void ReadNodePath(const Json::Value& json, NodePath& value) {
    std::string text;
    ReadString(json, text);
    value = ItemPath::FromTextKeepingSeparators(text);
}

void ReadNonEmptyString(const Json::Value& json, OptionalNonEmptyString& value) {
    std::string text;
    ReadString(json, text);
    value = text.empty() ? OptionalNonEmptyString() : OptionalNonEmptyString(text);
}

void ReadOptionalNonEmptyString(const Json::Value& json, OptionalValue<OptionalNonEmptyString>& value) {
    std::string text;
    ReadString(json, text);
    if (text.empty()) {
        value.Reset();
    } else {
        value = OptionalNonEmptyString(text);
    }
}

void ReadBase64String(const Json::Value& json, std::string& value) {
    std::string text;
    ReadString(json, text);
    std::string bytes;
    value = GetBase64Codec().TryDecode(text, bytes) ? std::move(bytes) : std::move(text);
}

void ReadTime(const Json::Value& json, UnixTime& value) {
    value = UnixTime::FromSeconds(ReadJsonIntegral<int64_t>(json, "time"));
    if (value.Seconds() < 0) throw std::runtime_error("Value is out of time range");
}

void ReadIntFraction(const Json::Value& json, Fraction& value) {
    int32_t number = 0;
    ReadInt(json, number);
    value = Fraction(number, 1);
}

void ReadInt64Fraction(const Json::Value& json, Fraction& value) {
    int64_t number = 0;
    ReadInt64(json, number);
    value = Fraction(number, 1);
}

void ReadVariant(const Json::Value& json, Variant& value) {
    if (json.isString()) {
        value.SetText(json.asString());
    } else if ((json.type() == Json::intValue || json.type() == Json::uintValue) && json.isInt64()) {
        // Also the integers above 2147483647 that jsoncpp keeps unsigned
        // (byte sizes); a real stays out even when it is whole.
        value.SetInteger(json.asInt64());
    }
}

void ReadSettings(const Json::Value& json, Settings& settings) {
    if (!json.isArray()) return;
    for (const Json::Value& element : json) {
        if (!element.isObject() || element.size() != 1) continue;
        const std::string name = element.getMemberNames().front();
        std::string text;
        ReadString(element[name], text);
        settings.GetMutableEntry(name).Set(text);
    }
}

void WriteInt(int32_t value, Json::Value& json) { json = Json::Int(value); }

void WriteUInt(uint32_t value, Json::Value& json) { json = Json::UInt(value); }

void WriteInt64(int64_t value, Json::Value& json) { json = Json::Int64(value); }

void WriteUInt64(uint64_t value, Json::Value& json) { json = Json::UInt64(value); }

void WriteDouble(double value, Json::Value& json) { json = value; }

void WriteBool(bool value, Json::Value& json) { json = value; }

void WriteString(const std::string& value, Json::Value& json) { json = value; }

void WriteNonEmptyString(const OptionalNonEmptyString& value, Json::Value& json) {
    json = value.IsSpecified() ? Json::Value(value.Get()) : Json::Value();
}

void WriteOptionalNonEmptyString(const OptionalValue<OptionalNonEmptyString>& value, Json::Value& json) {
    json = value.IsPresent() ? Json::Value(value.Value().Get()) : Json::Value();
}

void WriteBase64String(const std::string& value, Json::Value& json) { json = GetBase64Codec().Encode(value); }

void WriteTime(const UnixTime& value, Json::Value& json) {
    if (value.Seconds() < 0) ThrowJsonValueInvalid("A time before 1970 cannot be written");
    json = Json::UInt64(static_cast<uint64_t>(value.Seconds()));
}

void WriteFractionInt(const Fraction& value, Json::Value& json) {
    const int64_t whole = value.Whole();
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
        ThrowJsonValueInvalid("Value is out of int range");
    }
    json = Json::Int(static_cast<int32_t>(whole));
}

void WriteFractionUInt64(const Fraction& value, Json::Value& json) {
    const int64_t whole = value.Whole();
    if (whole < 0) ThrowJsonValueInvalid("Value is out of uint64 range");
    json = Json::UInt64(static_cast<uint64_t>(whole));
}

void WriteVariant(const Variant& value, Json::Value& json) {
    if (value.GetKind() == Variant::Integer) {
        json = Json::Int64(value.ToInt64());
    } else if (value.GetKind() == Variant::Text) {
        json = value.ToString();
    }
}

std::string WriteNameValueArray(const std::map<std::string, std::string>& values) {
    Json::Value array;
    for (const auto& [name, text] : values) {
        Json::Value element;
        element["Name"] = name;
        element["Value"] = text;
        array.append(element);
    }
    return WriteCompactText(array);
}

std::string WriteCompactText(const Json::Value& json) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["commentStyle"] = "None";
    return Json::writeString(builder, json) + "\n";
}

}  // namespace JsonSerialization
