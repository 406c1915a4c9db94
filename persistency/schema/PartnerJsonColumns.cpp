#include "persistency/schema/PartnerJsonColumns.h"

#include <string>

#include "app/base/Exception.h"
#include "db/Binders.h"
#include "persistency/schema/JsonMembers.h"

namespace {

[[noreturn]] void ThrowShapeError(const std::string& text) { throw SpecificException<105>("JsonRpc: " + text); }

void RequireArraySize(const Json::Value& json, Json::ArrayIndex size) {
    JsonSerialization::RequireArray(json);
    if (json.size() != size) {
        ThrowShapeError("Wrong array size");
    }
}

// Null, strings and booleans, as the service's JSON readers take texts.
std::string ReadText(const Json::Value& json, const char* what) {
    if (json.isNull()) return std::string();
    if (json.isString()) return json.asString();
    if (json.isBool()) return json.asBool() ? "true" : "false";
    ThrowShapeError(std::string("Value of \"") + what + "\" is not a text.");
}

int32_t ReadInt(const Json::Value& json, const char* what) {
    if (json.isString() || json.isArray() || json.isObject() || !json.isConvertibleTo(Json::intValue)) {
        ThrowShapeError(std::string("Value of \"") + what + "\" is not a 32-bit integer.");
    }
    return json.asInt();
}

void WriteText(Json::Value& json, const char* key, const OptionalValue<std::string>& value) {
    if (value.IsPresent()) {
        json[key] = value.Value();
    }
}

void WriteInt(Json::Value& json, const char* key, const OptionalValue<int32_t>& value) {
    if (value.IsPresent()) {
        json[key] = value.Value();
    }
}

const Json::Value* Member(const Json::Value& json, const char* key) {
    const Json::Value* member = json.find(key, key + std::char_traits<char>::length(key));
    return member == nullptr || member->isNull() ? nullptr : member;
}

void ReadText(const Json::Value& json, const char* key, OptionalValue<std::string>& value) {
    if (const Json::Value* member = Member(json, key)) {
        value = ReadText(*member, key);
    }
}

void ReadInt(const Json::Value& json, const char* key, OptionalValue<int32_t>& value) {
    if (const Json::Value* member = Member(json, key)) {
        value = ReadInt(*member, key);
    }
}

void RequirePartnerObject(const Json::Value& json, const char* form) {
    if (!json.isObject()) {
        ThrowShapeError(std::string("The ") + form + " value is not an object.");
    }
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
    company = PartnerCompanyInfo();
    if (json.isNull()) {
        return;
    }
    RequirePartnerObject(json, "company");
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
    RequirePartnerObject(json, "external properties");
    ReadInt(json, "GreatPlainsId", properties.GreatPlainsId);
    ReadText(json, "AdvCode", properties.AdvCode);
    ReadText(json, "LocCode", properties.LocCode);
    ReadInt(json, "ChannelPartnerId", properties.ChannelPartnerId);
    ReadText(json, "SearchTerm", properties.SearchTerm);
    if (const Json::Value* pairs = Member(json, "PartnerProperties")) {
        JsonSerialization::RequireArray(*pairs);
        PropertyMap map;
        for (const Json::Value& pair : *pairs) {
            RequireArraySize(pair, 2);
            map.emplace(ReadText(pair[0], "PartnerProperties"), ReadText(pair[1], "PartnerProperties"));
        }
        properties.Properties = std::move(map);
    }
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
        Json::Value pair;
        pair.append(ProductFeatureToString(feature));
        pair.append(value);
        json.append(std::move(pair));
    }
}

void FeatureMapFromJson(const Json::Value& json, FeatureMap& features) {
    JsonSerialization::RequireArray(json);
    for (const Json::Value& pair : json) {
        RequireArraySize(pair, 2);
        const ProductFeature::Enum feature = ProductFeatureFromString(ReadText(pair[0], "feature name"));
        std::string value = ReadText(pair[1], "feature value");
        features.emplace(feature, std::move(value));
    }
}

void BindFeaturesRestrictionsJson(int32_t number, const OptionalValue<FeatureMap>& features,
                                  db::Statement& statement) {
    Json::Value json;
    if (features.IsPresent()) {
        FeatureMapToJson(features.Value(), json);
    }
    db::BindJson(number, json, statement);
}

void ReadFeaturesRestrictionsJson(int32_t column, OptionalValue<FeatureMap>& features,
                                  const db::ResultSet& results) {
    features.Reset();
    const Json::Value json = ReadJsonColumn(column, results);
    if (json.isNull()) {
        return;
    }
    FeatureMap map;
    FeatureMapFromJson(json, map);
    features = std::move(map);
}
