#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/IAutoDeploymentPartnerSettingsPersistency.h"
#include "persistency/interfaces/IPartnerPersistency.h"
#include "persistency/schema/PartnerRecords.h"

// The partners of the management database over SQL, versioned: the table
// Partner gives each partner its identifier, PartnerVersion holds one row
// per state of the partner. A change closes the current version (its
// ActiveUntil becomes the change time) and appends the new one; a failed
// append reopens what was closed. The automatic-deployment state is a
// column of the current version, so changing it is a partner change too.
// The connection is borrowed; no transaction is opened here.
class PartnerPersistencySql : public IAutoDeploymentPartnerSettingsPersistency, public IPartnerPersistency {
public:
    static constexpr int32_t PartnerIdBulkInsertCollectionSize = 200;
    static constexpr int32_t PartnerVersionBulkInsertCollectionSize = 50;

    explicit PartnerPersistencySql(db::Connection& connection);

    // IAutoDeploymentPartnerSettingsPersistency
    void AddAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings& settings) override;
    void ModifyAutoDeploymentPartnerSettings(const AutoDeploymentPartnerSettings& settings) override;
    bool FindAutoDeploymentPartnerSettings(int32_t partnerId, AutoDeploymentPartnerSettings& settings) override;

    // IPartnerPersistency
    int32_t AddPartner(const PartnerInfo& partner, const OptionalValue<UnixTime>& time) override;
    PartnerInfo GetPartnerInfoByName(const std::string& name) override;
    PartnerInfo GetPartnerInfoById(int32_t id) override;
    PartnerInfo GetPartnerInfoAtTime(int32_t id, const UnixTime& time, bool includeRemoved) override;
    PartnerInfo GetPartnerRecordById(int32_t id) override;
    PartnerInfo GetPartnerInfoByUid(const std::string& uid) override;
    void ModifyPartner(const PartnerInfo& changes, const OptionalValue<UnixTime>& time) override;
    // Rewrites MailFrom and the company in every version of the partner.
    void UpdatePartnerHistory(const PartnerInfo& members) override;
    void RemovePartner(int32_t id, const OptionalValue<UnixTime>& time) override;
    void UndeletePartner(int32_t id) override;
    PartnerIterator EnumerateChildPartners(int32_t parentId, const PartnerFieldSet& fields) override;
    PartnerIterator EnumerateAllPartners() override;
    std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> EnumerateRemovedPartners(int32_t parentId,
                                                                                   const UnixTime& start,
                                                                                   const UnixTime& end) override;
    PartnerIterator EnumerateAncestorPartners(int32_t partnerId) override;
    AdvancedPropertiesIterator EnumerateAdvancedPartnerProperties(int32_t parentId) override;
    AdvancedPropertiesIterator EnumerateAdvancedPartnerPropertiesByPartnerIds(
        const std::set<int32_t>& partnerIds) override;
    PartnerIterator EnumeratePartnersAtTime(int32_t parentId, const UnixTime& time) override;
    PartnerVersionIterator EnumerateAllPartnerVersions(const PartnerFieldSet& fields) override;
    PartnerVersionIterator EnumeratePartnerVersions(int32_t partnerId, const PartnerFieldSet& fields) override;
    PartnerInfo GetLatestPartnerVersion(int32_t partnerId, OptionalValue<UnixTime>& activeSince) override;
    int32_t RegisterExternalPartnerProperty(const PartnerPropertyInfo& property) override;
    PartnerPropertyInfo GetPartnerPropertyByName(const std::string& name) override;
    std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> EnumeratePartnerProperties() override;
    PartnerPropertyInfo GetPartnerPropertyById(int32_t id) override;

    // The current version with its automatic-deployment state; none is
    // db::EntityNotFoundException "Partner #<id> not found in the database".
    PartnerVersionRecordWithAutoDeployState ReadCurrentPartnerVersion(int32_t partnerId);

    // The partner migration's writers: rows with their own identifiers.
    void InsertPartnerIdRow(int32_t partnerId);
    void InsertPartnerIdRows(std::span<const int32_t> partnerIds);
    void InsertPartnerVersionRow(const PartnerRow& row);
    void InsertPartnerVersionRows(std::span<const PartnerRow> rows);

private:
    std::optional<PartnerInfo> FindCurrentPartner(int32_t id);
    void CheckTokenUnused(const OptionalValue<std::string>& token, const OptionalValue<int32_t>& ownId);
    // Closes the current version at the time and appends the record in its
    // place; a failed append reopens the closed version (restoreText names
    // the operation in the log line of a failed reopening).
    void ReplaceCurrentVersion(const PartnerVersionRecordWithAutoDeployState& record, int64_t time,
                               const char* restoreText);
    // Runs the version-closing update: ActiveUntil = value where the
    // partner's version open until `until`.
    void CloseVersion(int32_t partnerId, int64_t value, int64_t until);
    int64_t InsertVersion(const PartnerVersionRecordWithAutoDeployState& record);

    db::Connection* m_connection;
};

