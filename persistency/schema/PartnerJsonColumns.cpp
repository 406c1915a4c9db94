/*
 * Converts a partner's company data, external properties and features restrictions to and from
 * JSON, and binds or reads them as JSON columns. Writing goes from the struct to JSON to BindJson.
 * Reading goes from the column through ReadJsonColumn to a FromJson function, which first resets
 * the target, so keys that are absent or null stay unset. Elements of [name, text] pairs are read
 * through ReadPairText, so a bad element fails with the same exception type as a bad keyed member.
 */
#include "persistency/schema/PartnerJsonColumns.h"

#include <stdexcept>
#include <string>

#include "base/Exception.h"
#include "db/Binders.h"
#include "model/json/JsonMembers.h"
#include "persistency/schema/ProductFeatureNames.h"

namespace {

// A text of a [name, text] pair, which has no key of its own to name.
std::string ReadPairText(const Json::Value& json) {
    std::string text;
    // Only runtime_error is rewrapped, and the message gains a "JsonRpc: " prefix; other exception
    // types pass through as they are.
    try {
        JsonSerialization::ReadString(json, text);
    } catch (const std::runtime_error& failure) {
        throw SpecificException<105>(std::string("JsonRpc: ") + failure.what());
    }
    return text;
}

void WriteText(Json::Value& json, const char* key, const OptionalValue<std::string>& value) {
    JsonSerialization::WriteOptionalMember(value, key, json);
}

void WriteInt(Json::Value& json, const char* key, const OptionalValue<int32_t>& value) {
    JsonSerialization::WriteOptionalMember(value, key, json);
}

// A null member, like an absent one, leaves the value unset.
template <typename T>
void ReadUnlessNull(const Json::Value& json, const char* key, OptionalValue<T>& value) {
    JsonSerialization::ReadMemberWith(json, key, [&](const Json::Value& member) {
        // This returns before ReadValue, so the value keeps what it held; every caller resets its
        // struct first, so that is the unset state.
        if (member.isNull()) return;
        // The value is read into a local first, so a ReadValue that throws leaves the optional
        // untouched.
        T read{};
        JsonSerialization::ReadValue(member, read);
        value = read;
    });
}

void ReadText(const Json::Value& json, const char* key, OptionalValue<std::string>& value) {
    ReadUnlessNull(json, key, value);
}

void ReadInt(const Json::Value& json, const char* key, OptionalValue<int32_t>& value) {
    ReadUnlessNull(json, key, value);
}

// Reads a JSON column; NULL and JSON null give a null value.
Json::Value ReadJsonColumn(int32_t column, const db::ResultSet& results) {
    Json::Value json;
    db::ReadJson(column, json, results);
    return json;
}

}  // namespace

Json::Value CompanyToJson(const PartnerCompanyInfo& company) {
    Json::Value json;
    const PostAddressInfo& address = company.PostAddress;
    WriteText(json, "Country", address.Country);
    WriteText(json, "State", address.State);
    WriteText(json, "District", address.District);
    WriteText(json, "City", address.City);
    WriteText(json, "ZipCode", address.ZipCode);
    WriteText(json, "Address", address.Address);
    WriteText(json, "PhoneNumber", company.PhoneNumber);
    WriteText(json, "FaxNumber", company.FaxNumber);
    WriteText(json, "WebAddress", company.WebsiteAddress);
    WriteText(json, "LegalCompanyName", company.LegalCompanyName);
    WriteText(json, "ChamberOfCommerceNumber", company.ChamberOfCommerceNumber);
    WriteText(json, "VatNumber", company.VatNumber);
    WriteText(json, "BankAccountNumber", company.BankAccountNumber);
    WriteInt(json, "BillingContactPersonId", company.BillingContactPersonId);
    return json;
}

void CompanyFromJson(const Json::Value& json, PartnerCompanyInfo& company) {
    // The reset comes first, so a member whose key is absent ends unset instead of keeping an
    // earlier value, and a null column gives the empty company.
    company = PartnerCompanyInfo();
    if (json.isNull()) {
        return;
    }
    PostAddressInfo& address = company.PostAddress;
    ReadText(json, "Country", address.Country);
    ReadText(json, "State", address.State);
    ReadText(json, "District", address.District);
    ReadText(json, "City", address.City);
    ReadText(json, "ZipCode", address.ZipCode);
    ReadText(json, "Address", address.Address);
    ReadText(json, "PhoneNumber", company.PhoneNumber);
    ReadText(json, "FaxNumber", company.FaxNumber);
    ReadText(json, "WebAddress", company.WebsiteAddress);
    ReadText(json, "LegalCompanyName", company.LegalCompanyName);
    ReadText(json, "ChamberOfCommerceNumber", company.ChamberOfCommerceNumber);
    ReadText(json, "VatNumber", company.VatNumber);
    ReadText(json, "BankAccountNumber", company.BankAccountNumber);
    ReadInt(json, "BillingContactPersonId", company.BillingContactPersonId);
}

