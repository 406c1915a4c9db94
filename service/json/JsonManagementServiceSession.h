/*
 * Declares the JSON-RPC management session, which serves every service interface from one object,
 * and the observer it tells of log-ins. Each operation funnels into Call, which orders the nodes
 * with WalkOrder and hands them one by one to CallOnNode. CallOnNode owns the retries, the waits
 * and the re-login on one node, and Call decides whether a failure moves on to the next node. The
 * current node, the visa, the stored credentials and the re-login flag persist between calls, so
 * one call's outcome decides where and how the next one starts. Login must have run for re-login
 * to work, since CallOnNode only logs in again when a user name is stored.
 */
#pragma once

#include <json/value.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/config/ManagementStallLimit.h"
#include "core/util/Uri.h"
#include "service/json/IJsonMethodCaller.h"
#include "service/json/IDoubleCheckRegistrationService.h"
#include "service/json/IViewDeliveryService.h"
#include "service/json/JsonRpcClient.h"
#include "service/soap/ISoapManagementServiceSession.h"

// Told after every log-in the caller asked for (not after a re-login).
class IManagementLoginObserver {
public:
    // Called by Login only after CallLogin has returned and the new visa passes HasVisaIdentity.
    // It is not called when Login throws, nor on the re-login inside CallOnNode, which calls
    // CallLogin directly.
    virtual void OnLogin() = 0;
    virtual ~IManagementLoginObserver() = default;
};

