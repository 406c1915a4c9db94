/*
 * Reads full partner records from the SOAP wire into the model, along with their company, address
 * and property blocks and removed-partner entries. It also builds the field list that a partner
 * listing request carries. Optional wire members arrive as pointers: a null one leaves the model
 * field unset. A present one is copied, range-checked through PartnerInfoEnum or
 * PartnerInfoFlagSet, or turned into a map. PartnerInfoFromSoap calls the company and
 * external-property helpers, and RemovedPartnerInfoFromSoap wraps it and adds the removal time.
 */
#include "service/soap/SoapPartnerInfoConverters.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "base/Exception.h"

namespace {

// Wire enumerations are plain C enums that may hold any number: read their
// bytes and check the range before the value becomes ours.
template <typename Ours, typename WireEnum>
Ours PartnerInfoEnum(const WireEnum& value, int32_t first, int32_t last, const char* what) {
    std::underlying_type_t<WireEnum> raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    // The value is widened to int64_t before the comparison with the int32_t bounds. Both bounds
    // are accepted, so first 0 and last Count - 1 admits every named value.
    const auto number = static_cast<int64_t>(raw);
    if (number < first || number > last) {
        ThrowSpecificException105(MessageStream() << "Cannot convert partner " << what << " " << number << ".");
    }
    return static_cast<Ours>(number);
}

template <typename Set, typename Ours, typename WireEnum>
Set PartnerInfoFlagSet(const std::set<WireEnum>& values, int32_t last, const char* what) {
    Set set;
    for (const WireEnum& value : values) {
        set.Set(PartnerInfoEnum<Ours>(value, 1, last, what));
    }
    return set;
}

// -1 on the wire stands for no value.
int64_t PartnerInfoValueOrZero(int64_t value) { return value == -1 ? 0 : value; }

// A null wire text leaves the target as it was, while an empty string is still stored, so absent
// and empty stay distinct.
void PartnerInfoText(const std::string* wire, OptionalValue<std::string>& target) {
    if (wire != nullptr) target = *wire;
}

PostAddressInfo PartnerPostAddressFromSoap(const mansvc__PostAddressInfo& wire) {
    PostAddressInfo address;
    PartnerInfoText(wire.country, address.Country);
    PartnerInfoText(wire.state, address.State);
    PartnerInfoText(wire.district, address.District);
    PartnerInfoText(wire.city, address.City);
    PartnerInfoText(wire.zipCode, address.ZipCode);
    PartnerInfoText(wire.address, address.Address);
    return address;
}

PartnerCompanyInfo PartnerCompanyFromSoap(const mansvc__PartnerCompanyInfo& wire) {
    PartnerCompanyInfo company;
    // The address block is embedded rather than held by pointer, so it is always converted,
    // possibly into an address whose fields are all unset.
    company.PostAddress = PartnerPostAddressFromSoap(wire.postAddress);
    PartnerInfoText(wire.phoneNumber, company.PhoneNumber);
    PartnerInfoText(wire.faxNumber, company.FaxNumber);
    PartnerInfoText(wire.websiteAddress, company.WebsiteAddress);
    PartnerInfoText(wire.legalCompanyName, company.LegalCompanyName);
    PartnerInfoText(wire.chamberOfCommerceNumber, company.ChamberOfCommerceNumber);
    PartnerInfoText(wire.vatNumber, company.VatNumber);
    PartnerInfoText(wire.bankAccountNumber, company.BankAccountNumber);
    if (wire.billingContactPersonId != nullptr) company.BillingContactPersonId = *wire.billingContactPersonId;
    return company;
}

// PartnerFieldsToSoap indexes this table by PartnerFieldType number, so the entries must follow
// the enum's order exactly. The name at index i is the wire name of field i.
constexpr std::array<const char*, PartnerFieldType::Count> kPartnerFieldNames = {
    "Name",          "Level",
    "Privilege",     "ChildServiceTypes",
    "ServiceType",   "State",
    "Weight",        "Discount",
    "LocationId",    "Flags",
    "Company",       "TrialRegistrationTime",
    "TrialExpirationTime", "MinimalBillAmount",
    "PaymentDays",   "PrivateFlags",
    "AdvancedPartnerProperties", "ExternalPartnerProperties",
    "Memo",          "MailingOption",
    "CreationTime",  "Uid"};

}  // namespace

