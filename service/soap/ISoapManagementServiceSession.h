#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"
#include "core/config/Settings.h"
#include "model/AccountInfo.h"
#include "model/AccountStatisticsQuery.h"
#include "model/CustomColumnInfo.h"
#include "model/DoubleCheckAuthenticationStatus.h"
#include "model/EnvironmentRecords.h"
#include "model/PartnerCompanionRecords.h"
#include "model/PartnerInfo.h"
#include "model/ProductInfo.h"
#include "model/ShortLinkInfo.h"
#include "model/StorageInfo.h"
#include "model/StorageNodeInfo.h"
#include "model/UserInfo.h"

// The management session as every command sees it: one base interface for
// each group of the service's entities, the session's own operations on the
// first. Every implementation (one node over SOAP, the cluster-aware one,
// JSON) answers the same calls; an operation an implementation does not
// offer throws NotImplementedException naming it, before anything is sent.

// Logging in and out. Login returns 0 when logged in, 2 while a person's
// approval of the log-in is pending (authId then names it).
class ISessionLogin {
public:
    virtual int32_t Login(const std::string& partnerName, const std::string& userName,
                          const std::string& password, std::string& authId, UserInfo& user) = 0;
    virtual int32_t LoginWithAuthId(const std::string& authId, UserInfo& user) = 0;
    virtual void Logout() = 0;
    virtual ~ISessionLogin() = default;
};

// The approval (double check) of a log-in that the service holds back.
class IDoubleCheckService {
public:
    virtual void PushDoubleCheckNotification(const std::string& task) = 0;
    virtual void CancelAuthentication(const std::string& task) = 0;
    virtual DoubleCheckAuthenticationStatus GetDoubleCheckAuthenticationStatus(const std::string& task,
                                                                               UserInfo& user) = 0;
    virtual void LoginAbort() = 0;
    virtual ~IDoubleCheckService() = default;
};

// Backup accounts (adding and reading them so far). An output record passed
// as null is not asked for.
class IAccountService {
public:
    virtual AddAccountInfo AddAccount(const AccountInfo& accountInfo, const StorageNodeInfo* homeNodeInfo,
                                      const ShortLinkInfo* downloadLinkInfo) = 0;
    virtual AccountInfo GetAccountInfo(const std::string& name, const std::string& password,
                                       StorageNodeInfo* homeNodeInfo) = 0;
    virtual AccountInfo GetAccountInfoById(int32_t accountId, StorageNodeInfo* homeNodeInfo) = 0;
    virtual ~IAccountService() = default;
};

// Custom columns and their values per account.
class ICustomColumnService {
public:
    virtual CustomColumnInfo GetCustomColumnInfoById(int32_t customColumnId) = 0;
    virtual int32_t AddCustomColumn(const CustomColumnInfo& customColumn) = 0;
    virtual void ModifyCustomColumn(const CustomColumnInfo& customColumn) = 0;
    virtual void RemoveCustomColumn(int32_t customColumnId) = 0;
    virtual std::unique_ptr<IForwardIterator<CustomColumnInfo>> EnumerateCustomColumns(int32_t partnerId) = 0;
    virtual CustomColumnValues GetAccountCustomColumnValues(int32_t accountId) = 0;
    virtual void UpdateAccountCustomColumnValues(int32_t accountId, const CustomColumnValues& values) = 0;
    virtual ~ICustomColumnService() = default;
};

// Locations and regions.
class ILocationService {
public:
    virtual int32_t AddLocation(const LocationInfo& locationInfo) = 0;
    virtual LocationInfo GetLocationInfo(int32_t locationId) = 0;
    virtual LocationInfo GetLocationInfoByName(const std::string& locationName) = 0;
    virtual std::unique_ptr<IForwardIterator<LocationInfo>> EnumerateLocations() = 0;
    virtual int32_t AddRegion(const RegionInfo& regionInfo) = 0;
    virtual std::unique_ptr<IForwardIterator<RegionInfo>> EnumerateRegions() = 0;
    virtual ~ILocationService() = default;
};

