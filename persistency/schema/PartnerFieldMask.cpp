/*
 * Clears every partner member whose field type is missing from a field set, resetting it to a
 * value-initialized default. The enumerator pulls each pair from the sequence it owns, masks the
 * partner part in place, and passes it on. Because it keeps its own copy of the set, the caller's
 * set need not outlive it.
 */
#include "persistency/schema/PartnerFieldMask.h"

namespace {

// The member gets T(), whatever its type; a field type that is in the set leaves the member
// exactly as it was.
template <typename T>
void ResetUnless(const PartnerFieldSet& fields, PartnerFieldType::Enum type, T& member) {
    if (!fields.Test(type)) {
        member = T();
    }
}

}  // namespace

// There are twenty independent resets, each on a different member, so their order has no effect. A
// member with no line here is never cleared by any mask.
void ApplyPartnerFieldMask(const PartnerFieldSet& fields, PartnerInfo& partner) {
    using namespace PartnerFieldType;
    ResetUnless(fields, Name, partner.Name);
    ResetUnless(fields, Privilege, partner.Privilege);
    ResetUnless(fields, ChildServiceTypes, partner.ChildServiceTypes);
    ResetUnless(fields, ServiceType, partner.ServiceType);
    ResetUnless(fields, State, partner.State);
    ResetUnless(fields, Weight, partner.Weight);
    ResetUnless(fields, Discount, partner.Discount);
    ResetUnless(fields, LocationId, partner.LocationId);
    ResetUnless(fields, Flags, partner.Flags);
    ResetUnless(fields, Company, partner.Company);
    ResetUnless(fields, TrialRegistrationTime, partner.TrialRegistrationTime);
    ResetUnless(fields, TrialExpirationTime, partner.TrialExpirationTime);
    ResetUnless(fields, MinimalBillAmount, partner.MinimalBillAmount);
    ResetUnless(fields, PaymentDays, partner.PaymentDays);
    ResetUnless(fields, PrivateFlags, partner.PrivateFlags);
    ResetUnless(fields, AdvancedPartnerProperties, partner.AdvancedPartnerProperties);
    ResetUnless(fields, ExternalPartnerProperties, partner.ExternalPartnerProperties);
    ResetUnless(fields, MailingOption, partner.MailingOption);
    ResetUnless(fields, CreationTime, partner.CreationTime);
    ResetUnless(fields, Uid, partner.Uid);
}

PartnerFieldMaskingEnumerator::PartnerFieldMaskingEnumerator(std::unique_ptr<PartnerVersionPairIterator> inner,
                                                             const PartnerFieldSet& fields)
    : m_inner(std::move(inner)), m_fields(fields) {}

// When the inner sequence is exhausted this returns false without masking, and whatever the inner
// Next left in the outputs stays there.
bool PartnerFieldMaskingEnumerator::Next(PartnerInfo& partner, OptionalValue<UnixTime>& activeSince) {
    if (!m_inner->Next(partner, activeSince)) {
        return false;
    }
    ApplyPartnerFieldMask(m_fields, partner);
    return true;
}
