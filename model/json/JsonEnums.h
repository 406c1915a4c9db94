#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/logging/AssertionHook.h"
#include "core/logging/OptionalValue.h"
#include "model/EnumBitSet.h"
#include "model/json/EnumNameMap.h"
#include "model/json/JsonMembers.h"
#include "model/json/JsonValues.h"

// Enumerations travel as the names of their values, flag sets as arrays of
// names in ascending bit order.
namespace JsonSerialization {

// The value's text looked up in the table; a name it lacks (null reads as
// the empty name) asserts and gives the table's undefined value.
int32_t ReadEnum(const Json::Value& json, const EnumNameMap& names);
void WriteEnum(int32_t value, const EnumNameMap& names, Json::Value& json);

template <typename E>
void ReadEnumValue(const Json::Value& json, const EnumNameMap& names, E& value) {
    value = static_cast<E>(ReadEnum(json, names));
}

template <typename E>
void ReadEnumMember(const Json::Value& json, const std::string& key, const EnumNameMap& names, E& value) {
    ReadMemberWith(json, key, [&](const Json::Value& member) { ReadEnumValue(member, names, value); });
}

// A null member leaves the value as it was.
template <typename E>
void ReadEnumMemberIfNotNull(const Json::Value& json, const std::string& key, const EnumNameMap& names, E& value) {
    ReadMemberWith(json, key, [&](const Json::Value& member) {
        if (!member.isNull()) ReadEnumValue(member, names, value);
    });
}

template <typename E>
void WriteEnumMember(E value, const std::string& key, const EnumNameMap& names, Json::Value& json) {
    WriteEnum(static_cast<int32_t>(value), names, json[key]);
}

// The set holds exactly the named bits afterwards (stale bits of a reused
// record do not survive). The undefined value's name is skipped with an
// assertion; a name at or past the set's width ("Count") throws
// std::out_of_range, and the set is then unchanged.
template <typename E, std::size_t N>
void ReadFlagSet(const Json::Value& json, const EnumNameMap& names, EnumBitSet<E, N>& flags) {
    RequireArray(json);
    EnumBitSet<E, N> read;
    for (const Json::Value& element : json) {
        const int32_t value = ReadEnum(element, names);
        if (value == names.Undefined()) {
            QUINDLE_ASSERT_TEXT("!\"Can't set Undefined(-1) to bitset\"");
            continue;
        }
        read.Set(static_cast<E>(value));
    }
    flags = read;
}

// Appends the names of the set bits; an empty set leaves the value as it
// was (a fresh member stays null).
template <typename E, std::size_t N>
void WriteFlagSet(const EnumBitSet<E, N>& flags, const EnumNameMap& names, Json::Value& json) {
    for (std::size_t bit = 0; bit < N; ++bit) {
        if (static_cast<int32_t>(bit) == names.Undefined()) continue;
        if (flags.Test(static_cast<E>(bit))) json.append(names.ToString(static_cast<int32_t>(bit)));
    }
}

template <typename E, std::size_t N>
void ReadFlagsMember(const Json::Value& json, const std::string& key, const EnumNameMap& names,
                     EnumBitSet<E, N>& flags) {
    ReadMemberWith(json, key, [&](const Json::Value& member) { ReadFlagSet(member, names, flags); });
}

// A present set writes its member (null when empty); an absent one nothing.
template <typename E, std::size_t N>
void WriteOptionalFlagsMember(const OptionalValue<EnumBitSet<E, N>>& flags, const std::string& key,
                              const EnumNameMap& names, Json::Value& json) {
    if (flags.IsPresent()) WriteFlagSet(flags.Value(), names, json[key]);
}

}  // namespace JsonSerialization