ExternalPartnerPropertiesInfo PartnerExternalPropertiesFromSoap(const mansvc_15_11_0__ExternalPartnerPropertiesInfo& wire) {
    ExternalPartnerPropertiesInfo external;
    if (wire.greatPlainsId != nullptr) external.GreatPlainsId = *wire.greatPlainsId;
    PartnerInfoText(wire.advCode, external.AdvCode);
    PartnerInfoText(wire.locCode, external.LocCode);
    if (wire.channelPartnerId != nullptr) external.ChannelPartnerId = *wire.channelPartnerId;
    PartnerInfoText(wire.searchTerm, external.SearchTerm);
    // An empty property list leaves Properties unset rather than storing an empty map.
    if (!wire.partnerProperty.empty()) {
        PropertyMap properties;
        // The first value of a repeated name holds.
        for (const mansvc_15_11_0__PartnerProperty& property : wire.partnerProperty) {
            properties.emplace(property.name, property.value);
        }
        external.Properties = properties;
    }
    return external;
}

PartnerInfo PartnerInfoFromSoap(const mansvc_16_9_0__PartnerInfo& wire) {
    PartnerInfo partner;
    if (wire.id != nullptr) partner.Id = *wire.id;
    if (wire.parentId != nullptr) partner.ParentId = *wire.parentId;
    // An empty wire name is skipped instead of being passed to OptionalNonEmptyString, so it
    // leaves Name unset.
    if (wire.name != nullptr && !wire.name->empty()) partner.Name = OptionalNonEmptyString(*wire.name);
    if (wire.level != nullptr) {
        // The upper bound for level is Site, not Count - 1, so any level numbered above Site
        // throws.
        partner.Level = PartnerInfoEnum<PartnerLevel::Enum>(*wire.level, 0, PartnerLevel::Site, "level");
    }
    if (wire.privilege != nullptr) {
        partner.Privilege =
            PartnerInfoEnum<PartnerPrivilege::Enum>(*wire.privilege, 0, PartnerPrivilege::Count - 1, "privilege");
    }
    if (wire.childServiceTypes != nullptr) {
        // Child service types are checked from 1 to SoftwareOnly. This is narrower than the 0 to
        // Count - 1 range used for the single service type below.
        partner.ChildServiceTypes = PartnerInfoFlagSet<PartnerServiceTypeSet, PartnerServiceType::Enum>(
            wire.childServiceTypes->string, PartnerServiceType::SoftwareOnly, "service type");
    }
    if (wire.serviceType != nullptr) {
        partner.ServiceType = PartnerInfoEnum<PartnerServiceType::Enum>(*wire.serviceType, 0,
                                                                        PartnerServiceType::Count - 1, "service type");
    }
    if (wire.state != nullptr) {
        partner.State = PartnerInfoEnum<PartnerState::Enum>(*wire.state, 0, PartnerState::Count - 1, "state");
    }
    if (wire.weight != nullptr) {
        partner.Weight = PartnerInfoEnum<PartnerWeight::Enum>(*wire.weight, 0, PartnerWeight::Count - 1, "weight");
    }
    if (wire.locationId != nullptr) partner.LocationId = *wire.locationId;
    if (wire.flags != nullptr) {
        partner.Flags =
            PartnerInfoFlagSet<PartnerFlagSet, PartnerFlag::Enum>(wire.flags->string, PartnerFlag::CanInvoiceOthers, "flag");
    }
    PartnerInfoText(wire.updatePackagesMaxAllowedVersion, partner.UpdatePackagesMaxAllowedVersion);
    PartnerInfoText(wire.externalCode, partner.ExternalCode);
    // The company block is embedded on the wire, so Company is always set.
    partner.Company = PartnerCompanyFromSoap(wire.company);
    if (wire.minimalBillAmount != nullptr) {
        // For example, a wire amount of -1 becomes 0, while 250 stays 250.
        partner.MinimalBillAmount = PartnerInfoValueOrZero(static_cast<int64_t>(*wire.minimalBillAmount));
    }
    if (wire.trialRegistrationTime != nullptr) {
        partner.TrialRegistrationTime = PartnerInfoValueOrZero(static_cast<int64_t>(*wire.trialRegistrationTime));
    }
    if (wire.trialExpirationTime != nullptr) {
        partner.TrialExpirationTime = PartnerInfoValueOrZero(static_cast<int64_t>(*wire.trialExpirationTime));
    }
    PartnerInfoText(wire.mailFrom, partner.MailFrom);
    if (wire.advancedPartnerProperties != nullptr) {
        AdvancedPartnerPropertiesInfo advanced;
        advanced.RegionId = wire.advancedPartnerProperties->regionId;
        advanced.ResponsibleUserId = wire.advancedPartnerProperties->responsibleUserId;
        partner.AdvancedPartnerProperties = advanced;
    }
    if (wire.externalPartnerProperties != nullptr) {
        partner.ExternalPartnerProperties = PartnerExternalPropertiesFromSoap(*wire.externalPartnerProperties);
    }
    // A null or empty restriction list leaves FeaturesRestrictions unset.
    if (wire.featuresRestrictions != nullptr && !wire.featuresRestrictions->pair.empty()) {
        FeatureMap features;
        // A later pair for the same feature replaces an earlier one.
        for (const mansvc__PairOfStrings& pair : wire.featuresRestrictions->pair) {
            // Keys come from ProductFeatureFromString, so two names that map to the same feature
            // also collapse to the later value.
            features[ProductFeatureFromString(pair.first)] = pair.second;
        }
        partner.FeaturesRestrictions = features;
    }
    if (wire.mailingOption != nullptr) {
        partner.MailingOption = PartnerInfoEnum<PartnerMailingOption::Enum>(
            *wire.mailingOption, 0, PartnerMailingOption::Count - 1, "mailing option");
    }
    if (wire.registrationOrigin != nullptr) {
        partner.RegistrationOrigin = PartnerOriginFromString(*wire.registrationOrigin);
    }
    return partner;
}

