#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/config/ProxySettings.h"
#include "core/logging/BrandingIdentityPair.h"
#include "net/management/IManagementNodeProvider.h"
#include "service/soap/ISoapManagementServiceSession.h"
#include "service/soap/SoapCallKind.h"
#include "service/soap/SoapTransport.h"

class Exception;

// The management session of the cloud commands: every operation goes to
// the per-node SOAP session of the node that served last, and moves on to
// the next node of the provider when that node cannot be reached or answers
// 6305 (its database revision does not fit the cluster's). When no node is
// left the caller gets ManagementServiceUnavailableException (1704). One
// thread at a time; the provider, the callback and the identity pair must
// outlive the session.
class ClusterAwareSoapManagementServiceSession : public ISoapManagementServiceSession {
public:
    using LoginCallback = std::function<void()>;
    using SessionCreator =
        std::function<std::unique_ptr<ISoapManagementServiceSession>(const ManagementNodeLocation& node)>;

    ClusterAwareSoapManagementServiceSession(IManagementNodeProvider* nodeProvider, std::string applicationName,
                                             LoginCallback loginCallback, int32_t doubleCheck,
                                             const BrandingIdentityPair* identity, const SessionOptions& options,
                                             uint64_t retryCount);
    ClusterAwareSoapManagementServiceSession(IManagementNodeProvider* nodeProvider, std::string visa,
                                             std::string applicationName, LoginCallback loginCallback,
                                             int32_t doubleCheck, const BrandingIdentityPair* identity,
                                             const SessionOptions& options, uint64_t retryCount);
    ~ClusterAwareSoapManagementServiceSession() override;
    ClusterAwareSoapManagementServiceSession(const ClusterAwareSoapManagementServiceSession&) = delete;
    ClusterAwareSoapManagementServiceSession& operator=(const ClusterAwareSoapManagementServiceSession&) = delete;

    // Waits of every per-node session made from now on (tests shorten them).
    void SetCallTimeouts(const SoapCallTimeouts& timeouts) { m_timeouts = timeouts; }
    // Makes the per-node sessions instead of CreateSession (tests).
    void SetSessionCreator(SessionCreator creator) { m_sessionCreator = std::move(creator); }
    const ManagementNodeLocation& CurrentNode() const { return m_node; }

    // A new per-node SOAP session for the node: from the construction visa
    // when there is one, else from the stored credentials.
    std::unique_ptr<ISoapManagementServiceSession> CreateSession(const ManagementNodeLocation& node) const;
    // "https://" host[:port] "/" and the service path of the branding file.
    static std::string MakeNodeServiceUrl(const ManagementNodeLocation& node);

    // ISoapManagementServiceSession: the accessors, the visa and the namespace mode.
    IAccountService* GetAccountService() override { return this; }
    ICustomColumnService* GetCustomColumnService() override { return this; }
    ILocationService* GetLocationService() override { return this; }
    IPartnerService* GetPartnerService() override { return this; }
    IStorageService* GetStorageService() override { return this; }
    IStatisticsService* GetStatisticsService() override { return this; }
    std::string GetCurrentVisa() override;
    void SetCurrentVisa(const std::string& visa) override;
    void IgnoreNamespaces() override { m_ignoreNamespaces = true; }

