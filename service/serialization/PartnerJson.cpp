/*
 * Converts partner records and their nested parts between JSON objects and model structs, with one
 * Read and one Write per record kind, plus the enumeration name tables that the enum and flag
 * members use. Nested records go through two local helpers: WriteNested resets the key to null
 * before the record's writer fills it, and ReadNested hands the member to the record's reader.
 * Optional members pass through the shared optional readers and writers. The partner record's
 * reader and writer visit the same keys in the same order, so a change to one needs the matching
 * change in the other.
 */
#include "service/serialization/PartnerJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "persistency/schema/PropertyMapJson.h"
#include "service/serialization/OptionalFormMembers.h"
#include "service/serialization/ProductJson.h"

using namespace JsonSerialization;

// Each table is a function-local static, built on the first call and shared by every later one,
// and the language runs that build once even when first calls race. The same table serves reading
// and writing, so renaming an entry changes the JSON form in both directions.
const EnumNameMap& PartnerFlagNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "HasCustomBranding"},
                                       {2, "HasCustomUpdatePackages"},
                                       {3, "UnsubscribedFromTrialNotifications"},
                                       {4, "CanInvoiceOthers"},
                                       {5, "Count"}});
    return names;
}

// Names the values of the partner record's MailingOption member.
const EnumNameMap& PartnerMailingOptionNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "IncludeAll"}, {2, "IncludeOnlyRoot"}, {3, "ExcludeAll"}, {4, "Count"}});
    return names;
}

// Names the bits of the PrivateFlags member, which is read and written as a flag set rather than
// as a single value.
const EnumNameMap& PartnerPrivateFlagNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "SimsPluginEnabled"},
                                       {2, "ProductManagementDisabled"},
                                       {3, "ExpireAfterTrial"},
                                       {4, "TeamViewerCompany"},
                                       {5, "Count"}});
    return names;
}

const EnumNameMap& PartnerPrivilegeNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "Regular"}, {2, "Education"}, {3, "Charity"}, {4, "Count"}});
    return names;
}

const EnumNameMap& PartnerRegistrationOriginNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "Domestic"}, {2, "ExternalWeb"}, {3, "IntegrationApi"}, {4, "Count"}});
    return names;
}

// Serves two members, the single ServiceType value and the ChildServiceTypes flag set, so both
// spell each service type the same way.
const EnumNameMap& PartnerServiceTypeNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "AllInclusive"}, {2, "UNSUPPORTED_FullService"}, {3, "SoftwareOnly"}, {4, "Count"}});
    return names;
}

const EnumNameMap& PartnerWeightNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Dynamic"},
                                       {2, "Registered"},
                                       {3, "Bronze"},
                                       {4, "Silver"},
                                       {5, "Gold"},
                                       {6, "Count"}});
    return names;
}

namespace {

// A nested record under a key: created null, filled by the record's
// writer, so a record that writes nothing stays null.
template <typename Record, typename Writer>
void WriteNested(const Record& record, const char* key, Json::Value& json, Writer write) {
    // json[key] creates the key if it is missing, and the reset discards whatever an earlier write
    // left there, so the record's writer never merges with stale members.
    Json::Value& member = json[key];
    member = Json::Value();
    write(record, member);
}

template <typename Record, typename Reader>
void ReadNested(const Json::Value& json, const char* key, Record& record, Reader read) {
    // The reader runs on the member that the shared helper passes in, filling the record in place
    // rather than through a copy.
    ReadMemberWith(json, key, [&](const Json::Value& member) { read(member, record); });
}

}  // namespace

namespace PostAddressInfoJson {

// All six fields go through the optional reader, so an address object may carry any subset of
// these keys.
void Read(const Json::Value& json, PostAddressInfo& info) {
    ReadOptionalMember(json, "Country", info.Country);
    ReadOptionalMember(json, "State", info.State);
    ReadOptionalMember(json, "District", info.District);
    ReadOptionalMember(json, "City", info.City);
    ReadOptionalMember(json, "ZipCode", info.ZipCode);
    ReadOptionalMember(json, "Address", info.Address);
}

// Mirrors Read key for key; with WriteNested around it, an address that writes no key leaves
// PostAddress null.
void Write(const PostAddressInfo& info, Json::Value& json) {
    WriteOptionalMember(info.Country, "Country", json);
    WriteOptionalMember(info.State, "State", json);
    WriteOptionalMember(info.District, "District", json);
    WriteOptionalMember(info.City, "City", json);
    WriteOptionalMember(info.ZipCode, "ZipCode", json);
    WriteOptionalMember(info.Address, "Address", json);
}

}  // namespace PostAddressInfoJson