// The management session over JSON-RPC at "<server>/jsonapi". Every
// operation goes through Call, which sends the session's visa, keeps the
// visa of each reply (the current one when a reply has none), retries what
// cannot double an effect and logs in again, once, when the service no
// longer knows the visa (1701). Given several management nodes, a call the
// node could not serve (unreachable where the request surely did not
// leave or may be repeated, a 503, the service's 6305) goes on to the
// next node, and the node that served last serves the next call. A node
// that stalls (sends nothing, or too little, for a whole stall, or never
// completes the TLS handshake) is not asked again in that call, and from
// then on this session and every one made later in the process ask it
// last, even when its failure went to the caller. A call that may change
// something and may have reached the service before its connection broke
// is not sent again, and its error says so. Used by
// one thread at a time. Operations the JSON interface does not carry (the
// double-check log-in group) throw NotImplementedException naming
// themselves, before anything is sent.
class JsonManagementServiceSession : public IJsonMethodCaller,
                                     public ISoapManagementServiceSession,
                                     public IViewDeliveryService,
                                     public IDoubleCheckRegistrationService {
public:
    // Attempts per node for one call, the first included. With 5, a read that keeps getting 503
    // goes out five times on one node. SessionRetryWait gives the waits between those attempts as
    // 250, 500, 1000 and 2000 ms, each passed through ManagementRetryPauseMilliseconds, unless the
    // fail-over budget runs out first. A value of 0 or 1 allows no retry, because the first
    // failure already meets the limit.
    static constexpr uint64_t kAttempts = 5;

    // The observer may be null.
    JsonManagementServiceSession(std::unique_ptr<JsonRpcClient> connection, std::string visa,
                                 IManagementLoginObserver* observer, uint64_t attempts = kAttempts);
    // One connection a management node, in the order they are tried; at least one.
    JsonManagementServiceSession(std::vector<std::unique_ptr<JsonRpcClient>> nodes, std::string visa,
                                 IManagementLoginObserver* observer, uint64_t attempts = kAttempts);

    // Sets m_node before each CallOnNode, so the node that succeeds stays current for the next
    // call. A failure moves on only when there are several nodes and IsNodeSwitchFailure accepts
    // it. Otherwise it is rethrown unchanged, and if the node stalled, m_node first moves to the
    // next entry of the walk. When every node fails in a switchable way, m_node returns to the
    // walk's first entry, and ManagementServiceUnavailableException carries the last node's
    // message. Example: three nodes with m_node 1 give the rotation 1, 2, 0 before stalled nodes
    // move back. If node 1 keeps answering 503 to a change and node 2 then succeeds, the next call
    // starts at 2.
    void Call(const std::string& method, const Json::Value& params, Json::Value& result) override;

    // The time one call may spend on retries across the nodes (tests
    // shorten it); every node is still asked once.
    void SetFailOverBudget(std::chrono::milliseconds budget) { m_failOverBudget = budget; }

    // Every service getter returns this same object, so all the services share one visa, one node
    // list and one retry state, and the pointers stay valid only as long as the session.
    IAccountService* GetAccountService() override { return this; }
    ICustomColumnService* GetCustomColumnService() override { return this; }
    ILocationService* GetLocationService() override { return this; }
    IPartnerService* GetPartnerService() override { return this; }
    IProductService* GetProductService() override { return this; }
    IStorageService* GetStorageService() override { return this; }
    IUserService* GetUserService() override { return this; }
    IJobService* GetJobService() override { return this; }
    IContactNoteService* GetContactNoteService() override { return this; }
    IAuditService* GetAuditService() override { return this; }
    IRemoteInstallationService* GetRemoteInstallationService() override { return this; }
    IPartnerStatisticsService* GetPartnerStatisticsService() override { return this; }
    INotificationService* GetNotificationService() override { return this; }
    IStatisticsService* GetStatisticsService() override { return this; }
    IReportService* GetReportService() override { return this; }
    IDetalizationService* GetDetalizationService() override { return this; }
    // Only this protocol carries view deliveries.
    IViewDeliveryService* GetViewDeliveryService() { return this; }
    // Neither of these two getters overrides a base member, so a caller that holds only an
    // ISoapManagementServiceSession does not reach them through a virtual call.
    IDoubleCheckRegistrationService* GetDoubleCheckRegistrationService() { return this; }

    // ISessionLogin
    int32_t Login(const std::string& partnerName, const std::string& userName, const std::string& password,
                  std::string& authId, UserInfo& user) override;
    int32_t LoginWithAuthId(const std::string& authId, UserInfo& user) override;
    // Only clears the visa: nothing is sent, and the stored partner, user name and password
    // remain. A later call that the service answers with 1701 can therefore still log in again by
    // itself.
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
    std::string GetAutoDeployCommandLine(int32_t partnerId, const OptionalNonEmptyString& profileName) override;
    void ModifyAccount(const AccountInfo& accountInfo, bool forceRemoveCustomColumnValuesInOldScope) override;
    ModifyAccountsBatchResult ModifyAccountsBatch(const std::set<int32_t>& accountIds,
                                                  const AccountInfo& accountInfo) override;
    void RemoveAccount(int32_t accountId) override;
    int32_t ReturnAccountToHomeLocation(int32_t accountId) override;
    AccountInfo GetAccountInfo(const std::string& name, const std::string& password,
                               StorageNodeInfo* homeNodeInfo) override;
    AccountInfo GetAccountInfoById(int32_t accountId, StorageNodeInfo* homeNodeInfo) override;
    AccountInfo GetAccountInfoByIdWithRemoved(int32_t accountId) override;
    AccountInfo GetAccountInfoByToken(const std::string& token, AccountStorageInfo& accountStorageInfo) override;
    int32_t GetAccountId(const std::string& accountName, const std::string& accountPassword) override;
    void GetAccountFeatures(int32_t accountId, FeatureMap& features) override;
    void SetAccountFeatures(int32_t accountId, const FeatureMap& features) override;
    std::string GetClientSoftwareShortLink(const std::string& verb, int32_t verbPin) override;
    void GetDownloadLinkVerb(int32_t accountId, const ShortLinkInfo& downloadLinkInfo, OptionalValue<std::string>& verb,
                             OptionalValue<int32_t>& verbPin) override;
    std::string GetRemoteClientConnectionLocator(int32_t accountId) override;
    std::unique_ptr<IForwardIterator<AccountInfo>> EnumerateAccounts(int32_t partnerId) override;
    std::string GenerateReinstallationPassphrase(int32_t accountId) override;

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

    // IPartnerService
    std::string GetRootPartnerName() override;
    PartnerInfo GetPartnerInfo(const std::string& name) override;
    PartnerInfo GetPartnerInfoById(int32_t partnerId) override;
    PartnerInfo GetPartnerInfoByUid(const std::string& partnerUid) override;
    int32_t AddPartner(const PartnerInfo& partnerInfo, bool createDefaultAccount) override;
    int32_t AddPartnerEx(const PartnerInfo& partnerInfo, bool createDefaultAccount,
                         std::string& resetPasswordUrl) override;
    void ModifyPartner(const PartnerInfo& partnerInfo, bool forceRemoveCustomColumnValuesInOldScope) override;
    void RemovePartner(int32_t partnerId) override;
    int32_t ChangePartnerState(int32_t partnerId, PartnerAction::Enum action, const std::string& reason) override;
    std::unique_ptr<IForwardIterator<ServiceRecordC>> EnumeratePartnerStateTransitions() override;
    PartnerTreeNode GetPartnerTree(int32_t partnerId, const PartnerFieldSet& fields, const std::string& filter,
                                   int32_t childrenLimit, const PartnerFilter& partnerFilter) override;
    PartnerTreeNode EnumerateChildPartners(int32_t partnerId, const PartnerFieldSet& fields, const ListRange& range,
                                           const PartnerFilter& partnerFilter) override;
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
    std::unique_ptr<IForwardIterator<PartnerHistoryEntry>> GetPartnerInfoHistory(
        int32_t partnerId, const PartnerFieldSet& fields) override;
    void ResetFeaturesRestrictions(int32_t partnerId) override;
    void RegisterExternalPartnerProperty(const RegisterPartnerProperty& partnerProperty) override;
    std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> EnumerateRemovedPartners(int32_t parentPartnerId,
                                                                                   UnixTime startTime,
                                                                                   UnixTime endTime) override;
    std::string RegeneratePartnerUid(int32_t partnerId) override;
    bool IsDoubleCheckAvailable(int32_t partnerId) override;
    bool IsDirectDebtorPartner(int32_t partnerId) override;

    // IContactPersonService
    ContactPersonInfo GetContactPersonInfoById(int32_t contactPersonId) override;
    int32_t AddContactPerson(const ContactPersonInfo& contactPersonInfo) override;
    void ModifyContactPerson(const ContactPersonInfo& contactPersonInfo) override;
    void RemoveContactPerson(int32_t contactPersonId) override;
    std::unique_ptr<IForwardIterator<ContactPersonInfo>> EnumerateContactPersons(
        const std::set<int32_t>& partnerIds) override;
    std::unique_ptr<IForwardIterator<ContactPersonInfo>> EnumerateBillingContactPersons(
        int32_t parentPartnerId, PartnerDepth::Enum depth) override;
    std::unique_ptr<IForwardIterator<ContactPersonInfo>> EnumerateAllContactPersons(
        int32_t rootPartnerId, const ContactPersonTypeSet& contactPersonTypes, bool applyMailingOption) override;

    // IPartnerBrandingService
    void GetPartnerBranding(int32_t partnerId, ArchiveInfo& brandingArchive) override;
    void SetPartnerBranding(int32_t partnerId, const ArchiveInfo& brandingArchive) override;
    void GetPartnerWebBranding(int32_t partnerId, ArchiveInfo& webBrandingArchive) override;
    void SetPartnerWebBranding(int32_t partnerId, const ArchiveInfo& webBrandingArchive) override;
    bool IsSimsPluginEnabled(int32_t partnerId) override;
    bool IsSimsPluginEnabledForAnyChild(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<Version>> EnumerateAllowedUpdatePackageVersions(int32_t partnerId) override;

    // IPartnerPropertiesService
    std::string GetPartnerUrl(int32_t partnerId, PartnerUrlType::Enum urlType) override;
    void SetPartnerUrl(int32_t partnerId, PartnerUrlType::Enum urlType, const std::string& url) override;
    std::unique_ptr<IForwardIterator<PartnerUrlInfo>> EnumeratePartnerUrls(int32_t partnerId) override;
    std::string GetPartnerPriceCurrency(int32_t partnerId) override;
    void SetPartnerPriceCurrency(int32_t partnerId, const std::string& currency) override;
    void SetEndCustomerPrice(int32_t partnerId, const EndCustomerPriceInfo& endCustomerPrice) override;
    std::unique_ptr<IForwardIterator<EndCustomerPriceInfo>> EnumerateEndCustomerPrices(int32_t partnerId) override;
    AdvancedPartnerPropertiesInfo GetAdvancedPartnerProperties(int32_t partnerId) override;
    void SetAdvancedPartnerProperties(int32_t partnerId,
                                      const AdvancedPartnerPropertiesInfo& advancedPartnerPropertiesInfo) override;
    std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>> EnumerateAdvancedPartnerPropertiesInfos(
        int32_t parentPartnerId, bool fetchRecursively) override;
    std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>>
    EnumerateAdvancedPartnerPropertiesInfosByPartnerIds(const std::set<int32_t>& partnerIds) override;
    std::unique_ptr<IForwardIterator<PartnerInfo>> EnumerateExternalPartnerProperties(
        const std::set<int32_t>& partnerIds) override;
    std::unique_ptr<IForwardIterator<PartnerProperty>> EnumerateInheritedExternalPartnerProperties(
        int32_t partnerId) override;
    PartnerUsersLoginInfo GetPartnerUsersLoginTimes(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<PartnerUsersLoginInfo>> EnumeratePartnerUsersLoginTimes(
        const std::set<int32_t>& partnerIds) override;
    std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> EnumeratePartnerProperties() override;

    // IContactNoteService
    ContactNoteInfo GetContactNoteInfo(int32_t contactNoteId) override;
    int32_t AddContactNote(const ContactNoteInfo& contactNoteInfo) override;
    void ModifyContactNote(const ContactNoteInfo& contactNoteInfo) override;
    void RemoveContactNote(int32_t contactNoteId) override;
    std::unique_ptr<IForwardIterator<DetailedContactNoteInfo>> EnumerateContactNotes(int32_t partnerId) override;
    LastContactNotes EnumerateLastContactNotes(const std::set<int32_t>& partners) override;

    // IAutoDeploymentService
    void ModifyAutoDeploymentPartnerState(int32_t partnerId, int32_t autoDeploymentState) override;
    int32_t GetAutoDeploymentPartnerState(int32_t partnerId) override;
    bool IsAutoDeploymentAllowedForPartner(int32_t partnerId) override;

    // IProductService
    int32_t AddProduct(const ProductInfo& productInfo) override;
    void ModifyProduct(const ProductInfo& productInfo) override;
    ProductInfo GetProductInfo(int32_t productId, bool returnModifiedFeaturesOnly) override;
    ProductInfo GetProductInfoWithExtraFeatures(int32_t productId, bool returnModifiedFeaturesOnly) override;
    void RemoveProduct(int32_t productId) override;
    std::unique_ptr<IForwardIterator<ProductInfo>> EnumerateProducts(int32_t partnerId, bool currentPartnerOnly,
                                                                     FeatureMap& restrictions) override;
    bool FindProductByName(int32_t partnerId, const std::string& name, ProductInfo& product) override;
    std::unique_ptr<IForwardIterator<FeatureInfo>> EnumerateFeatures(int32_t partnerId) override;

    // IUserService
    UserInfo GetUserInfo(int32_t partnerId, const std::string& nameOrEmail, const std::string& password) override;
    int32_t AddUser(const UserInfo& userInfo) override;
    void ModifyUser(const UserInfo& userInfo) override;
    void RemoveUser(int32_t userId) override;
    std::unique_ptr<IForwardIterator<UserInfo>> EnumerateUsers(const std::set<int32_t>& partnerIds) override;
    std::unique_ptr<IForwardIterator<UserInfo>> EnumerateUsersByFilter(const UserLookupKey& filter) override;
    std::unique_ptr<IForwardIterator<UserRoleInfo>> EnumerateUserRoles() override;
    UserInfo GetUserInfoById(int32_t userId) override;
    std::unique_ptr<IForwardIterator<UserInfo>> EnumerateUsersWithPassword(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<UserInfo>> EnumerateUsersWithSecurityOfficerFlag(int32_t partnerId) override;
    std::string GetAutoLoginUrl(int32_t partnerId) override;

    // IStatisticsService
    std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> EnumerateAccountHistoryStatistics(
        const AccountStatisticsQuery& query, UnixTime timeslice, Settings& totals) override;
    std::unique_ptr<IForwardIterator<StatisticsAggregateDescriptor>> EnumerateStatisticsHistoryAggregateDescriptors()
        override;
    std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>>
    EnumeratePartnerRangeAggregatedStatisticsHistory(
        const PartnerRangeAggregatedStatisticsHistoryQuery& query) override;
    std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> EnumerateAccountStatistics(
        const AccountStatisticsQuery& query, Settings& totals) override;
    std::unique_ptr<IForwardIterator<ColumnInfo>> EnumerateColumns(int32_t partnerId) override;
    std::unique_ptr<IAggregatedStatisticsHistory> EnumerateAggregatedStatisticsHistory(
        const AggregatedStatisticsHistoryQuery& query) override;
    std::unique_ptr<IForwardIterator<RecentAggregatedStatisticsHistoryInfo>> EnumerateRecentAggregatedStatisticsHistory(
        const RecentAggregatedStatisticsHistoryQuery& query) override;
    std::unique_ptr<IForwardIterator<TrialActivityIndicators>> EnumerateTrialActivityIndicators(
        const std::vector<int32_t>& query) override;
    void AddStatisticsHistoryAggregate(const StatisticsAggregateDescriptor& aggregate) override;
    void DeleteStatisticsHistoryAggregate(int32_t aggregateId) override;
    void UpdateStatistics(const std::string& token, const std::string& installationId,
                          const CommonStatisticsEntry& commonStatisticsEntry, const StatisticsValues& commonStatistics,
                          const PluginStatisticsEntry& backupPluginStatisticsEntry,
                          const PluginStatisticsMap& backupPluginStatisticsMap,
                          const PluginStatisticsEntry& restorePluginStatisticsEntry,
                          const PluginStatisticsMap& restorePluginStatisticsMap) override;
    bool GetCommonStatisticsByToken(const std::string& token, CommonStatisticsEntry& commonStatisticsEntry,
                                    StatisticsValues* statistics) override;

    // INotificationService
    int32_t AddNotificationTemplate(const NotificationTemplate& notificationTemplate) override;
    void ModifyNotificationTemplate(const NotificationTemplate& notificationTemplate) override;
    void RemoveNotificationTemplate(int32_t id) override;
    NotificationTemplate GetNotificationTemplate(int32_t id) override;
    NotificationTemplate GetPartnerNotificationTemplate(int32_t templateId, int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<NotificationTemplate>> EnumerateTemplates(int32_t partnerId,
                                                                               bool partnerOnly) override;
    int32_t AddNotificationRule(const NotificationRule& rule) override;
    void RemoveNotificationRule(int32_t id) override;
    void ModifyNotificationRule(const NotificationRule& rule) override;
    NotificationRule GetNotificationRule(int32_t id) override;
    void EnableNotificationRule(int32_t ruleId, int32_t partnerId, bool enable) override;
    std::set<int32_t> GetPartnersRuleAppliedTo(int32_t ruleId) override;
    std::set<int32_t> GetPartnersRuleInactiveFor(int32_t ruleId) override;
    std::unique_ptr<IForwardIterator<NotificationRule>> EnumerateNotificationRules(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<NotificationRule>> EnumerateAllNotificationRules() override;
    std::unique_ptr<IForwardIterator<NotificationRule>> EnumerateAllActiveNotificationRules() override;
    std::unique_ptr<IForwardIterator<NotificationInactiveRule>> EnumerateAllInactiveNotificationRules() override;
    int32_t AddNotificationTransport(const NotificationTransport& transport) override;
    void RemoveNotificationTransport(int32_t id) override;
    void ModifyNotificationTransport(const NotificationTransport& transport) override;
    NotificationTransport GetNotificationTransport(int32_t id) override;
    std::unique_ptr<IForwardIterator<NotificationTransport>> EnumerateNotificationTransports(
        int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<NotificationTransport>> EnumerateAllNotificationTransports() override;
    NotificationTransport LookupTransport(int32_t partnerId, int32_t transportType) override;
    std::string GetAmazonEndpointForEmail(const std::string& email) override;
    void RegisterEmail(const std::string& email) override;
    void UnregisterEmail(const std::string& email) override;

    // IStorageService
    int32_t AddStorage(const StorageInfo& addStorageInfo) override;
    void RemoveStorage(int32_t storageId) override;
    void ModifyStorage(int32_t storageId, const StorageInfo& storageInfo) override;
    StorageInfo GetStorageInfo(int32_t storageId) override;
    StorageInfo GetStorageInfoByName(int32_t partnerId, const std::string& name) override;
    std::unique_ptr<IForwardIterator<StorageInfo>> EnumerateStorages(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<StorageInfo>> EnumerateSoftwareOnlyAncestralPartnersStorages(
        int32_t partnerId) override;
    int32_t AddStorageNode(const StorageNodeAccessInfo& storageNodeInfo) override;
    void RemoveStorageNode(int32_t storageNodeId) override;
    std::unique_ptr<IForwardIterator<StorageNodeInfo>> EnumerateStorageNodes(int32_t storageId) override;
    std::unique_ptr<IForwardIterator<AccountStorageNodeInfo>> EnumerateStorageNodesByAccountId(
        const std::set<int32_t>& accounts) override;
    std::unique_ptr<IForwardIterator<StorageNodeInfo>> EnumerateAllStorageNodes() override;
    StorageNodeInfo GetStorageNodeInfo(int32_t storageNodeId) override;
    StorageNodeInfo GetStorageNodeInfoByName(int32_t storageId, const std::string& name) override;
    std::unique_ptr<IForwardIterator<int32_t>> EnumerateEverHostedAccounts(int32_t storageNodeId) override;
    int32_t AddAccountNode(const AccountNodeInfo& accountNodeInfo) override;
    void RemoveAccountNode(int32_t accountNodeId) override;
    AccountNodeInfo GetAccountNodeInfo(int32_t accountNodeId) override;
    AccountNodeInfo GetAccountNodeInfoByGuid(const std::string& nodeGuid) override;
    void ReserveStorageOnAccountNode(const std::string& nodeGuid, int64_t reservedSize) override;
    std::unique_ptr<IForwardIterator<AccountNodeInfo>> EnumerateAccountNodesByAccountId(int32_t accountId) override;
    void UpdateStorageNode(int32_t storageNodeId, const StorageNodeAccessInfo& updateWith) override;
    void UpdateStorageNodeState(int32_t storageNodeId, const StorageNodeStateInfo& storageNodeStateInfo) override;
    void UpdateStorageNodeMode(int32_t storageNodeId, const StorageNodeModeInfo& storageNodeModeInfo) override;
    std::unique_ptr<IForwardIterator<StorageStatisticsInfo>> EnumerateStorageStatistics(int32_t partnerId) override;
    void RelocateAccountNode(int32_t accountId, int32_t fromStorageNodeId, int32_t toStorageNodeId) override;
    void RelocateAccountNodeByToken(const std::string& token, int32_t fromStorageNodeId,
                                    int32_t toStorageNodeId) override;
    StorageNodeUpdateInfo GetStorageNodeUpdateInfo(int32_t partnerId) override;
    void ReportStorageNodeEnvironment(const StorageNodeEnvironmentInfo& storageNodeEnvironmentInfo) override;

    // IReportService
    std::unique_ptr<IForwardIterator<PartnerAccountStatisticsReportPair>> EnumerateReports(
        const AccountStatisticsQuery& query, AccountStatisticsReportFormat::Enum format,
        AccountStatisticsReportGranularity::Enum granularity, UnixTime timestamp,
        AccountStatisticsReportSizeFormat::Enum sizeFormat) override;

    // IJobService
    int32_t AddRootJob(int32_t partnerId, const JobSpecification& jobSpecification, int32_t executorId) override;
    void ControlJob(int32_t jobId, JobControlAction::Enum action) override;
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobs(int32_t partnerId) override;
    JobInfo GetJobById(int32_t jobId) override;
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByParentId(int32_t parentJobId,
                                                                       bool fetchRecursively) override;
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByIds(const std::vector<int32_t>& ids) override;

    // IAccountGroupService
    int32_t AddAccountGroup(const AccountGroupInfo& accountGroup) override;
    void ModifyAccountGroup(const AccountGroupInfo& accountGroup) override;
    void RemoveAccountGroup(int32_t id) override;
    AccountGroupInfo GetAccountGroup(int32_t id) override;
    std::unique_ptr<IForwardIterator<AccountGroupInfo>> EnumerateAccountGroups(int32_t partnerId) override;

    // IAuditService
    std::unique_ptr<IForwardIterator<AuditActionInfo>> EnumerateAuditActions(const AuditActionInfo& actionInfo,
                                                                             UnixTime from, UnixTime to,
                                                                             int32_t countLimit,
                                                                             bool includeAllSubPartners,
                                                                             bool reverseOrder) override;
    std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>> EnumerateAuditActionEntityTypes() override;
    std::unique_ptr<IForwardIterator<AuditActionOperationTypeInfo>> EnumerateAuditActionOperationTypes() override;
    std::unique_ptr<IForwardIterator<AuditActionResultTypeInfo>> EnumerateAuditActionResultTypes() override;

    // IRemoteInstallationService
    std::unique_ptr<IForwardIterator<RemoteInstallationLocationInfo>> EnumerateRemoteInstallationLocations(
        const std::set<int32_t>& puppetDeviceId) override;

    // IPartnerStatisticsService
    std::unique_ptr<IForwardIterator<PartnerStatistics>> ReportPartnerStatistics(
        const std::vector<int32_t>& partners, const std::vector<ReportStatisticsField::Enum>& fields, UnixTime from,
        UnixTime to) override;
    std::unique_ptr<IForwardIterator<IndicativeInfo>> EnumerateIndicativeInfos(
        const std::vector<int32_t>& parentPartners, const std::string& monthDate) override;
    std::unique_ptr<IForwardIterator<DetailedPartnerInfo>> EnumerateDetailedPartnerInfo(
        int32_t partnerId, UnixTime date, bool withDetailedStatistics) override;

    // IDetalizationService
    std::string GetPartnerDetalizationData(int32_t partnerId, UnixTime date, bool withDetailedStatistics) override;

    // IViewDeliveryService
    int32_t AddViewDelivery(const ViewDeliveryInfo& viewDeliveryInfo) override;
    void ModifyViewDelivery(const ViewDeliveryInfo& viewDeliveryInfo) override;
    void RemoveViewDelivery(int32_t viewDeliveryId) override;
    ViewDeliveryInfo GetViewDeliveryInfoById(int32_t viewDeliveryId) override;
    std::unique_ptr<IForwardIterator<ViewDeliveryInfo>> EnumerateViewDeliveries(int32_t userId) override;
    void ExecuteViewDelivery(const ViewDeliveryInfo& viewDeliveryInfo) override;
    bool IsViewDeliveryEnabled(int32_t partnerId) override;

    // IDoubleCheckRegistrationService
    std::string EnableDoubleCheck(int32_t userId) override;
    DoubleCheckRegistrationCode GetDoubleCheckRegistrationCode(const std::string& task) override;
    DoubleCheckRegistrationStatus GetDoubleCheckRegistrationStatus(const std::string& task) override;
    void DisableDoubleCheck(int32_t userId) override;

    // ISoapManagementServiceSession
    std::unique_ptr<IForwardIterator<ActionPermission>> EnumeratePermissions() override;
    std::string GetServerInfo() override;
    void GetEffectiveEnvironmentInfo(EffectiveEnvironmentInfo& environmentInfo) override;
    // Returns the visa as last set by a reply, by SetCurrentVisa or by the constructor, and an
    // empty string after Logout.
    std::string GetCurrentVisa() override;
    // Replaces the visa the next call sends, with no check. Login's HasVisaIdentity test does not
    // apply here, and the stored credentials for re-login stay untouched.
    void SetCurrentVisa(const std::string& visa) override;
    void IgnoreNamespaces() override;

private:
    // The "Login" call itself; the re-login of Call uses it too.
    UserInfo CallLogin(const std::string& partner, const std::string& userName, const std::string& password);
    // Call on the current node, with its retries and re-login; no retry
    // once the walk that began at `started` has spent its budget.
    void CallOnNode(const std::string& method, const Json::Value& params, Json::Value& result,
                    std::chrono::milliseconds started);
    // True once the time since the walk began, read from GetClock, reaches m_failOverBudget.
    // CallOnNode then rethrows instead of retrying, so Call either moves to the next node or gives
    // up. Example: with a budget of 10 s, a 503 arriving 10 000 ms after the start gets no wait
    // and leaves this node at once.
    bool FailOverBudgetSpent(std::chrono::milliseconds started) const;
    // The nodes as one call walks them, by position: the current node, the
    // ones after it, and those that stalled in this run behind the others.
    std::vector<size_t> WalkOrder() const;
    // Says that the service is unavailable and waits before the next attempt.
    void WaitBeforeRetry(uint64_t attempt);
    // Writes a warning only for methods that IsRepeatableJsonRpcMethod rejects. A repeatable read
    // is retried with no warning, and only the debug line from WaitBeforeRetry appears.
    void LogChangingCallSentAgain(const std::string& method, const Exception& failure);

    // One client per node, in the order given. The constructor throws code 102 when the list is
    // empty, so the modulo in WalkOrder never divides by zero.
    std::vector<std::unique_ptr<JsonRpcClient>> m_nodes;
    // Parallel to m_nodes: entry i is the host and port that JsonNodeAddress parses from node i's
    // Url at construction. A stall is remembered by RememberStalledManagementNode under this
    // address, and WalkOrder moves stalled nodes back by it. A stall means only a
    // NoConnectionException that is a TransferTimedOutException. Such a node is never retried
    // within the same call.
    std::vector<NetworkAddress> m_addresses;
    // The node that served last; the next call starts there.
    size_t m_node = 0;
    // The current node stalled the call's last attempt.
    bool m_nodeStalled = false;
    // CallOnNode sends it with each attempt and replaces it only when a reply brings a non-empty
    // visa, so a failed attempt leaves it unchanged. After its call, Login requires it to pass
    // HasVisaIdentity and otherwise throws SpecificException<106>, by which time the credentials
    // are already stored.
    std::string m_visa;
    // Not deleted by the session and may be null. When it is set, it must stay valid for as long
    // as Login can be called.
    IManagementLoginObserver* m_observer;
    // Limits attempts on one node, and each re-login uses one of them. With 2, a call answered
    // 1701 logs in again and gets exactly one more try. Only some failures retry. An HttpException
    // retries when IsRetryableSessionStatus allows it: 502, 503 or 504 for a read, 503 for a
    // change. A NoConnectionException retries when MayRetryJsonRpcCall allows it and the node did
    // not stall. Protocol errors become code 211 and never retry, and FraudVisaException passes
    // through unchanged.
    uint64_t m_attempts;
    // These three are stored by Login before its call, so that a re-login can repeat it, and they
    // are kept even when Login throws. An empty m_userName, meaning Login has not run, turns
    // re-login off.
    std::string m_partner;
    std::string m_userName;
    std::string m_password;
    // Set while a re-login runs: a re-login never starts another.
    bool m_reauthenticating = false;
    // Every session starts from ManagementFailOverBudget(), and SetFailOverBudget replaces the
    // value. It is measured from the start of each Call across all nodes, not separately for each
    // node.
    std::chrono::milliseconds m_failOverBudget{ManagementFailOverBudget()};
};
