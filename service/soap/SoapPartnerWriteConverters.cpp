/*
 * Builds the service's partner record from ours for an add or change call, allocating the nested
 * pieces through the given soap context. PartnerInfoToSoap walks the partner member by member.
 * Optional texts and numbers go through the wire-value helpers, enumerations through a
 * range-checked converter, and flag sets become arrays of their set bit values. The company and
 * its postal address are always filled. Advanced properties depend on a branding parameter read
 * anew on each call, and ExternalPartnerPropertiesToSoap builds the external properties only when
 * they differ from a default record.
 */
#include "service/soap/SoapPartnerWriteConverters.h"

#include "core/config/BrandingConfig.h"
#include "service/soap/SoapWireValueSupport.h"

namespace {

// Branding parameter read by PartnerWriteAdvancedPropertiesAllowed; only the text "1" lets the
// advanced properties go out.
constexpr int32_t kPartnerWriteAdvancedPropertiesParameter = 52;

// Every optional text of the partner, the company and the address goes through here, so an absent
// value follows SoapWireOptionalText's rule.
std::string* PartnerWriteText(struct soap* context, const OptionalValue<std::string>& text) {
    return SoapWireOptionalText(context, text);
}

// Builds a value, not a pointer, so the address is always part of the company, each of its fields
// present or not on its own.
mansvc__PostAddressInfo PartnerWritePostAddress(const PostAddressInfo& address, struct soap* context) {
    mansvc__PostAddressInfo wire;
    wire.country = PartnerWriteText(context, address.Country);
    wire.state = PartnerWriteText(context, address.State);
    wire.district = PartnerWriteText(context, address.District);
    wire.city = PartnerWriteText(context, address.City);
    wire.zipCode = PartnerWriteText(context, address.ZipCode);
    wire.address = PartnerWriteText(context, address.Address);
    return wire;
}

// Always built, even when every field is absent; the billing contact is the only non-text member.
mansvc__PartnerCompanyInfo PartnerWriteCompany(const PartnerCompanyInfo& company, struct soap* context) {
    mansvc__PartnerCompanyInfo wire;
    wire.postAddress = PartnerWritePostAddress(company.PostAddress, context);
    wire.phoneNumber = PartnerWriteText(context, company.PhoneNumber);
    wire.faxNumber = PartnerWriteText(context, company.FaxNumber);
    wire.websiteAddress = PartnerWriteText(context, company.WebsiteAddress);
    wire.legalCompanyName = PartnerWriteText(context, company.LegalCompanyName);
    wire.chamberOfCommerceNumber = PartnerWriteText(context, company.ChamberOfCommerceNumber);
    wire.vatNumber = PartnerWriteText(context, company.VatNumber);
    wire.bankAccountNumber = PartnerWriteText(context, company.BankAccountNumber);
    wire.billingContactPersonId = SoapWireOptional<int>(context, company.BillingContactPersonId);
    return wire;
}

// An enumeration member present goes out after its range check.
template <typename WireEnum, typename Ours>
WireEnum* PartnerWriteEnum(struct soap* context, const OptionalValue<Ours>& value, int64_t first, int64_t last,
                           const char* what) {
    // An absent value yields a null member, which leaves that element out of the request.
    if (!value.IsPresent()) return nullptr;
    // SoapWireEnumToSoap gets the bounds and the name used in its message; the converted value is
    // then allocated in the context.
    return SoapWireNew<WireEnum>(context, SoapWireEnumToSoap<WireEnum>(value.Value(), first, last, what));
}

// The set bits from 1 to last; bit 0 is the undefined value and never sent.
template <typename WireEnum, typename Set>
void PartnerWriteFlags(const Set& set, int32_t last, std::set<WireEnum>& wire) {
    // Bit n of the raw set stands for wire value n. With last 3 and raw 0b1010, values 1 and 3 are
    // inserted and bit 2 is skipped. Bits above last are ignored.
    for (int32_t value = 1; value <= last; ++value) {
        if (set.ToRaw() & (1u << value)) wire.insert(static_cast<WireEnum>(value));
    }
}

bool PartnerWriteAdvancedPropertiesAllowed() {
    // The config path is looked up quietly on every call, so a missing branding file falls through
    // to the "1" default below.
    const std::string path = BrandingConfig::Load("", BrandingConfig::kLoadQuietly);
    return BrandingConfig::GetParameterOr(path, kPartnerWriteAdvancedPropertiesParameter, "1") == "1";
}

}  // namespace