// Account statistics (the two account listings so far); totals replace
// the caller's store.
class IStatisticsService {
public:
    virtual ~IStatisticsService() = default;
    virtual std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> EnumerateAccountHistoryStatistics(
        const AccountStatisticsQuery& query, UnixTime timeslice, Settings& totals) = 0;
    virtual std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> EnumerateAccountStatistics(
        const AccountStatisticsQuery& query, Settings& totals) = 0;
};

// Partners: listings, their states and the changes between them (so far). Times are
// seconds since 1970-01-01 UTC.
class IPartnerService {
public:
    // Returns the state the service reports, also one outside the known ones.
    virtual int32_t ChangePartnerState(int32_t partnerId, PartnerAction::Enum action, const std::string& reason) = 0;
    virtual std::unique_ptr<IForwardIterator<ServiceRecordC>> EnumeratePartnerStateTransitions() = 0;
    virtual std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>> EnumeratePartnerStatesByPeriod(
        UnixTime startTime, UnixTime endTime) = 0;
    virtual std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>> EnumerateUniquePartnerStatesByPeriod(
        UnixTime startTime, UnixTime endTime) = 0;
    // Only the selected fields of each partner are filled.
    virtual std::unique_ptr<IForwardIterator<PartnerInfo>> EnumeratePartners(int32_t parentPartnerId,
                                                                             bool fetchRecursively,
                                                                             const PartnerFieldSet& fields) = 0;
    virtual std::unique_ptr<IForwardIterator<PartnerInfo>> EnumerateAncestorPartners(int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<PartnerInfo>> EnumeratePartnersAtTime(int32_t parentPartnerId,
                                                                                   bool fetchRecursively,
                                                                                   UnixTime time) = 0;
    virtual std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> EnumerateRemovedPartners(int32_t parentPartnerId,
                                                                                           UnixTime startTime,
                                                                                           UnixTime endTime) = 0;
    virtual ~IPartnerService() = default;
};

// Storages and storage nodes (the account-node and statistics operations
// of this group are still to come).
class IStorageService {
public:
    virtual int32_t AddStorage(const StorageInfo& storageInfo) = 0;
    virtual void RemoveStorage(int32_t storageId) = 0;
    virtual StorageInfo GetStorageInfo(int32_t storageId) = 0;
    virtual std::unique_ptr<IForwardIterator<StorageInfo>> EnumerateStorages(int32_t partnerId) = 0;
    virtual int32_t AddStorageNode(const StorageNodeAccessInfo& storageNodeInfo) = 0;
    virtual std::unique_ptr<IForwardIterator<StorageNodeInfo>> EnumerateStorageNodes(int32_t storageId) = 0;
    virtual StorageNodeInfo GetStorageNodeInfo(int32_t storageNodeId) = 0;
    virtual void UpdateStorageNode(int32_t storageNodeId, const StorageNodeAccessInfo& updateWith) = 0;
    virtual void UpdateStorageNodeState(int32_t storageNodeId, const StorageNodeStateInfo& storageNodeStateInfo) = 0;
    virtual void UpdateStorageNodeMode(int32_t storageNodeId, const StorageNodeModeInfo& storageNodeModeInfo) = 0;
    virtual ~IStorageService() = default;
};

class ISoapManagementServiceSession : public ISessionLogin,
                                      public IDoubleCheckService,
                                      public IAccountService,
                                      public ICustomColumnService,
                                      public ILocationService,
                                      public IPartnerService,
                                      public IStatisticsService,
                                      public IStorageService {
public:
    virtual IAccountService* GetAccountService() = 0;
    virtual ICustomColumnService* GetCustomColumnService() = 0;
    virtual ILocationService* GetLocationService() = 0;
    virtual IPartnerService* GetPartnerService() = 0;
    virtual IStorageService* GetStorageService() = 0;
    virtual IStatisticsService* GetStatisticsService() = 0;
    virtual std::string GetCurrentVisa() = 0;
    virtual void SetCurrentVisa(const std::string& visa) = 0;
    // Connections made from now on accept replies whose XML namespaces
    // differ from the service's; the current one keeps its mode.
    virtual void IgnoreNamespaces() = 0;
};
