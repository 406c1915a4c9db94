/*
 * Turns one CodeBase partner row into an SQL partner version, and prints the record types used in
 * that move. ConvertPartnerRecord checks the row's fields in a fixed order and throws on the first
 * bad one, with the record id appended. It then reads optional texts from the JSON memo and builds
 * the company and external-property parts only when a member is set. Last, it sets the validity
 * period from the row's place among its partner's rows. The context supplies the options (removed
 * records, location overrides) and the migrated property definitions used to rename property keys.
 * The stream operators print these types for error reports and mask the secret-like fields.
 */
#include "commands/database/migration/PartnerRecordConversion.h"

#include <json/value.h>

#include <algorithm>
#include <string>

#include "base/Exception.h"
#include "model/PartnerEnumerations.h"
#include "model/ProductFeatures.h"
#include "persistency/codebase/JsonText.h"
#include "persistency/schema/PropertyMapJson.h"

namespace {

// The largest signed 32-bit value, used as ActiveUntil for a version with no successor.
constexpr int64_t kPartnerStillActive = 2147483647;
// Byte limits checked before storing the name, the token-like texts and the memo texts.
constexpr size_t kPartnerMaxNameBytes = 100;
constexpr size_t kPartnerMaxTokenBytes = 36;
constexpr size_t kPartnerMaxMemoTextBytes = 255;

class PartnerRowFailure {
public:
    // The suffix is built once per row; for record 42, "Empty partner Name" becomes "Empty partner
    // Name (record Id: 42)".
    explicit PartnerRowFailure(int32_t recordId) : m_suffix(" (record Id: " + std::to_string(recordId) + ")") {}

    // Always throws code 101, so callers can rely on control not returning.
    [[noreturn]] void Throw(const std::string& text) const { throw SpecificException<101>(text + m_suffix); }

private:
    std::string m_suffix;
};

// A member of the memo as a text; an absent member (or an empty memo) is
// the empty text. A member of another kind cannot be stored in a text
// column, so it fails the row rather than being dropped silently.
std::string PartnerMemoText(const Json::Value& memo, const char* key, const PartnerRowFailure& failure) {
    // A null memo means the row had no memo text; every member then reads as empty.
    if (memo.isNull() || !memo.isMember(key)) return "";
    const Json::Value& member = memo[key];
    // An explicit null member counts as absent.
    if (member.isNull()) return "";
    if (!member.isString()) failure.Throw(std::string("Memo member \"") + key + "\" is not a text");
    return member.asString();
}

void SetPartnerTextIfNotEmpty(OptionalValue<std::string>& target, const std::string& text) {
    // An empty text leaves the optional unset instead of storing an empty value.
    if (!text.empty()) target = text;
}

// Only the low four bits survive; for example 13 (1101) keeps 13, then its 0x4 bit moves to 0x2,
// giving 11 (1011).
uint32_t ChildServiceTypesFrom(int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value) & 0xFu;
    // The old third service type merged into the second.
    if ((bits & 0x4u) != 0) bits = (bits & ~0x4u) | 0x2u;
    return bits;
}

PartnerCompanyInfo PartnerCompanyFrom(const PartnerRecordCodeBase& row, const Json::Value& memo,
                               const PartnerRowFailure& failure) {
    PartnerCompanyInfo company;
    // An id of 0 or less leaves the optional unset, as for the other ids here.
    if (row.BillingContactPersonId > 0) company.BillingContactPersonId = row.BillingContactPersonId;
    SetPartnerTextIfNotEmpty(company.PostAddress.Country, row.Country);
    SetPartnerTextIfNotEmpty(company.PostAddress.State, PartnerMemoText(memo, "state", failure));
    SetPartnerTextIfNotEmpty(company.PostAddress.District, PartnerMemoText(memo, "distr", failure));
    SetPartnerTextIfNotEmpty(company.PostAddress.City, PartnerMemoText(memo, "city", failure));
    SetPartnerTextIfNotEmpty(company.PostAddress.ZipCode, PartnerMemoText(memo, "zip", failure));
    SetPartnerTextIfNotEmpty(company.PostAddress.Address, PartnerMemoText(memo, "addr", failure));
    SetPartnerTextIfNotEmpty(company.PhoneNumber, PartnerMemoText(memo, "phone", failure));
    SetPartnerTextIfNotEmpty(company.FaxNumber, PartnerMemoText(memo, "fax", failure));
    SetPartnerTextIfNotEmpty(company.WebsiteAddress, PartnerMemoText(memo, "web", failure));
    SetPartnerTextIfNotEmpty(company.LegalCompanyName, PartnerMemoText(memo, "legCN", failure));
    SetPartnerTextIfNotEmpty(company.ChamberOfCommerceNumber, PartnerMemoText(memo, "cocN", failure));
    SetPartnerTextIfNotEmpty(company.VatNumber, PartnerMemoText(memo, "vat", failure));
    SetPartnerTextIfNotEmpty(company.BankAccountNumber, PartnerMemoText(memo, "bankAcc", failure));
    return company;
}