namespace PartnerCompanyInfoJson {

void Read(const Json::Value& json, PartnerCompanyInfo& info) {
    // The address is a nested object read through ReadNested, while the remaining eight keys sit
    // directly in the company object.
    ReadNested(json, "PostAddress", info.PostAddress, PostAddressInfoJson::Read);
    ReadOptionalMember(json, "PhoneNumber", info.PhoneNumber);
    ReadOptionalMember(json, "FaxNumber", info.FaxNumber);
    ReadOptionalMember(json, "WebsiteAddress", info.WebsiteAddress);
    ReadOptionalMember(json, "LegalCompanyName", info.LegalCompanyName);
    ReadOptionalMember(json, "ChamberOfCommerceNumber", info.ChamberOfCommerceNumber);
    ReadOptionalMember(json, "VatNumber", info.VatNumber);
    ReadOptionalMember(json, "BankAccountNumber", info.BankAccountNumber);
    ReadOptionalMember(json, "BillingContactPersonId", info.BillingContactPersonId);
}

void Write(const PartnerCompanyInfo& info, Json::Value& json) {
    // PostAddress is written as a key even when the address is empty, unlike the optional members
    // below it, because WriteNested creates the slot unconditionally.
    WriteNested(info.PostAddress, "PostAddress", json, PostAddressInfoJson::Write);
    WriteOptionalMember(info.PhoneNumber, "PhoneNumber", json);
    WriteOptionalMember(info.FaxNumber, "FaxNumber", json);
    WriteOptionalMember(info.WebsiteAddress, "WebsiteAddress", json);
    WriteOptionalMember(info.LegalCompanyName, "LegalCompanyName", json);
    WriteOptionalMember(info.ChamberOfCommerceNumber, "ChamberOfCommerceNumber", json);
    WriteOptionalMember(info.VatNumber, "VatNumber", json);
    WriteOptionalMember(info.BankAccountNumber, "BankAccountNumber", json);
    WriteOptionalMember(info.BillingContactPersonId, "BillingContactPersonId", json);
}

}  // namespace PartnerCompanyInfoJson

namespace ExternalPartnerPropertiesInfoJson {

void Read(const Json::Value& json, ExternalPartnerPropertiesInfo& info) {
    ReadOptionalMember(json, "GreatPlainsId", info.GreatPlainsId);
    ReadOptionalMember(json, "AdvCode", info.AdvCode);
    ReadOptionalMember(json, "LocCode", info.LocCode);
    ReadOptionalMember(json, "ChannelPartnerId", info.ChannelPartnerId);
    ReadOptionalMember(json, "SearchTerm", info.SearchTerm);
    ReadOptionalMemberWith(json, "Properties", info.Properties,
                           [](const Json::Value& member, PropertyMap& map) {
                               // A reused record must not keep pairs the JSON does not hold.
                               map.clear();
                               PropertyMapFromJson(member, map);
                           });
}

void Write(const ExternalPartnerPropertiesInfo& info, Json::Value& json) {
    WriteOptionalMember(info.GreatPlainsId, "GreatPlainsId", json);
    WriteOptionalMember(info.AdvCode, "AdvCode", json);
    WriteOptionalMember(info.LocCode, "LocCode", json);
    WriteOptionalMember(info.ChannelPartnerId, "ChannelPartnerId", json);
    WriteOptionalMember(info.SearchTerm, "SearchTerm", json);
    // The Properties key appears only when the map is present; an empty but present map still
    // yields the key, since PropertyMapToJson fills a fresh null slot.
    if (info.Properties.IsPresent()) {
        WriteNested(info.Properties.Value(), "Properties", json, PropertyMapToJson);
    }
}

}  // namespace ExternalPartnerPropertiesInfoJson

namespace AdvancedPartnerPropertiesInfoJson {

void Read(const Json::Value& json, AdvancedPartnerPropertiesInfo& info) {
    // Both members are optional; this reader is also the inner step of the WithId form below and
    // of the partner record's AdvancedPartnerProperties.
    ReadOptionalMember(json, "RegionId", info.RegionId);
    ReadOptionalMember(json, "ResponsibleUserId", info.ResponsibleUserId);
}

void Write(const AdvancedPartnerPropertiesInfo& info, Json::Value& json) {
    WriteOptionalMember(info.RegionId, "RegionId", json);
    WriteOptionalMember(info.ResponsibleUserId, "ResponsibleUserId", json);
}

}  // namespace AdvancedPartnerPropertiesInfoJson