mansvc_15_11_0__ExternalPartnerPropertiesInfo* ExternalPartnerPropertiesToSoap(
    const ExternalPartnerPropertiesInfo& external, struct soap* context) {
    auto* wire = soap_new_mansvc_15_11_0__ExternalPartnerPropertiesInfo(context);
    // A context that cannot allocate fails the whole conversion rather than sending partial
    // properties.
    if (wire == nullptr) throw std::bad_alloc();
    wire->greatPlainsId = SoapWireOptional<int>(context, external.GreatPlainsId);
    wire->advCode = PartnerWriteText(context, external.AdvCode);
    wire->locCode = PartnerWriteText(context, external.LocCode);
    wire->channelPartnerId = SoapWireOptional<int>(context, external.ChannelPartnerId);
    wire->searchTerm = PartnerWriteText(context, external.SearchTerm);
    // An absent map sends no property elements. A present one copies each name and value pair into
    // its own element, in the map's iteration order.
    if (external.Properties.IsPresent()) {
        for (const auto& [name, value] : external.Properties.Value()) {
            mansvc_15_11_0__PartnerProperty property;
            property.name = name;
            property.value = value;
            wire->partnerProperty.push_back(property);
        }
    }
    return wire;
}

// The returned record points into memory owned by context, so it must be sent before that context
// is destroyed or ended.
mansvc_16_9_0__PartnerInfo PartnerInfoToSoap(const PartnerInfo& partner, struct soap* context) {
    mansvc_16_9_0__PartnerInfo wire;
    wire.id = SoapWireOptional<common__Id>(context, partner.Id);
    wire.parentId = SoapWireOptional<int>(context, partner.ParentId);
    // A name that is present but not specified is not sent either; wire.name then keeps its
    // default-constructed value.
    if (partner.Name.IsPresent() && partner.Name.Value().IsSpecified()) {
        wire.name = SoapClientContext::NewSoapText(context, partner.Name.Value().Get());
    }
    wire.level = PartnerWriteEnum<mansvc_16_9_0__PartnerLevel>(context, partner.Level, PartnerLevel::Root,
                                                               PartnerLevel::Site, "partner level");
    wire.privilege = PartnerWriteEnum<mansvc__PartnerPrivilege>(context, partner.Privilege, PartnerPrivilege::Undefined,
                                                                PartnerPrivilege::Charity, "partner privilege");
    if (partner.ChildServiceTypes.IsPresent()) {
        wire.childServiceTypes = soap_new_mansvc__ArrayOfPartnerServiceTypes(context);
        if (wire.childServiceTypes == nullptr) throw std::bad_alloc();
        // A present but empty set still sends an empty array; only an absent set leaves
        // childServiceTypes unset.
        PartnerWriteFlags(partner.ChildServiceTypes.Value(), PartnerServiceType::SoftwareOnly,
                          wire.childServiceTypes->string);
    }
    // The bounds start at AllInclusive rather than Undefined, unlike the other enumerations here.
    wire.serviceType = PartnerWriteEnum<mansvc__PartnerServiceType>(
        context, partner.ServiceType, PartnerServiceType::AllInclusive, PartnerServiceType::SoftwareOnly,
        "partner service type");
    wire.state = PartnerWriteEnum<mansvc__PartnerState>(context, partner.State, PartnerState::Undefined,
                                                        PartnerState::Expired, "partner state");
    wire.weight = PartnerWriteEnum<mansvc__PartnerWeight>(context, partner.Weight, PartnerWeight::Undefined,
                                                          PartnerWeight::Gold, "partner weight");
    wire.locationId = SoapWireOptional<common__Id>(context, partner.LocationId);
    if (partner.Flags.IsPresent()) {
        wire.flags = soap_new_mansvc_16_3_1__ArrayOfPartnerFlags(context);
        if (wire.flags == nullptr) throw std::bad_alloc();
        PartnerWriteFlags(partner.Flags.Value(), PartnerFlag::CanInvoiceOthers, wire.flags->string);
    }
    wire.updatePackagesMaxAllowedVersion = PartnerWriteText(context, partner.UpdatePackagesMaxAllowedVersion);
    wire.externalCode = PartnerWriteText(context, partner.ExternalCode);
    wire.company = PartnerWriteCompany(partner.Company, context);
    // The comment is always sent as empty text, whatever the partner holds.
    wire.comment = SoapClientContext::NewSoapText(context, "");
    wire.minimalBillAmount = SoapWireOptional<common__LongLong>(context, partner.MinimalBillAmount);
    wire.trialRegistrationTime = SoapWireOptional<common__DateTime>(context, partner.TrialRegistrationTime);
    wire.trialExpirationTime = SoapWireOptional<common__DateTime>(context, partner.TrialExpirationTime);
    wire.mailFrom = PartnerWriteText(context, partner.MailFrom);
    // Unlike the flag arrays, an empty restriction map sends no array at all. Each feature goes
    // out as its text name, paired with its value.
    if (partner.FeaturesRestrictions.IsPresent() && !partner.FeaturesRestrictions.Value().empty()) {
        wire.featuresRestrictions = soap_new_mansvc__ArrayOfPairOfStrings(context);
        if (wire.featuresRestrictions == nullptr) throw std::bad_alloc();
        for (const auto& [feature, value] : partner.FeaturesRestrictions.Value()) {
            mansvc__PairOfStrings pair;
            pair.first = ProductFeatureToString(feature);
            pair.second = value;
            wire.featuresRestrictions->pair.push_back(pair);
        }
    }
    // Both conditions must hold. With properties present but the parameter not "1", the member
    // stays unset.
    if (partner.AdvancedPartnerProperties.IsPresent() && PartnerWriteAdvancedPropertiesAllowed()) {
        const AdvancedPartnerPropertiesInfo& advanced = partner.AdvancedPartnerProperties.Value();
        wire.advancedPartnerProperties = soap_new_mansvc__AdvancedPartnerPropertiesInfo(context);
        if (wire.advancedPartnerProperties == nullptr) throw std::bad_alloc();
        // An unset region or responsible user goes out as 0.
        wire.advancedPartnerProperties->regionId = advanced.RegionId.IsPresent() ? advanced.RegionId.Value() : 0;
        wire.advancedPartnerProperties->responsibleUserId =
            advanced.ResponsibleUserId.IsPresent() ? advanced.ResponsibleUserId.Value() : 0;
    }
    wire.mailingOption = PartnerWriteEnum<mansvc_13_5_0__PartnerMailingOption>(
        context, partner.MailingOption, PartnerMailingOption::Undefined, PartnerMailingOption::ExcludeAll,
        "partner mailing option");
    if (partner.RegistrationOrigin.IsPresent()) {
        const PartnerRegistrationOrigin::Enum origin = partner.RegistrationOrigin.Value();
        // Any origin before Undefined or at or beyond Count throws before a text is made; only
        // values inside that range reach PartnerOriginToString.
        if (origin < PartnerRegistrationOrigin::Undefined || origin >= PartnerRegistrationOrigin::Count) {
            ThrowSpecificException105(MessageStream() << "Cannot send partner registration origin " << origin << ".");
        }
        wire.registrationOrigin = SoapClientContext::NewSoapText(context, PartnerOriginToString(origin));
    }
    // A record equal to a default-constructed one sends nothing. Any difference, even a single
    // field, sends the whole set.
    if (!(partner.ExternalPartnerProperties == ExternalPartnerPropertiesInfo())) {
        wire.externalPartnerProperties = ExternalPartnerPropertiesToSoap(partner.ExternalPartnerProperties, context);
    }
    return wire;
}