// Keys of the stored map are the definitions' keys; the SQL side names a
// property by its name.
void RenamePartnerPropertyKeys(const std::vector<PartnerPropertyInfo>& definitions, PropertyMap& map) {
    for (const PartnerPropertyInfo& definition : definitions) {
        if (!definition.Key.IsPresent() || !definition.Name.IsPresent()) continue;
        const auto found = map.find(definition.Key.Value());
        if (found == map.end()) continue;
        // The value is taken out before erase, which invalidates the iterator.
        std::string value = std::move(found->second);
        map.erase(found);
        // An existing entry under the name is overwritten.
        map[definition.Name.Value()] = std::move(value);
    }
}

ExternalPartnerPropertiesInfo PartnerExternalPropertiesFrom(const PartnerConversionContext& context,
                                                     const PartnerRecordCodeBase& row, const Json::Value& memo,
                                                     const PartnerRowFailure& failure) {
    ExternalPartnerPropertiesInfo external;
    if (row.GreatPlainsId > 0) external.GreatPlainsId = row.GreatPlainsId;
    if (row.ChannelPartnerId > 0) external.ChannelPartnerId = row.ChannelPartnerId;
    SetPartnerTextIfNotEmpty(external.AdvCode, row.AdvCode);
    SetPartnerTextIfNotEmpty(external.LocCode, row.LocCode);
    SetPartnerTextIfNotEmpty(external.SearchTerm, PartnerMemoText(memo, "srchTerm", failure));
    PropertyMap properties;
    // A memo without "partnerProperties" gives no properties to rename, and Properties then stays
    // unset.
    PropertyMapFromJson(memo.isNull() ? Json::Value() : memo.get("partnerProperties", Json::Value()), properties);
    if (!properties.empty()) {
        // Uses the definitions gathered by the property pass, including those whose insert failed.
        RenamePartnerPropertyKeys(context.migratedProperties, properties);
        external.Properties = properties;
    }
    return external;
}

// Compares against a default-built value, so a part counts as set when any member differs from its
// default.
bool AnyPartnerMemberSet(const ExternalPartnerPropertiesInfo& external) { return !(external == ExternalPartnerPropertiesInfo{}); }
bool AnyPartnerMemberSet(const PartnerCompanyInfo& company) { return !(company == PartnerCompanyInfo{}); }