namespace AdvancedPartnerPropertiesInfoWithIdJson {

void Read(const Json::Value& json, AdvancedPartnerPropertiesInfoWithId& info) {
    ReadMemberWith(json, "AdvancedInfo", [&](const Json::Value& member) {
        // Seeds a temporary with the record's current values so the inner reader starts from the
        // same state, and whatever it leaves untouched is copied back unchanged. The two fields
        // are copied out by name, so a new field in either struct needs its own line here.
        AdvancedPartnerPropertiesInfo advanced{info.RegionId, info.ResponsibleUserId};
        AdvancedPartnerPropertiesInfoJson::Read(member, advanced);
        info.RegionId = advanced.RegionId;
        info.ResponsibleUserId = advanced.ResponsibleUserId;
    });
    // The partner id travels under the plain key "Id", beside AdvancedInfo rather than inside it.
    ReadOptionalMember(json, "Id", info.PartnerId);
}

}  // namespace AdvancedPartnerPropertiesInfoWithIdJson

namespace PartnerPropertyDefinitionJson {

void Read(const Json::Value& json, PartnerPropertyDefinition& info) {
    // Three optional keys; PartnerPropertyInfoJson reuses this reader by copying through a
    // definition.
    ReadOptionalMember(json, "Id", info.Id);
    ReadOptionalMember(json, "Name", info.Name);
    ReadOptionalMember(json, "Key", info.Key);
}

}  // namespace PartnerPropertyDefinitionJson

namespace PartnerPropertyJson {

void Read(const Json::Value& json, PartnerProperty& info) {
    // Unlike the definition, both keys go through the plain member reader rather than the optional
    // one.
    ReadMember(json, "Name", info.Name);
    ReadMember(json, "Value", info.Value);
}

}  // namespace PartnerPropertyJson

