#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"

// Member kinds that several forms share and the general helpers do not
// cover as one call: optional enumerations, optional flag sets and times
// that travel as signed second counts.
namespace JsonSerialization {

template <typename E>
void ReadOptionalEnumMember(const Json::Value& json, const std::string& key, const EnumNameMap& names,
                            OptionalValue<E>& value) {
    ReadOptionalMemberWith(json, key, value,
                           [&](const Json::Value& member, E& target) { ReadEnumValue(member, names, target); });
}

template <typename E>
void WriteOptionalEnumMember(const OptionalValue<E>& value, const std::string& key, const EnumNameMap& names,
                             Json::Value& json) {
    if (value.IsPresent()) WriteEnumMember(value.Value(), key, names, json);
}

template <typename E, std::size_t N>
void ReadOptionalFlagsMember(const Json::Value& json, const std::string& key, const EnumNameMap& names,
                             OptionalValue<EnumBitSet<E, N>>& flags) {
    ReadOptionalMemberWith(json, key, flags,
                           [&](const Json::Value& member, EnumBitSet<E, N>& set) { ReadFlagSet(member, names, set); });
}

template <typename E, std::size_t N>
void WriteFlagsMember(const EnumBitSet<E, N>& flags, const std::string& key, const EnumNameMap& names,
                      Json::Value& json) {
    Json::Value& member = json[key];
    member = Json::Value();
    WriteFlagSet(flags, names, member);
}

// A time held as a signed 64-bit second count (negative counts read).
void ReadOptionalSignedTimeMember(const Json::Value& json, const std::string& key, OptionalValue<UnixTime>& value);
void WriteOptionalSignedTimeMember(const OptionalValue<UnixTime>& value, const std::string& key, Json::Value& json);

}  // namespace JsonSerialization