void SetPartnerVersionValidity(const PartnerConversionContext& context, const PartnerRecordCodeBase& row,
                 const std::vector<PartnerRecordCodeBase>& group, const PartnerRowFailure& failure,
                 PartnerVersionRecordSql& version) {
    // The row is found in its group by Id, and the version after it is the next element.
    const auto self = std::find_if(group.begin(), group.end(),
                                   [&row](const PartnerRecordCodeBase& other) { return other.Id == row.Id; });
    // final is also true when the row is missing from its group, so case 0 throws before
    // std::next(self) is used.
    const bool final = self == group.end() || std::next(self) == group.end();
    // A record listed in recordsToMigrateAsRemoved is treated as removed, whatever its stored
    // state.
    const int32_t actual = context.recordsToMigrateAsRemoved.count(row.Id) != 0 ? 2 : row.Actual;
    switch (actual) {
        case 0:
            if (final) failure.Throw("'Past' state (0) must not be the final state!");
            // Example: rows 10 (Timestamp 100, Actual 0) and 11 (Timestamp 250, Actual 1) of one
            // partner; row 10 is active from 100 until 250, and row 11 from 250 with no end.
            version.ActiveUntil = std::next(self)->Timestamp;
            version.RemovalTime = 0;
            return;
        case 1:
            if (!final) failure.Throw("'Actual' state (1) must be the final state!");
            version.ActiveUntil = kPartnerStillActive;
            version.RemovalTime = 0;
            return;
        case 2:
            if (!final) failure.Throw("'Removed' state (2) must be the final state!");
            version.ActiveUntil = kPartnerStillActive;
            // RemovalTime 0 marks the other states as not removed, so a removed row's time is
            // raised to at least 1; a Timestamp of 0 becomes 1.
            version.RemovalTime = row.Timestamp < 1 ? 1 : row.Timestamp;
            return;
        default:
            failure.Throw("Invalid Actuality: " + std::to_string(actual));
    }
}

}  // namespace

