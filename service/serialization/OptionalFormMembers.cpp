/*
 * Reads and writes optional times as signed 64-bit second counts, going through the shared
 * optional-member reader and the signed integer reader and writer.
 */
#include "service/serialization/OptionalFormMembers.h"

namespace JsonSerialization {

void ReadOptionalSignedTimeMember(const Json::Value& json, const std::string& key, OptionalValue<UnixTime>& value) {
    ReadOptionalMemberWith(json, key, value, [](const Json::Value& member, UnixTime& time) {
        int64_t seconds = 0;
        ReadInt64(member, seconds);
        time = UnixTime::FromSeconds(seconds);
    });
}

void WriteOptionalSignedTimeMember(const OptionalValue<UnixTime>& value, const std::string& key, Json::Value& json) {
    // An absent value adds no key at all.
    if (value.IsPresent()) WriteInt64(value.Value().Seconds(), json[key]);
}

}  // namespace JsonSerialization
