/*
 * Forwards each call of both partner interfaces to one owned PartnerPersistencySql, adding no
 * checks, state or conversions of its own. Each method binds the owned object to the interface the
 * method belongs to and calls through that reference. The call therefore reaches the virtual
 * override through that interface, which needs PartnerPersistencySql to derive from both. Results,
 * out parameters and exceptions pass back unchanged.
 */
#include "persistency/sql/PartnerPersistencyAdapter.h"

// Takes sole ownership of the object. A null pointer must not be passed, since every method
// dereferences it.
PartnerPersistencyAdapter::PartnerPersistencyAdapter(std::unique_ptr<PartnerPersistencySql> partners)
    : m_partners(std::move(partners)) {}

// Ends in PartnerPersistencySql. That throws db::UniqueKeyConstraintException when the partner
// already has settings, and otherwise writes them as a new partner version.
void PartnerPersistencyAdapter::AddAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings& settings) {
    IAutoDeploymentPartnerSettingsPersistency& target = *m_partners;
    // Returning a void call is legal C++ and keeps every forwarder in the same shape.
    return target.AddAutoDeploymentPartnerSettings(settings);
}

void PartnerPersistencyAdapter::ModifyAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings& settings) {
    IAutoDeploymentPartnerSettingsPersistency& target = *m_partners;
    return target.ModifyAutoDeploymentPartnerSettings(settings);
}

// Gives false when the partner has no current version or that version carries no state. settings
// is written only on true.
bool PartnerPersistencyAdapter::FindAutoDeploymentPartnerSettings(int32_t partnerId, AutoDeploymentPartnerSettings& settings) {
    IAutoDeploymentPartnerSettingsPersistency& target = *m_partners;
    return target.FindAutoDeploymentPartnerSettings(partnerId, settings);
}

// The underlying call checks that the token is unused, then stores the identity row and the first
// version together.
int32_t PartnerPersistencyAdapter::AddPartner(const PartnerInfo& partner, const OptionalValue<UnixTime>& time) {
    IPartnerPersistency& target = *m_partners;
    return target.AddPartner(partner, time);
}

PartnerInfo PartnerPersistencyAdapter::GetPartnerInfoByName(const std::string& name) {
    IPartnerPersistency& target = *m_partners;
    return target.GetPartnerInfoByName(name);
}

// Returns the partner's current version and throws when there is none.
PartnerInfo PartnerPersistencyAdapter::GetPartnerInfoById(int32_t id) {
    IPartnerPersistency& target = *m_partners;
    return target.GetPartnerInfoById(id);
}

PartnerInfo PartnerPersistencyAdapter::GetPartnerInfoAtTime(int32_t id, const UnixTime& time, bool includeRemoved) {
    IPartnerPersistency& target = *m_partners;
    return target.GetPartnerInfoAtTime(id, time, includeRemoved);
}

// Gives the same result as GetPartnerInfoById in PartnerPersistencySql.
PartnerInfo PartnerPersistencyAdapter::GetPartnerRecordById(int32_t id) {
    IPartnerPersistency& target = *m_partners;
    return target.GetPartnerRecordById(id);
}

PartnerInfo PartnerPersistencyAdapter::GetPartnerInfoByUid(const std::string& uid) {
    IPartnerPersistency& target = *m_partners;
    return target.GetPartnerInfoByUid(uid);
}

// The underlying call merges changes into the current version and stores the result as a new
// version starting at time.
void PartnerPersistencyAdapter::ModifyPartner(const PartnerInfo& changes, const OptionalValue<UnixTime>& time) {
    IPartnerPersistency& target = *m_partners;
    return target.ModifyPartner(changes, time);
}

void PartnerPersistencyAdapter::UpdatePartnerHistory(const PartnerInfo& members) {
    IPartnerPersistency& target = *m_partners;
    return target.UpdatePartnerHistory(members);
}

// Removal writes a new version carrying the removal time instead of deleting rows.
void PartnerPersistencyAdapter::RemovePartner(int32_t id, const OptionalValue<UnixTime>& time) {
    IPartnerPersistency& target = *m_partners;
    return target.RemovePartner(id, time);
}