    // ISessionLogin
    int32_t Login(const std::string& partnerName, const std::string& userName, const std::string& password,
                  std::string& authId, UserInfo& user) override;
    int32_t LoginWithAuthId(const std::string& authId, UserInfo& user) override;
    void Logout() override;
    // IDoubleCheckService
    void PushDoubleCheckNotification(const std::string& task) override;
    void CancelAuthentication(const std::string& task) override;
    DoubleCheckAuthenticationStatus GetDoubleCheckAuthenticationStatus(const std::string& task,
                                                                       UserInfo& user) override;
    void LoginAbort() override;
    // IAccountService
    AddAccountInfo AddAccount(const AccountInfo& accountInfo, const StorageNodeInfo* homeNodeInfo,
                              const ShortLinkInfo* downloadLinkInfo) override;
    AccountInfo GetAccountInfo(const std::string& name, const std::string& password,
                               StorageNodeInfo* homeNodeInfo) override;
    AccountInfo GetAccountInfoById(int32_t accountId, StorageNodeInfo* homeNodeInfo) override;
    // ICustomColumnService
    CustomColumnInfo GetCustomColumnInfoById(int32_t customColumnId) override;
    int32_t AddCustomColumn(const CustomColumnInfo& customColumn) override;
    void ModifyCustomColumn(const CustomColumnInfo& customColumn) override;
    void RemoveCustomColumn(int32_t customColumnId) override;
    std::unique_ptr<IForwardIterator<CustomColumnInfo>> EnumerateCustomColumns(int32_t partnerId) override;
    CustomColumnValues GetAccountCustomColumnValues(int32_t accountId) override;
    void UpdateAccountCustomColumnValues(int32_t accountId, const CustomColumnValues& values) override;
    // ILocationService
    int32_t AddLocation(const LocationInfo& locationInfo) override;
    LocationInfo GetLocationInfo(int32_t locationId) override;
    LocationInfo GetLocationInfoByName(const std::string& locationName) override;
    std::unique_ptr<IForwardIterator<LocationInfo>> EnumerateLocations() override;
    int32_t AddRegion(const RegionInfo& regionInfo) override;
    std::unique_ptr<IForwardIterator<RegionInfo>> EnumerateRegions() override;
    // IStatisticsService
    std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> EnumerateAccountHistoryStatistics(
        const AccountStatisticsQuery& query, UnixTime timeslice, Settings& totals) override;
    std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> EnumerateAccountStatistics(
        const AccountStatisticsQuery& query, Settings& totals) override;
    // IPartnerService
    int32_t ChangePartnerState(int32_t partnerId, PartnerAction::Enum action, const std::string& reason) override;
    std::unique_ptr<IForwardIterator<ServiceRecordC>> EnumeratePartnerStateTransitions() override;
    std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>> EnumeratePartnerStatesByPeriod(
        UnixTime startTime, UnixTime endTime) override;
    std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>> EnumerateUniquePartnerStatesByPeriod(
        UnixTime startTime, UnixTime endTime) override;
    std::unique_ptr<IForwardIterator<PartnerInfo>> EnumeratePartners(int32_t parentPartnerId, bool fetchRecursively,
                                                                     const PartnerFieldSet& fields) override;
    std::unique_ptr<IForwardIterator<PartnerInfo>> EnumerateAncestorPartners(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<PartnerInfo>> EnumeratePartnersAtTime(int32_t parentPartnerId,
                                                                           bool fetchRecursively,
                                                                           UnixTime time) override;
    std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> EnumerateRemovedPartners(int32_t parentPartnerId,
                                                                                   UnixTime startTime,
                                                                                   UnixTime endTime) override;
    // IStorageService
    int32_t AddStorage(const StorageInfo& storageInfo) override;
    void RemoveStorage(int32_t storageId) override;
    StorageInfo GetStorageInfo(int32_t storageId) override;
    std::unique_ptr<IForwardIterator<StorageInfo>> EnumerateStorages(int32_t partnerId) override;
    int32_t AddStorageNode(const StorageNodeAccessInfo& storageNodeInfo) override;
    std::unique_ptr<IForwardIterator<StorageNodeInfo>> EnumerateStorageNodes(int32_t storageId) override;
    StorageNodeInfo GetStorageNodeInfo(int32_t storageNodeId) override;
    void UpdateStorageNode(int32_t storageNodeId, const StorageNodeAccessInfo& updateWith) override;
    void UpdateStorageNodeState(int32_t storageNodeId, const StorageNodeStateInfo& storageNodeStateInfo) override;
    void UpdateStorageNodeMode(int32_t storageNodeId, const StorageNodeModeInfo& storageNodeModeInfo) override;

private:
    struct NodeIteration {
        std::unique_ptr<ISoapManagementServiceSession> keptSession;
        ManagementNodeLocation keptNode;
        std::unique_ptr<IForwardIterator<ManagementNodeLocation>> enumerator;
    };

    std::unique_ptr<IForwardIterator<ManagementNodeLocation>> RefreshNodes();
    bool NextNode(NodeIteration& iteration);
    // True for a failure after which the next node is to be tried.
    static bool IsNodeSwitchError(const Exception& failure, SoapCallKind kind);
    static void LogNodeFailure(const char* operationName, const ManagementNodeLocation& node, const Exception& failure);
    [[noreturn]] static void ThrowNoNodeLeft(const std::string& lastError);

    // Runs the call on the node that served last, then on the provider's
    // nodes in turn, until one answers or fails with a failure that does not
    // switch node.
    template <typename Call>
    auto CallOnNodes(const char* operationName, SoapCallKind kind, Call call)
        -> decltype(call(std::declval<ISoapManagementServiceSession&>()));

    IManagementNodeProvider* m_nodeProvider;
    std::unique_ptr<ISoapManagementServiceSession> m_session;
    ManagementNodeLocation m_node;
    std::string m_applicationName;
    LoginCallback m_loginCallback;
    int32_t m_doubleCheck;
    const BrandingIdentityPair* m_identity;
    SessionOptions m_sessionOptions;
    uint64_t m_retryCount;
    std::string m_visa;
    int64_t m_lastRefreshSeconds;
    std::string m_partnerName;
    std::string m_userName;
    std::string m_password;
    bool m_ignoreNamespaces = false;
    std::optional<SoapCallTimeouts> m_timeouts;
    SessionCreator m_sessionCreator;
};

#include "service/cluster/ClusterAwareCallOnNodes.h"