RemovedPartnerInfo RemovedPartnerInfoFromSoap(const mansvc_16_9_0__RemovedPartnerInfo& wire) {
    RemovedPartnerInfo removed;
    removed.Info = PartnerInfoFromSoap(wire.partnerInfo);
    // A removal time of -1 becomes Unix time 0.
    removed.RemovalTimestamp = UnixTime::FromSeconds(PartnerInfoValueOrZero(static_cast<int64_t>(wire.removalTime)));
    removed.IsReal = wire.isReal;
    return removed;
}

mansvc_13_2_0__ArrayOfPartnerField* PartnerFieldsToSoap(const PartnerFieldSet& fields, SoapClientContext& context) {
    // Our bindings write an absent list as an empty one, which would ask
    // for no field at all; every field is therefore named when all are
    // wanted.
    auto* list = soap_new_mansvc_13_2_0__ArrayOfPartnerField(&context);
    // Walks the field numbers from 0 to Count - 1 in order. For example, a set holding Name and
    // State yields the list "Name", "State" in that order.
    for (int32_t field = 0; field < PartnerFieldType::Count; ++field) {
        if (fields.Test(static_cast<PartnerFieldType::Enum>(field))) {
            list->partnerFields.emplace_back(kPartnerFieldNames[static_cast<size_t>(field)]);
        }
    }
    return list;
}