namespace PartnerInfoJson {

void Read(const Json::Value& json, PartnerInfo& info) {
    ReadOptionalMember(json, "Id", info.Id);
    ReadOptionalMember(json, "ParentId", info.ParentId);
    // Name is the one member read without the optional wrapper. It needs the JsonSerialization
    // qualifier because this namespace declares its own ReadMember for whole partner records,
    // which would hide the general helper from unqualified lookup.
    JsonSerialization::ReadMember(json, "Name", info.Name);
    ReadOptionalEnumMember(json, "Level", PartnerLevelNames(), info.Level);
    ReadOptionalEnumMember(json, "Privilege", PartnerPrivilegeNames(), info.Privilege);
    ReadOptionalFlagsMember(json, "ChildServiceTypes", PartnerServiceTypeNames(), info.ChildServiceTypes);
    ReadOptionalEnumMember(json, "ServiceType", PartnerServiceTypeNames(), info.ServiceType);
    ReadOptionalEnumMember(json, "State", PartnerStateNames(), info.State);
    ReadOptionalEnumMember(json, "Weight", PartnerWeightNames(), info.Weight);
    ReadOptionalMember(json, "Discount", info.Discount);
    ReadOptionalMember(json, "LocationId", info.LocationId);
    ReadOptionalFlagsMember(json, "Flags", PartnerFlagNames(), info.Flags);
    ReadOptionalMember(json, "UpdatePackagesMaxAllowedVersion", info.UpdatePackagesMaxAllowedVersion);
    ReadOptionalMember(json, "ExternalCode", info.ExternalCode);
    // Company is a plain nested record read in place, while AdvancedPartnerProperties below is
    // optional and is read into the optional's value.
    ReadNested(json, "Company", info.Company, PartnerCompanyInfoJson::Read);
    ReadOptionalMember(json, "TrialRegistrationTime", info.TrialRegistrationTime);
    ReadOptionalMember(json, "TrialExpirationTime", info.TrialExpirationTime);
    ReadOptionalMember(json, "MinimalBillAmount", info.MinimalBillAmount);
    ReadOptionalMember(json, "PaymentDays", info.PaymentDays);
    ReadOptionalMember(json, "MailFrom", info.MailFrom);
    ReadOptionalFlagsMember(json, "PrivateFlags", PartnerPrivateFlagNames(), info.PrivateFlags);
    // The lambda only forwards to the nested reader, matching the shape ReadOptionalMemberWith
    // calls: the member and the optional's inner value.
    ReadOptionalMemberWith(json, "AdvancedPartnerProperties", info.AdvancedPartnerProperties,
                           [](const Json::Value& member, AdvancedPartnerPropertiesInfo& advanced) {
                               AdvancedPartnerPropertiesInfoJson::Read(member, advanced);
                           });
    ReadNested(json, "ExternalPartnerProperties", info.ExternalPartnerProperties,
               ExternalPartnerPropertiesInfoJson::Read);
    // Feature restrictions have their own optional-member pair in FeatureMapJson, which is used
    // here instead of the general helper.
    FeatureMapJson::ReadOptionalMember(json, "FeaturesRestrictions", info.FeaturesRestrictions);
    ReadOptionalEnumMember(json, "MailingOption", PartnerMailingOptionNames(), info.MailingOption);
    ReadOptionalEnumMember(json, "RegistrationOrigin", PartnerRegistrationOriginNames(), info.RegistrationOrigin);
    ReadOptionalMember(json, "CreationTime", info.CreationTime);
    ReadOptionalMember(json, "Uid", info.Uid);
    ReadOptionalMember(json, "TakeoverGuid", info.TakeoverGuid);
}

void Write(const PartnerInfo& info, Json::Value& json) {
    WriteOptionalMember(info.Id, "Id", json);
    WriteOptionalMember(info.ParentId, "ParentId", json);
    // Name is written unconditionally and, as in Read, is qualified so the general helper wins
    // over this namespace's WriteMember for partner records.
    JsonSerialization::WriteMember(info.Name, "Name", json);
    WriteOptionalEnumMember(info.Level, "Level", PartnerLevelNames(), json);
    WriteOptionalEnumMember(info.Privilege, "Privilege", PartnerPrivilegeNames(), json);
    // Optional flag sets are tested here because WriteFlagsMember takes a plain set, not an
    // optional; it resets the key to null before filling it.
    if (info.ChildServiceTypes.IsPresent()) {
        WriteFlagsMember(info.ChildServiceTypes.Value(), "ChildServiceTypes", PartnerServiceTypeNames(), json);
    }
    WriteOptionalEnumMember(info.ServiceType, "ServiceType", PartnerServiceTypeNames(), json);
    WriteOptionalEnumMember(info.State, "State", PartnerStateNames(), json);
    WriteOptionalEnumMember(info.Weight, "Weight", PartnerWeightNames(), json);
    WriteOptionalMember(info.Discount, "Discount", json);
    WriteOptionalMember(info.LocationId, "LocationId", json);
    if (info.Flags.IsPresent()) WriteFlagsMember(info.Flags.Value(), "Flags", PartnerFlagNames(), json);
    WriteOptionalMember(info.UpdatePackagesMaxAllowedVersion, "UpdatePackagesMaxAllowedVersion", json);
    WriteOptionalMember(info.ExternalCode, "ExternalCode", json);
    // Company and ExternalPartnerProperties are always written as keys, even when empty, because
    // WriteNested creates the slot unconditionally.
    WriteNested(info.Company, "Company", json, PartnerCompanyInfoJson::Write);
    WriteOptionalMember(info.TrialRegistrationTime, "TrialRegistrationTime", json);
    WriteOptionalMember(info.TrialExpirationTime, "TrialExpirationTime", json);
    WriteOptionalMember(info.MinimalBillAmount, "MinimalBillAmount", json);
    WriteOptionalMember(info.PaymentDays, "PaymentDays", json);
    WriteOptionalMember(info.MailFrom, "MailFrom", json);
    if (info.PrivateFlags.IsPresent()) {
        WriteFlagsMember(info.PrivateFlags.Value(), "PrivateFlags", PartnerPrivateFlagNames(), json);
    }
    // The advanced properties appear only when present, unlike the two always-written nested
    // records.
    if (info.AdvancedPartnerProperties.IsPresent()) {
        WriteNested(info.AdvancedPartnerProperties.Value(), "AdvancedPartnerProperties", json,
                    AdvancedPartnerPropertiesInfoJson::Write);
    }
    WriteNested(info.ExternalPartnerProperties, "ExternalPartnerProperties", json,
                ExternalPartnerPropertiesInfoJson::Write);
    FeatureMapJson::WriteOptionalMember(info.FeaturesRestrictions, "FeaturesRestrictions", json);
    WriteOptionalEnumMember(info.MailingOption, "MailingOption", PartnerMailingOptionNames(), json);
    WriteOptionalEnumMember(info.RegistrationOrigin, "RegistrationOrigin", PartnerRegistrationOriginNames(), json);
    WriteOptionalMember(info.CreationTime, "CreationTime", json);
    WriteOptionalMember(info.Uid, "Uid", json);
    WriteOptionalMember(info.TakeoverGuid, "TakeoverGuid", json);
}

void ReadMember(const Json::Value& json, const std::string& key, PartnerInfo& info) {
    // Reads a whole partner record out of the member under key, for forms that embed a partner,
    // such as tree nodes and removal records.
    ReadMemberWith(json, key, [&](const Json::Value& member) { Read(member, info); });
}

void WriteMember(const PartnerInfo& info, const std::string& key, Json::Value& json) {
    // Resets the slot before writing so that no member of an earlier value under the same key
    // survives.
    Json::Value& member = json[key];
    member = Json::Value();
    Write(info, member);
}

}  // namespace PartnerInfoJson