PartnerVersionRecordSql ConvertPartnerRecord(const PartnerConversionContext& context, const PartnerRecordCodeBase& row,
                                             const std::vector<PartnerRecordCodeBase>& group) {
    const PartnerRowFailure failure(row.Id);
    PartnerVersionRecordSql version;
    // This message carries the record id itself, so it bypasses the failure suffix.
    if (row.Id < 1) {
        throw SpecificException<101>("Invalid record Id: " + std::to_string(row.Id) +
                                     " (PartnerId: " + std::to_string(row.PartnerId) + ")");
    }
    version.Id = row.Id;
    version.CreationTime = row.CreationTime.Seconds();
    if (row.ModUserId > 0) version.ModifierUserId = row.ModUserId;
    if (row.PartnerId < 1) failure.Throw("Invalid partner Id: " + std::to_string(row.PartnerId));
    version.PartnerId = row.PartnerId;
    if (row.ParentId > 0) version.ParentId = row.ParentId;
    if (row.Name.empty()) failure.Throw("Empty partner Name");
    if (row.Name.size() > kPartnerMaxNameBytes) failure.Throw("Too long Name. Size: " + std::to_string(row.Name.size()));
    version.Name = row.Name;
    // Level, service type and state must each lie in their ranges (1–7, 1–3 and 1–7); a value
    // outside throws.
    if (row.Level < 1 || row.Level > 7) failure.Throw("Invalid PartnerLevel: " + std::to_string(row.Level));
    version.Level = row.Level;
    if (row.ChildServiceTypes < 0) {
        failure.Throw("Invalid ChildServiceTypes: " + std::to_string(row.ChildServiceTypes));
    }
    version.ChildServiceTypes = ChildServiceTypesFrom(row.ChildServiceTypes);
    if (row.ServiceType < 1 || row.ServiceType > 3) {
        failure.Throw("Invalid ServiceTypes: " + std::to_string(row.ServiceType));
    }
    // Service type 2 is stored as 1; 1 and 3 pass unchanged.
    version.ServiceTypes = row.ServiceType == 2 ? 1 : row.ServiceType;
    if (row.State < 1 || row.State > 7) failure.Throw("Invalid State: " + std::to_string(row.State));
    version.State = row.State;
    const auto location = context.locationOverrides.find(row.Id);
    // An override from ChangeLocationIdForRecords replaces the row's location, and the result must
    // still be at least 1.
    version.LocationId = location != context.locationOverrides.end() ? location->second : row.LocationId;
    if (version.LocationId < 1) failure.Throw("Invalid LocationId: " + std::to_string(version.LocationId));
    // A negative value leaves the flags unset; otherwise only the low five bits are kept, so 0x3F
    // becomes 0x1F.
    if (row.Flags >= 0) version.Flags = static_cast<uint32_t>(row.Flags) & 0x1Fu;
    if (row.PrivateFlags >= 0) version.PrivateFlags = static_cast<uint32_t>(row.PrivateFlags) & 0x1Fu;
    version.TrialRegistrationTime = row.TrialRegistrationTime;
    // A negative expiration time is stored as 0.
    version.TrialExpirationTime = row.TrialExpirationTime < 0 ? 0 : row.TrialExpirationTime;
    if (row.RegionId > 0) version.RegionId = row.RegionId;
    if (row.ResponsibleUserId > 0) version.ResponsibleUserId = row.ResponsibleUserId;
    // A mailing option outside 1–3 leaves the field unset instead of failing the row.
    if (row.MailingOption >= 1 && row.MailingOption <= 3) version.MailingOption = row.MailingOption;
    if (row.Uid.size() > kPartnerMaxTokenBytes) failure.Throw("Too long Token. Size: " + std::to_string(row.Uid.size()));
    // The token is set even when empty; only its length is checked.
    version.Token = row.Uid;

    Json::Value memo;
    // With no memo text, memo stays null and each later member read returns the empty text.
    if (!row.Memo.empty()) {
        if (!ParseJsonText(row.Memo, memo)) failure.Throw("Invalid Memo: " + row.Memo);
        // Every member is read by key; a memo of another kind has none.
        if (!memo.isObject() && !memo.isNull()) failure.Throw("Invalid Memo: " + row.Memo);
    }
    const std::string externalCode = PartnerMemoText(memo, "extCode", failure);
    if (externalCode.size() > kPartnerMaxMemoTextBytes) {
        failure.Throw("Too long extCode size: " + std::to_string(externalCode.size()));
    }
    SetPartnerTextIfNotEmpty(version.ExternalCode, externalCode);
    const std::string mailFrom = PartnerMemoText(memo, "mail", failure);
    if (mailFrom.size() > kPartnerMaxMemoTextBytes) failure.Throw("Too long MailFrom. Size: " + std::to_string(mailFrom.size()));
    SetPartnerTextIfNotEmpty(version.MailFrom, mailFrom);
    const std::string origin = PartnerMemoText(memo, "registrationOrigin", failure);
    // An empty origin is stored as 0; any other text goes through PartnerOriginFromString.
    version.Origin = origin.empty() ? 0 : static_cast<int32_t>(PartnerOriginFromString(origin));
    const std::string takeover = PartnerMemoText(memo, "takeoverGuid", failure);
    if (takeover.size() > kPartnerMaxTokenBytes) {
        failure.Throw("Too long TakeoverToken. Size: " + std::to_string(takeover.size()));
    }
    SetPartnerTextIfNotEmpty(version.TakeoverToken, takeover);
    // maxPV is stored without a length check.
    SetPartnerTextIfNotEmpty(version.MaxAllowedUpdateVersion, PartnerMemoText(memo, "maxPV", failure));
    const PartnerCompanyInfo company = PartnerCompanyFrom(row, memo, failure);
    if (AnyPartnerMemberSet(company)) version.Company = company;
    FeatureMap restrictions;
    FeatureMapFromText(PartnerMemoText(memo, "featrest", failure), restrictions);
    // The restrictions are stored only when parsing yields at least one feature.
    if (!restrictions.empty()) version.FeaturesRestrictions = restrictions;
    const ExternalPartnerPropertiesInfo external = PartnerExternalPropertiesFrom(context, row, memo, failure);
    if (AnyPartnerMemberSet(external)) version.ExternalProperties = external;

    // ActiveSince is set first; the validity step then sets ActiveUntil and RemovalTime from the
    // state and the next row.
    version.ActiveSince = row.Timestamp;
    SetPartnerVersionValidity(context, row, group, failure, version);
    return version;
}

// ---- text forms