// Fails when the partner has no removed version or when its parent has one.
void PartnerPersistencyAdapter::UndeletePartner(int32_t id) {
    IPartnerPersistency& target = *m_partners;
    return target.UndeletePartner(id);
}

IPartnerPersistency::PartnerIterator PartnerPersistencyAdapter::EnumerateChildPartners(int32_t parentId, const PartnerFieldSet& fields) {
    IPartnerPersistency& target = *m_partners;
    return target.EnumerateChildPartners(parentId, fields);
}

IPartnerPersistency::PartnerIterator PartnerPersistencyAdapter::EnumerateAllPartners() {
    IPartnerPersistency& target = *m_partners;
    return target.EnumerateAllPartners();
}

std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> PartnerPersistencyAdapter::EnumerateRemovedPartners(int32_t parentId, const UnixTime& start, const UnixTime& end) {
    IPartnerPersistency& target = *m_partners;
    return target.EnumerateRemovedPartners(parentId, start, end);
}

IPartnerPersistency::PartnerIterator PartnerPersistencyAdapter::EnumerateAncestorPartners(int32_t partnerId) {
    IPartnerPersistency& target = *m_partners;
    return target.EnumerateAncestorPartners(partnerId);
}

IPartnerPersistency::AdvancedPropertiesIterator PartnerPersistencyAdapter::EnumerateAdvancedPartnerProperties(int32_t parentId) {
    IPartnerPersistency& target = *m_partners;
    return target.EnumerateAdvancedPartnerProperties(parentId);
}

IPartnerPersistency::AdvancedPropertiesIterator PartnerPersistencyAdapter::EnumerateAdvancedPartnerPropertiesByPartnerIds(const std::set<int32_t>& partnerIds) {
    IPartnerPersistency& target = *m_partners;
    return target.EnumerateAdvancedPartnerPropertiesByPartnerIds(partnerIds);
}

IPartnerPersistency::PartnerIterator PartnerPersistencyAdapter::EnumeratePartnersAtTime(int32_t parentId, const UnixTime& time) {
    IPartnerPersistency& target = *m_partners;
    return target.EnumeratePartnersAtTime(parentId, time);
}

IPartnerPersistency::PartnerVersionIterator PartnerPersistencyAdapter::EnumerateAllPartnerVersions(const PartnerFieldSet& fields) {
    IPartnerPersistency& target = *m_partners;
    return target.EnumerateAllPartnerVersions(fields);
}

IPartnerPersistency::PartnerVersionIterator PartnerPersistencyAdapter::EnumeratePartnerVersions(int32_t partnerId, const PartnerFieldSet& fields) {
    IPartnerPersistency& target = *m_partners;
    return target.EnumeratePartnerVersions(partnerId, fields);
}

// activeSince receives the start of the partner's latest version, open or closed.
PartnerInfo PartnerPersistencyAdapter::GetLatestPartnerVersion(int32_t partnerId, OptionalValue<UnixTime>& activeSince) {
    IPartnerPersistency& target = *m_partners;
    return target.GetLatestPartnerVersion(partnerId, activeSince);
}

// On a repeated attempt, the property name decides whether the insert counts as already stored.
int32_t PartnerPersistencyAdapter::RegisterExternalPartnerProperty(const PartnerPropertyInfo& property) {
    IPartnerPersistency& target = *m_partners;
    return target.RegisterExternalPartnerProperty(property);
}

PartnerPropertyInfo PartnerPersistencyAdapter::GetPartnerPropertyByName(const std::string& name) {
    IPartnerPersistency& target = *m_partners;
    return target.GetPartnerPropertyByName(name);
}

std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> PartnerPersistencyAdapter::EnumeratePartnerProperties() {
    IPartnerPersistency& target = *m_partners;
    return target.EnumeratePartnerProperties();
}

PartnerPropertyInfo PartnerPersistencyAdapter::GetPartnerPropertyById(int32_t id) {
    IPartnerPersistency& target = *m_partners;
    return target.GetPartnerPropertyById(id);
}
