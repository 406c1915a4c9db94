#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/base/Exception.h"
#include "core/config/ProxySettings.h"
#include "core/logging/BrandingIdentityPair.h"
#include "service/soap/ISoapManagementServiceSession.h"
#include "service/soap/SoapCallKind.h"
#include "service/soap/SoapClientContext.h"
#include "service/soap/SoapTransport.h"

class ManagementServiceProxy;

// The management session with one management node over SOAP. It logs in
// (plainly, or through the exchange that may wait for a person's
// approval), sends its visa with every call and keeps the one each reply
// renews, reconnects after a lost connection and logs in again when the
// service no longer knows the visa. One thread at a time.
class SoapManagementServiceSession : public ISoapManagementServiceSession {
public:
    using LoginListener = std::function<void()>;

    // With stored credentials: not connected; the first call logs in.
    SoapManagementServiceSession(std::string serviceUrl, std::string partnerName, std::string userName,
                                 std::string password, std::string applicationName, LoginListener loginListener,
                                 int32_t loginMode, const BrandingIdentityPair& identity,
                                 const SessionOptions& sessionOptions, uint64_t retryCount, bool ignoreNamespaces);
    // Without credentials: not connected until Login.
    SoapManagementServiceSession(std::string serviceUrl, std::string applicationName, LoginListener loginListener,
                                 int32_t loginMode, const BrandingIdentityPair& identity,
                                 const SessionOptions& sessionOptions, uint64_t retryCount, bool ignoreNamespaces);
    // With a visa: connected at once, no stored credentials, so neither a
    // lost connection nor an unknown visa is retried.
    struct WithVisa {};
    SoapManagementServiceSession(WithVisa, std::string serviceUrl, std::string visa, std::string applicationName,
                                 LoginListener loginListener, int32_t loginMode, const BrandingIdentityPair& identity,
                                 const SessionOptions& sessionOptions, uint64_t retryCount);
    ~SoapManagementServiceSession() override;
    SoapManagementServiceSession(const SoapManagementServiceSession&) = delete;
    SoapManagementServiceSession& operator=(const SoapManagementServiceSession&) = delete;

    // Waits of every connection made from now on (tests shorten them).
    void SetCallTimeouts(const SoapCallTimeouts& timeouts) { m_timeouts = timeouts; }
    bool IsConnected() const { return m_proxy != nullptr; }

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

    // ISoapManagementServiceSession
    IAccountService* GetAccountService() override { return this; }
    ICustomColumnService* GetCustomColumnService() override { return this; }
    ILocationService* GetLocationService() override { return this; }
    IPartnerService* GetPartnerService() override { return this; }
    IStorageService* GetStorageService() override { return this; }
    IStatisticsService* GetStatisticsService() override { return this; }
    std::string GetCurrentVisa() override { return m_visa; }
    void SetCurrentVisa(const std::string& visa) override { m_visa = visa; }
    void IgnoreNamespaces() override { m_ignoreNamespaces = true; }

    static std::unique_ptr<SoapClientContext> CreateResultContext();

    // The one road of every operation to the service: sends the visa,
    // keeps the renewed one, reconnects after a lost connection and logs in
    // again after 1701 or when not connected, at most retry count + 1
    // attempts; then the response's memory moves into the result context.
    // A Changing call is not sent again once a lost connection may have
    // followed its sending.
    template <typename Request, typename Response, typename Operation>
    void MakeSoapCall(SoapClientContext& result, Operation operation, const char* operationName,
                      SoapCallKind kind, Request* request, Response& response);

private:
    std::unique_ptr<ManagementServiceProxy> CreateProxy() const;
    ManagementServiceProxy& GetManagementService();
    int32_t LoginWithStoredCredentials(UserInfo& user, std::string& authId);
    int32_t LoginExchange(ManagementServiceProxy& proxy, std::string& authId);
    void StoreResult(int code, const std::string& visa, ManagementServiceProxy& proxy);
    void RestoreCredentials();
    UserInfo MakeUserInfoFromVisa() const;

    // Steps of MakeSoapCall that do not depend on the message types.
    struct CallAttempt;
    void BeginAttempt(ManagementServiceProxy& proxy);
    void EndAttempt(int code, ManagementServiceProxy& proxy);
    // True when the call is to be tried again; rethrows otherwise.
    bool HandleLostConnection(const char* operationName, SoapCallKind kind, uint64_t attempt, bool last);
    bool HandleFailure(const Exception& failure, bool last);
    void MoveResponse(SoapClientContext& result);

    std::string m_serviceUrl;
    SessionOptions m_sessionOptions;
    uint64_t m_retryCount;
    std::string m_visa;
    std::unique_ptr<ManagementServiceProxy> m_proxy;
    std::unique_ptr<ManagementServiceProxy> m_previousProxy;
    LoginListener m_loginListener;
    int32_t m_loginMode;
    std::string m_partnerName;
    std::string m_userName;
    std::string m_password;
    std::string m_savedPartnerName;
    std::string m_savedUserName;
    std::string m_savedPassword;
    std::string m_applicationName;
    BrandingIdentityPair m_identity;
    bool m_ignoreNamespaces;
    bool m_doubleCheckPending = false;
    bool m_savedDoubleCheckPending = false;
    // Between a log-in that started an approval and its end (granted,
    // abandoned or replaced by another log-in).
    bool m_approvalInProgress = false;
    SoapCallTimeouts m_timeouts;
    std::function<void()> m_pendingLoginHandler = [] {};
    std::function<void()> m_postCallHandler = [] {};
};

#include "service/soap/SoapManagementServiceSessionCall.h"
