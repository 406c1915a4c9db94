#pragma once

#include <json/value.h>

#include <cstdint>

#include "core/logging/OptionalValue.h"
#include "db/ResultSet.h"
#include "db/Statement.h"
#include "model/PartnerInfo.h"
#include "model/ProductFeatures.h"

// The stored JSON forms of a partner's composite members. Each form writes a
// member only when it is set, so an all-unset value is a JSON null and is
// stored as NULL; reading a NULL column or a JSON null gives the all-unset
// value, and keys that are absent or null leave their member unset.
// A value of the wrong JSON type, or an array of the wrong shape, throws
// SpecificException<105>; a column text that is no JSON throws
// db::CorruptDatabaseException.

// {"Country", "State", "District", "City", "ZipCode", "Address",
// "PhoneNumber", "FaxNumber", "WebAddress", "LegalCompanyName",
// "ChamberOfCommerceNumber", "VatNumber", "BankAccountNumber": texts;
// "BillingContactPersonId": integer}
Json::Value CompanyToJson(const PartnerCompanyInfo& company);
void CompanyFromJson(const Json::Value& json, PartnerCompanyInfo& company);
void BindCompanyJson(int32_t number, const PartnerCompanyInfo& company, db::Statement& statement);
void ReadCompanyJson(int32_t column, PartnerCompanyInfo& company, const db::ResultSet& results);

// {"GreatPlainsId", "ChannelPartnerId": integers; "AdvCode", "LocCode",
// "SearchTerm": texts; "PartnerProperties": [[name, value], ...] in name order}
Json::Value ExternalPropertiesToJson(const ExternalPartnerPropertiesInfo& properties);
void ExternalPropertiesFromJson(const Json::Value& json, ExternalPartnerPropertiesInfo& properties);
void BindExternalPropertiesJson(int32_t number, const ExternalPartnerPropertiesInfo& properties,
                                db::Statement& statement);
void ReadExternalPropertiesJson(int32_t column, ExternalPartnerPropertiesInfo& properties,
                                const db::ResultSet& results);

// [[feature name, value], ...] in ascending feature order. Appends to the
// JSON value, so an empty map leaves a null value null.
void FeatureMapToJson(const FeatureMap& features, Json::Value& json);
// Null reads as no entries. The first entry of a feature wins; the map is
// not cleared first. A name that is no feature reaches the assertion hook
// and is read as the undefined feature.
void FeatureMapFromJson(const Json::Value& json, FeatureMap& features);
// Unset or empty: NULL.
void BindFeaturesRestrictionsJson(int32_t number, const OptionalValue<FeatureMap>& features,
                                  db::Statement& statement);
// NULL: unset and empty; otherwise set and filled.
void ReadFeaturesRestrictionsJson(int32_t column, OptionalValue<FeatureMap>& features,
                                  const db::ResultSet& results);