void BindCompanyJson(int32_t number, const PartnerCompanyInfo& company, db::Statement& statement) {
    db::BindJson(number, CompanyToJson(company), statement);
}

void ReadCompanyJson(int32_t column, PartnerCompanyInfo& company, const db::ResultSet& results) {
    CompanyFromJson(ReadJsonColumn(column, results), company);
}

Json::Value ExternalPropertiesToJson(const ExternalPartnerPropertiesInfo& properties) {
    Json::Value json;
    WriteInt(json, "GreatPlainsId", properties.GreatPlainsId);
    WriteText(json, "AdvCode", properties.AdvCode);
    WriteText(json, "LocCode", properties.LocCode);
    WriteInt(json, "ChannelPartnerId", properties.ChannelPartnerId);
    WriteText(json, "SearchTerm", properties.SearchTerm);
    // An unset map writes no key, but a set, empty map writes [] and reads back as set and empty,
    // so that distinction survives a round trip.
    if (properties.Properties.IsPresent()) {
        Json::Value pairs(Json::arrayValue);
        for (const auto& [name, value] : properties.Properties.Value()) {
            Json::Value pair(Json::arrayValue);
            pair.append(name);
            pair.append(value);
            pairs.append(std::move(pair));
        }
        json["PartnerProperties"] = std::move(pairs);
    }
    return json;
}

void ExternalPropertiesFromJson(const Json::Value& json, ExternalPartnerPropertiesInfo& properties) {
    properties = ExternalPartnerPropertiesInfo();
    if (json.isNull()) {
        return;
    }
    ReadInt(json, "GreatPlainsId", properties.GreatPlainsId);
    ReadText(json, "AdvCode", properties.AdvCode);
    ReadText(json, "LocCode", properties.LocCode);
    ReadInt(json, "ChannelPartnerId", properties.ChannelPartnerId);
    ReadText(json, "SearchTerm", properties.SearchTerm);
    JsonSerialization::ReadMemberWith(json, "PartnerProperties", [&](const Json::Value& pairs) {
        // A null member, like an absent one, leaves Properties unset.
        if (pairs.isNull()) return;
        JsonSerialization::RequireArray(pairs);
        PropertyMap map;
        // Each element must be a two-element array whose elements are texts; anything else throws
        // through RequireArraySize or ReadPairText.
        for (const Json::Value& pair : pairs) {
            JsonSerialization::RequireArraySize(pair, 2);
            map.emplace(ReadPairText(pair[0]), ReadPairText(pair[1]));
        }
        // The map is assigned only after every pair has been read, so a failure midway leaves
        // Properties unset from the reset above.
        properties.Properties = std::move(map);
    });
}

void BindExternalPropertiesJson(int32_t number, const ExternalPartnerPropertiesInfo& properties,
                                db::Statement& statement) {
    db::BindJson(number, ExternalPropertiesToJson(properties), statement);
}

void ReadExternalPropertiesJson(int32_t column, ExternalPartnerPropertiesInfo& properties,
                                const db::ResultSet& results) {
    ExternalPropertiesFromJson(ReadJsonColumn(column, results), properties);
}

void FeatureMapToJson(const FeatureMap& features, Json::Value& json) {
    for (const auto& [feature, value] : features) {
        // The pair starts null and jsoncpp's append turns it into an array, the same way appending
        // to json turns that into an array.
        Json::Value pair;
        pair.append(ProductFeatureNames().ToString(feature));
        pair.append(value);
        json.append(std::move(pair));
    }
}

void FeatureMapFromJson(const Json::Value& json, FeatureMap& features) {
    JsonSerialization::RequireArray(json);
    for (const Json::Value& pair : json) {
        JsonSerialization::RequireArraySize(pair, 2);
        const auto feature = static_cast<ProductFeature::Enum>(ProductFeatureNames().FromString(ReadPairText(pair[0])));
        std::string value = ReadPairText(pair[1]);
        features.emplace(feature, std::move(value));
    }
}

void BindFeaturesRestrictionsJson(int32_t number, const OptionalValue<FeatureMap>& features,
                                  db::Statement& statement) {
    Json::Value json;
    // An unset map and a set, empty map both leave json null and store NULL, so both read back as
    // unset; unlike PartnerProperties, set-and-empty does not survive here.
    if (features.IsPresent()) {
        FeatureMapToJson(features.Value(), json);
    }
    db::BindJson(number, json, statement);
}

void ReadFeaturesRestrictionsJson(int32_t column, OptionalValue<FeatureMap>& features,
                                  const db::ResultSet& results) {
    // The reset makes a NULL column leave the value unset instead of keeping an earlier row's map.
    features.Reset();
    const Json::Value json = ReadJsonColumn(column, results);
    if (json.isNull()) {
        return;
    }
    // The map is filled in a local and assigned only after FeatureMapFromJson returns, so a throw
    // leaves features unset.
    FeatureMap map;
    FeatureMapFromJson(json, map);
    features = std::move(map);
}