namespace {

// Throughout these text forms, an absent optional prints as "Undefined".
template <typename T>
void PrintPartnerOptional(std::ostream& stream, const OptionalValue<T>& value) {
    if (value.IsPresent()) {
        stream << value.Value();
    } else {
        stream << "Undefined";
    }
}

// Prints the lowest width bits, most significant first; for example, 5 with width 5 prints
// "00101".
void PrintPartnerBits(std::ostream& stream, uint32_t bits, int width) {
    for (int bit = width - 1; bit >= 0; --bit) stream << (((bits >> bit) & 1u) != 0 ? '1' : '0');
}

void PrintPartnerOptionalBits(std::ostream& stream, const OptionalValue<uint32_t>& bits, int width) {
    if (bits.IsPresent()) {
        PrintPartnerBits(stream, bits.Value(), width);
    } else {
        stream << "Undefined";
    }
}

// Prints one asterisk per character, so only the length shows.
void PrintPartnerMasked(std::ostream& stream, const OptionalValue<std::string>& secret) {
    if (secret.IsPresent()) {
        stream << std::string(secret.Value().size(), '*');
    } else {
        stream << "Undefined";
    }
}

// An absent field is left out entirely, and each printed field ends with a space.
void PrintCompanyQuotedField(std::ostream& stream, const char* name, const OptionalValue<std::string>& text) {
    if (text.IsPresent()) stream << name << "=\"" << text.Value() << "\" ";
}

void PrintCompanySecretField(std::ostream& stream, const char* name, const OptionalValue<std::string>& text) {
    if (text.IsPresent()) stream << name << "=\"" << std::string(text.Value().size(), '*') << "\" ";
}

}  // namespace

// Prints only the identifying fields, enough to name a row in an error report.
std::ostream& operator<<(std::ostream& stream, const PartnerRecordCodeBase& row) {
    return stream << "PartnerRecordCodeBase(Id: " << row.Id << ", Actual: " << row.Actual
                  << ", Timestamp: " << row.Timestamp << ", PartnerId: " << row.PartnerId
                  << ", ParentId: " << row.ParentId << ", Level: " << row.Level << ", Name: " << row.Name << ")";
}

// The chamber of commerce, VAT and bank account numbers are masked; the other texts print as
// stored.
std::ostream& operator<<(std::ostream& stream, const PartnerCompanyInfo& company) {
    const PostAddressInfo& address = company.PostAddress;
    stream << "{ postAddress={ ";
    PrintCompanyQuotedField(stream, "country", address.Country);
    PrintCompanyQuotedField(stream, "state", address.State);
    PrintCompanyQuotedField(stream, "district", address.District);
    PrintCompanyQuotedField(stream, "city", address.City);
    PrintCompanyQuotedField(stream, "zipCode", address.ZipCode);
    PrintCompanyQuotedField(stream, "address", address.Address);
    stream << "} ";
    PrintCompanyQuotedField(stream, "phoneNumber", company.PhoneNumber);
    PrintCompanyQuotedField(stream, "faxNumber", company.FaxNumber);
    PrintCompanyQuotedField(stream, "websiteAddress", company.WebsiteAddress);
    PrintCompanyQuotedField(stream, "legalCompanyName", company.LegalCompanyName);
    PrintCompanySecretField(stream, "chamberOfCommerceNumber", company.ChamberOfCommerceNumber);
    PrintCompanySecretField(stream, "vatNumber", company.VatNumber);
    PrintCompanySecretField(stream, "bankAccountNumber", company.BankAccountNumber);
    if (company.BillingContactPersonId.IsPresent()) {
        stream << "billingContactPersonId=" << company.BillingContactPersonId.Value() << " ";
    }
    return stream << "}";
}

// Entries print in the map's own iteration order, separated by commas.
std::ostream& operator<<(std::ostream& stream, const OptionalValue<PropertyMap>& map) {
    if (!map.IsPresent()) return stream << "Undefined";
    stream << "PropertyMap(";
    bool first = true;
    for (const auto& [key, value] : map.Value()) {
        stream << (first ? "" : ", ") << key << ": " << value;
        first = false;
    }
    return stream << ")";
}

