/*
 * Declares the adapter that lets one PartnerPersistencySql object serve callers of
 * IAutoDeploymentPartnerSettingsPersistency and of IPartnerPersistency at the same time.
 */
#pragma once

#include <memory>

#include "persistency/sql/PartnerPersistencySql.h"

// Presents the partner object it owns under both partner interfaces and
// forwards every operation unchanged; destroying it destroys the object.
class PartnerPersistencyAdapter : public IAutoDeploymentPartnerSettingsPersistency, public IPartnerPersistency {
public:
    // Explicit, so a unique_ptr never turns into an adapter implicitly. The pointer is taken by
    // value, so the caller moves it in and its own unique_ptr is left empty.
    explicit PartnerPersistencyAdapter(std::unique_ptr<PartnerPersistencySql> partners);

    // These three settings operations belong to IAutoDeploymentPartnerSettingsPersistency; every
    // declaration after them belongs to IPartnerPersistency.
    void AddAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings& settings) override;
    void ModifyAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings& settings) override;
    bool FindAutoDeploymentPartnerSettings(int32_t partnerId, AutoDeploymentPartnerSettings& settings) override;
    int32_t AddPartner(const PartnerInfo& partner, const OptionalValue<UnixTime>& time) override;
    PartnerInfo GetPartnerInfoByName(const std::string& name) override;
    PartnerInfo GetPartnerInfoById(int32_t id) override;
    PartnerInfo GetPartnerInfoAtTime(int32_t id, const UnixTime& time, bool includeRemoved) override;
    PartnerInfo GetPartnerRecordById(int32_t id) override;
    PartnerInfo GetPartnerInfoByUid(const std::string& uid) override;
    void ModifyPartner(const PartnerInfo& changes, const OptionalValue<UnixTime>& time) override;
    void UpdatePartnerHistory(const PartnerInfo& members) override;
    void RemovePartner(int32_t id, const OptionalValue<UnixTime>& time) override;
    void UndeletePartner(int32_t id) override;
    // PartnerIterator and the other iterator types are names taken from IPartnerPersistency.
    PartnerIterator EnumerateChildPartners(int32_t parentId, const PartnerFieldSet& fields) override;
    PartnerIterator EnumerateAllPartners() override;
    std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> EnumerateRemovedPartners(int32_t parentId, const UnixTime& start, const UnixTime& end) override;
    PartnerIterator EnumerateAncestorPartners(int32_t partnerId) override;
    AdvancedPropertiesIterator EnumerateAdvancedPartnerProperties(int32_t parentId) override;
    AdvancedPropertiesIterator EnumerateAdvancedPartnerPropertiesByPartnerIds(const std::set<int32_t>& partnerIds) override;
    PartnerIterator EnumeratePartnersAtTime(int32_t parentId, const UnixTime& time) override;
    PartnerVersionIterator EnumerateAllPartnerVersions(const PartnerFieldSet& fields) override;
    PartnerVersionIterator EnumeratePartnerVersions(int32_t partnerId, const PartnerFieldSet& fields) override;
    PartnerInfo GetLatestPartnerVersion(int32_t partnerId, OptionalValue<UnixTime>& activeSince) override;
    int32_t RegisterExternalPartnerProperty(const PartnerPropertyInfo& property) override;
    PartnerPropertyInfo GetPartnerPropertyByName(const std::string& name) override;
    std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> EnumeratePartnerProperties() override;
    PartnerPropertyInfo GetPartnerPropertyById(int32_t id) override;

private:
    // Sole owner of the object. Because of this unique_ptr member, the adapter cannot be copied.
    std::unique_ptr<PartnerPersistencySql> m_partners;
};
