#include "model/PartnerInfo.h"

#include "model/RecordPrinter.h"

void ApplySpecifiedPropertyMap(const OptionalValue<PropertyMap>& source,
                               OptionalValue<PropertyMap>& target) {
    if (!source.IsPresent() || &source == &target) {
        return;
    }
    if (!target.IsPresent()) {
        target = source.Value();
        return;
    }
    for (const auto& [name, value] : source.Value()) {
        target.Value()[name] = value;
    }
}

void PartnerCompanyInfo::ApplySpecified(const PartnerCompanyInfo& source) {
    ApplyIfSpecified(PostAddress.Country, source.PostAddress.Country);
    ApplyIfSpecified(PostAddress.State, source.PostAddress.State);
    ApplyIfSpecified(PostAddress.District, source.PostAddress.District);
    ApplyIfSpecified(PostAddress.City, source.PostAddress.City);
    ApplyIfSpecified(PostAddress.ZipCode, source.PostAddress.ZipCode);
    ApplyIfSpecified(PostAddress.Address, source.PostAddress.Address);
    ApplyIfSpecified(PhoneNumber, source.PhoneNumber);
    ApplyIfSpecified(FaxNumber, source.FaxNumber);
    ApplyIfSpecified(WebsiteAddress, source.WebsiteAddress);
    ApplyIfSpecified(LegalCompanyName, source.LegalCompanyName);
    ApplyIfSpecified(ChamberOfCommerceNumber, source.ChamberOfCommerceNumber);
    ApplyIfSpecified(VatNumber, source.VatNumber);
    ApplyIfSpecified(BankAccountNumber, source.BankAccountNumber);
    ApplyIfSpecified(BillingContactPersonId, source.BillingContactPersonId);
}

void ExternalPartnerPropertiesInfo::ApplySpecified(const ExternalPartnerPropertiesInfo& source) {
    ApplyIfSpecified(GreatPlainsId, source.GreatPlainsId);
    ApplyIfSpecified(AdvCode, source.AdvCode);
    ApplyIfSpecified(LocCode, source.LocCode);
    ApplyIfSpecified(ChannelPartnerId, source.ChannelPartnerId);
    ApplyIfSpecified(SearchTerm, source.SearchTerm);
    ApplySpecifiedPropertyMap(source.Properties, Properties);
}

void PartnerInfo::ApplySpecified(const PartnerInfo& source) {
    ApplyIfSpecified(Id, source.Id);
    ApplyIfSpecified(ParentId, source.ParentId);
    ApplyIfSpecified(Name, source.Name);
    ApplyIfSpecified(Level, source.Level);
    ApplyIfSpecified(ChildServiceTypes, source.ChildServiceTypes);
    ApplyIfSpecified(ServiceType, source.ServiceType);
    ApplyIfSpecified(State, source.State);
    ApplyIfSpecified(Discount, source.Discount);
    ApplyIfSpecified(LocationId, source.LocationId);
    ApplyIfSpecified(Flags, source.Flags);
    ApplyIfSpecified(UpdatePackagesMaxAllowedVersion, source.UpdatePackagesMaxAllowedVersion);
    ApplyIfSpecified(ExternalCode, source.ExternalCode);
    Company.ApplySpecified(source.Company);
    ApplyIfSpecified(TrialRegistrationTime, source.TrialRegistrationTime);
    ApplyIfSpecified(TrialExpirationTime, source.TrialExpirationTime);
    ApplyIfSpecified(MailFrom, source.MailFrom);
    ApplyIfSpecified(PrivateFlags, source.PrivateFlags);
    // The advanced properties are replaced as a whole, inner presence included.
    ApplyIfSpecified(AdvancedPartnerProperties, source.AdvancedPartnerProperties);
    ExternalPartnerProperties.ApplySpecified(source.ExternalPartnerProperties);
    // The restrictions map is replaced as a whole.
    ApplyIfSpecified(FeaturesRestrictions, source.FeaturesRestrictions);
    ApplyIfSpecified(MailingOption, source.MailingOption);
    ApplyIfSpecified(RegistrationOrigin, source.RegistrationOrigin);
    ApplyIfSpecified(CreationTime, source.CreationTime);
    ApplyIfSpecified(Uid, source.Uid);
    ApplyIfSpecified(TakeoverGuid, source.TakeoverGuid);
}

void PartnerInfo::Merge(const PartnerInfo& source) {
    ApplySpecified(source);
    ApplyIfSpecified(Privilege, source.Privilege);
    ApplyIfSpecified(Weight, source.Weight);
    ApplyIfSpecified(MinimalBillAmount, source.MinimalBillAmount);
    ApplyIfSpecified(PaymentDays, source.PaymentDays);
}

std::ostream& operator<<(std::ostream& stream, const PartnerInfo& partner) {
    RecordPrinter(stream, "PartnerInfo")
        .Field("Id", partner.Id)
        .Field("ParentId", partner.ParentId)
        .Field("Name", partner.Name)
        .Field("Level", partner.Level)
        .Field("Privilege", partner.Privilege)
        .Field("ChildServiceTypes", partner.ChildServiceTypes)
        .Field("ServiceType", partner.ServiceType)
        .Field("State", partner.State)
        .Field("Weight", partner.Weight)
        .Field("Discount", partner.Discount)
        .Field("LocationId", partner.LocationId)
        .Field("Flags", partner.Flags)
        .Field("UpdatePackagesMaxAllowedVersion", partner.UpdatePackagesMaxAllowedVersion)
        .Field("ExternalCode", partner.ExternalCode)
        .Field("TrialRegistrationTime", partner.TrialRegistrationTime)
        .Field("TrialExpirationTime", partner.TrialExpirationTime)
        .Field("MinimalBillAmount", partner.MinimalBillAmount)
        .Field("PaymentDays", partner.PaymentDays)
        .Field("MailFrom", partner.MailFrom)
        .Field("PrivateFlags", partner.PrivateFlags)
        .Field("MailingOption", partner.MailingOption)
        .Field("RegistrationOrigin", partner.RegistrationOrigin)
        .Field("CreationTime", partner.CreationTime)
        .Field("Uid", partner.Uid)
        .Secret("TakeoverGuid", partner.TakeoverGuid);
    return stream;
}