std::ostream& operator<<(std::ostream& stream, const ExternalPartnerPropertiesInfo& properties) {
    stream << "ExternalPartnerPropertiesInfo(GreatPlainsId: ";
    PrintPartnerOptional(stream, properties.GreatPlainsId);
    stream << ", AdvCode: ";
    PrintPartnerOptional(stream, properties.AdvCode);
    stream << ", LocCode: ";
    PrintPartnerOptional(stream, properties.LocCode);
    stream << ", ChannelPartnerId: ";
    PrintPartnerOptional(stream, properties.ChannelPartnerId);
    stream << ", SearchTerm: ";
    PrintPartnerOptional(stream, properties.SearchTerm);
    return stream << ", Properties: " << properties.Properties << ")";
}

std::ostream& operator<<(std::ostream& stream, const PartnerPropertyInfo& property) {
    stream << "PartnerPropertyInfo(Id: ";
    PrintPartnerOptional(stream, property.Id);
    stream << ", Name: ";
    PrintPartnerOptional(stream, property.Name);
    stream << ", Key: ";
    PrintPartnerOptional(stream, property.Key);
    return stream << ")";
}

// Every field of the version is printed, with the takeover token masked and the flag fields as bit
// strings.
std::ostream& operator<<(std::ostream& stream, const PartnerVersionRecordSql& v) {
    stream << "PartnerVersionRecordSql(Id: " << v.Id << ", CreationTime: " << v.CreationTime
           << ", ActiveSince: " << v.ActiveSince << ", ActiveUntil: " << v.ActiveUntil
           << ", RemovalTime: " << v.RemovalTime << ", ModifierUserId: ";
    PrintPartnerOptional(stream, v.ModifierUserId);
    stream << ", PartnerId: " << v.PartnerId << ", ParentId: ";
    PrintPartnerOptional(stream, v.ParentId);
    stream << ", Name: " << v.Name << ", Level: " << v.Level << ", ChildServiceTypes: ";
    // Child service types print as four bits, matching the mask applied in conversion.
    PrintPartnerBits(stream, v.ChildServiceTypes, 4);
    stream << ", ServiceTypes: " << v.ServiceTypes << ", State: " << v.State << ", LocationId: " << v.LocationId
           << ", ExternalCode: ";
    PrintPartnerOptional(stream, v.ExternalCode);
    stream << ", Flags: ";
    PrintPartnerOptionalBits(stream, v.Flags, 5);
    stream << ", PrivateFlags: ";
    PrintPartnerOptionalBits(stream, v.PrivateFlags, 5);
    stream << ", TrialRegistrationTime: ";
    PrintPartnerOptional(stream, v.TrialRegistrationTime);
    stream << ", TrialExpirationTime: ";
    PrintPartnerOptional(stream, v.TrialExpirationTime);
    stream << ", RegionId: ";
    PrintPartnerOptional(stream, v.RegionId);
    stream << ", ResponsibleUserId: ";
    PrintPartnerOptional(stream, v.ResponsibleUserId);
    stream << ", MailFrom: ";
    PrintPartnerOptional(stream, v.MailFrom);
    stream << ", MailingOption: ";
    PrintPartnerOptional(stream, v.MailingOption);
    stream << ", Origin: " << v.Origin << ", Token: " << v.Token << ", TakeoverToken: ";
    // The takeover token hands the partner over to whoever holds it.
    PrintPartnerMasked(stream, v.TakeoverToken);
    stream << ", MaxAllowedUpdateVersion: ";
    PrintPartnerOptional(stream, v.MaxAllowedUpdateVersion);
    stream << ", Company: ";
    if (v.Company.IsPresent()) {
        stream << v.Company.Value();
    } else {
        stream << "Undefined";
    }
    stream << ", ExternalProperties: ";
    if (v.ExternalProperties.IsPresent()) {
        stream << v.ExternalProperties.Value();
    } else {
        stream << "Undefined";
    }
    stream << ", FeaturesRestrictions: ";
    if (v.FeaturesRestrictions.IsPresent()) {
        // Each feature as "name:value, ", the last one included.
        for (const auto& [feature, value] : v.FeaturesRestrictions.Value()) {
            // Each feature prints under its name from ProductFeatureToString.
            stream << ProductFeatureToString(static_cast<int32_t>(feature)) << ":" << value << ", ";
        }
    } else {
        stream << "Undefined";
    }
    return stream << ")";
}
