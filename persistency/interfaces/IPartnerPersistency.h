#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "core/util/IForwardIterator.h"
#include "core/util/IPairForwardIterator.h"
#include "model/PartnerCompanionRecords.h"
#include "model/PartnerEnumerations.h"
#include "model/PartnerInfo.h"
#include "model/PartnerSideRecords.h"

// The partners of the management model, kept as a chain of versions per
// partner: every change appends a version with the partner's complete state,
// so earlier states can be read back. A missing partner, version or property
// is reported by an exception; an operation an implementation does not offer
// throws NotImplementedException.
class IPartnerPersistency {
public:
    using PartnerIterator = std::unique_ptr<IForwardIterator<PartnerInfo>>;
    using PartnerVersionIterator = std::unique_ptr<IPairForwardIterator<PartnerInfo, OptionalValue<UnixTime>>>;
    using AdvancedPropertiesIterator = std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>>;

    // Returns the new partner's id (the record's own Id is ignored). A
    // current partner of the same name is a unique-constraint failure.
    virtual int32_t AddPartner(const PartnerInfo& partner, const OptionalValue<UnixTime>& time) = 0;
    // The current version, with every member.
    virtual PartnerInfo GetPartnerInfoByName(const std::string& name) = 0;
    virtual PartnerInfo GetPartnerInfoById(int32_t id) = 0;
    // The version in force at the time; with includeRemoved a partner
    // removed by then is returned as it was before its removal.
    virtual PartnerInfo GetPartnerInfoAtTime(int32_t id, const UnixTime& time, bool includeRemoved) = 0;
    // The current version's own columns; members kept beside them (company
    // texts, properties, feature restrictions...) may be left unset.
    virtual PartnerInfo GetPartnerRecordById(int32_t id) = 0;
    virtual PartnerInfo GetPartnerInfoByUid(const std::string& uid) = 0;
    // Appends a version: the current state with the specified members of
    // `changes` laid over it.
    virtual void ModifyPartner(const PartnerInfo& changes, const OptionalValue<UnixTime>& time) = 0;
    // Rewrites the given members in every version of the partner, without a
    // new version. The CodeBase side writes every specified member; the SQL
    // side only MailFrom and Company, the columns it lets change in place.
    virtual void UpdatePartnerHistory(const PartnerInfo& members) = 0;
    // Appends a removal version; the partner is no longer current.
    virtual void RemovePartner(int32_t id, const OptionalValue<UnixTime>& time) = 0;
    virtual void UndeletePartner(int32_t id) = 0;
    virtual PartnerIterator EnumerateChildPartners(int32_t parentId, const PartnerFieldSet& fields) = 0;
    virtual PartnerIterator EnumerateAllPartners() = 0;
    // Children of the parent removed within [start, end].
    virtual std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> EnumerateRemovedPartners(
        int32_t parentId, const UnixTime& start, const UnixTime& end) = 0;
    virtual PartnerIterator EnumerateAncestorPartners(int32_t partnerId) = 0;
    virtual AdvancedPropertiesIterator EnumerateAdvancedPartnerProperties(int32_t parentId) = 0;
    virtual AdvancedPropertiesIterator EnumerateAdvancedPartnerPropertiesByPartnerIds(
        const std::set<int32_t>& partnerIds) = 0;
    virtual PartnerIterator EnumeratePartnersAtTime(int32_t parentId, const UnixTime& time) = 0;
    // Every version with the time it became active.
    virtual PartnerVersionIterator EnumerateAllPartnerVersions(const PartnerFieldSet& fields) = 0;
    virtual PartnerVersionIterator EnumeratePartnerVersions(int32_t partnerId, const PartnerFieldSet& fields) = 0;
    // The newest version whatever its state (a removal included) and the
    // time it became active.
    virtual PartnerInfo GetLatestPartnerVersion(int32_t partnerId, OptionalValue<UnixTime>& activeSince) = 0;
    // Registers a property name; returns its id.
    virtual int32_t RegisterExternalPartnerProperty(const PartnerPropertyInfo& property) = 0;
    virtual PartnerPropertyInfo GetPartnerPropertyByName(const std::string& name) = 0;
    virtual std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> EnumeratePartnerProperties() = 0;
    virtual PartnerPropertyInfo GetPartnerPropertyById(int32_t id) = 0;
    virtual ~IPartnerPersistency() = default;

    // Other names callers use for the operations above.
    PartnerInfo GetPartnerInfo(const std::string& name) { return GetPartnerInfoByName(name); }
    PartnerInfo GetCurrentPartnerInfo(int32_t id) { return GetPartnerRecordById(id); }
    void UpdatePartnerCompanyInfo(const PartnerInfo& members) { UpdatePartnerHistory(members); }
    PartnerIterator EnumeratePartners() { return EnumerateAllPartners(); }
    AdvancedPropertiesIterator EnumerateAdvancedPartnerPropertiesInfos(int32_t parentId) {
        return EnumerateAdvancedPartnerProperties(parentId);
    }
    AdvancedPropertiesIterator EnumerateAdvancedPartnerPropertiesInfosByPartnerIds(const std::set<int32_t>& ids) {
        return EnumerateAdvancedPartnerPropertiesByPartnerIds(ids);
    }
    int32_t AddPartnerProperty(const PartnerPropertyInfo& property) {
        return RegisterExternalPartnerProperty(property);
    }
    PartnerPropertyInfo GetPartnerProperty(const std::string& name) { return GetPartnerPropertyByName(name); }
};
