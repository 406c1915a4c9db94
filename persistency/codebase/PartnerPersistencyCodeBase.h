#pragma once

#include <memory>
#include <functional>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/logging/ThreadGuard.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/codebase/PartnerMemoStore.h"
#include "persistency/interfaces/IAutoDeploymentPartnerSettingsPersistency.h"
#include "persistency/interfaces/IPartnerPersistency.h"

// One raw "partner" record as the partner migration copies it, with the
// text of its memo ("" when it has none).
struct PartnerRecordCodeBase {
    int32_t Id = 0;
    int32_t Actual = 0;
    int64_t Timestamp = 0;
    int32_t ModUserId = 0;
    int32_t PartnerId = 0;
    int32_t ParentId = 0;
    int32_t Level = 0;
    std::string Name;
    int32_t ChildServiceTypes = 0;
    int32_t ServiceType = 0;
    int32_t State = 0;
    int32_t LocationId = 0;
    int32_t PrivateFlags = 0;
    int32_t Flags = 0;
    std::string Country;
    int32_t BillingContactPersonId = 0;
    int64_t TrialRegistrationTime = 0;
    int64_t TrialExpirationTime = 0;
    int32_t RegionId = 0;
    int32_t ResponsibleUserId = 0;
    int32_t GreatPlainsId = 0;
    std::string AdvCode;
    std::string LocCode;
    int32_t ChannelPartnerId = 0;
    int32_t MailingOption = 0;
    std::string Memo;
    UnixTime CreationTime;
    std::string Uid;

    friend bool operator==(const PartnerRecordCodeBase&, const PartnerRecordCodeBase&) = default;
};

// The partners of the management model in four CodeBase tables of one
// folder: every change of a partner appends a version with its complete
// state, so any earlier state can be read back (see PartnerTables.h).
// Open converts files of the fourteen older "partner" structures and must
// run first, on the creating thread; the object and its enumerators are
// then used by that thread; its enumerators must go before it does. The
// automatic-deployment interface is carried but not offered: those
// settings have a class of their own.
class PartnerPersistencyCodeBaseToBeInherited : public ICodeBaseTableOpener,
                                                public IAutoDeploymentPartnerSettingsPersistency,
                                                public IPartnerPersistency {
public:
    // flushAfterEachChange: whether each appended version and the memo of a
    // new partner reach the disk at once.
    PartnerPersistencyCodeBaseToBeInherited(const CodeBaseTableFactory& factory, bool flushAfterEachChange);
    ~PartnerPersistencyCodeBaseToBeInherited() override;
    PartnerPersistencyCodeBaseToBeInherited(const PartnerPersistencyCodeBaseToBeInherited&) = delete;
    PartnerPersistencyCodeBaseToBeInherited& operator=(const PartnerPersistencyCodeBaseToBeInherited&) = delete;

    // The history, when given, converts "partner_state_change"; "partner"
    // converts with its own. A partner change a crash cut short is finished
    // or undone here, so every partner keeps one current version.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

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

    // Every record in Id order, old versions and removals included, records
    // carrying the deletion mark left out.
    std::unique_ptr<IForwardIterator<PartnerRecordCodeBase>> EnumeratePartnerRecords();

    // For the conversion of the oldest layout.
    CodeBaseTable& StateChangeTable() { return *m_stateChangeTable; }
    PartnerMemoStore& MemoStore() { return *m_memo; }

private:
    enum class VersionKind { New, Modification, Removal };

    void EnsurePartnerTablesOpen();
    // The current version found through a tag; the table stands on it.
    bool FindCurrentVersion(const char* tag, const std::string& key,
                            const std::function<bool(const PartnerInfo&)>& matches, PartnerInfo& found);
    // Id of the appended record.
    int32_t WriteVersion(VersionKind kind, const PartnerInfo& base, const OptionalValue<UnixTime>& time,
                         int32_t memoId, bool flush, const PartnerInfo* overlay);
    // Appends a version after the current one (on which the table stands),
    // which is superseded; a failure gives it back its place.
    void ReplaceCurrentVersion(VersionKind kind, const PartnerInfo& base, const OptionalValue<UnixTime>& time,
                               int32_t memoId, const PartnerInfo* overlay);
    void SetVersionState(int32_t recordId, int32_t actual, int32_t marker);
    void RepairInterruptedChanges();
    // -1 when the partner has no version at or before the time.
    int32_t GetPartnerVersionAtTime(int32_t id, const UnixTime& time, PartnerInfo& partner, int32_t& memoId);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_stateChangeTable;
    std::shared_ptr<CodeBaseTable> m_partnerTable;
    std::shared_ptr<CodeBaseTable> m_memoTable;
    std::shared_ptr<CodeBaseTable> m_propertyTable;
    std::shared_ptr<PartnerMemoStore> m_memo;
    bool m_flushAfterEachChange;
    std::unique_ptr<TableStructureHistory> m_history;
    ThreadGuard m_threadGuard;

};

class PartnerPersistencyCodeBase final : public PartnerPersistencyCodeBaseToBeInherited {
public:
    explicit PartnerPersistencyCodeBase(const CodeBaseTableFactory& factory)
        : PartnerPersistencyCodeBaseToBeInherited(factory, true) {}
};

// The older structures of "partner" and what each step writes; step 9
// rebuilds the versioned layout from the flat one and the state changes.
std::unique_ptr<TableStructureHistory> BuildPartnerTableHistory(PartnerPersistencyCodeBaseToBeInherited& partners);
