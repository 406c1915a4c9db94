/*
 * Declares the SOAP management session: one object that implements many service interfaces and
 * hands itself out through the Get…Service accessors. Its state is the gSOAP proxy, which is
 * absent while not connected, along with the stored credentials and the visa sent on every
 * attempt. It also holds the double-check flags, two callable hooks, and the settings each new
 * proxy is built from. MakeSoapCall is the public template all operations share. It is declared
 * here without a body and relies on the private attempt steps below; the header included after the
 * class comes with every use of this one.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Exception.h"
#include "core/config/ProxySettings.h"
#include "core/logging/BrandingIdentityPair.h"
#include "core/util/RetryableActionException.h"
#include "service/soap/ISoapManagementServiceSession.h"
#include "service/soap/SoapCallKind.h"
#include "service/soap/SoapClientContext.h"
#include "service/soap/SoapTransport.h"

// Only held through unique_ptr and returned by reference here, so a declaration is enough; the
// complete type is needed where the destructor is defined.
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
    // Passes false for ignoreNamespaces. m_ignoreNamespaces is read by CreateProxy, so a later
    // IgnoreNamespaces reaches only proxies built after it, not the one made here.
    SoapManagementServiceSession(WithVisa, std::string serviceUrl, std::string visa, std::string applicationName,
                                 LoginListener loginListener, int32_t loginMode, const BrandingIdentityPair& identity,
                                 const SessionOptions& sessionOptions, uint64_t retryCount);
    // Defaulted in SoapManagementServiceSession.cpp, where ManagementServiceProxy is complete, as
    // destroying the unique_ptr members requires.
    ~SoapManagementServiceSession() override;
    // Deleting the copy operations also stops the compiler from declaring move operations, so the
    // session can be neither copied nor moved. The Get…Service accessors hand out this, which a
    // moved-from object would leave pointing at the old session.
    SoapManagementServiceSession(const SoapManagementServiceSession&) = delete;
    SoapManagementServiceSession& operator=(const SoapManagementServiceSession&) = delete;

    // Waits of the open connection and of every one made from now on
    // (tests shorten them).
    void SetCallTimeouts(const SoapCallTimeouts& timeouts);
    // A call that stalls is not tried again on this node but ends: a node
    // costs one stall, and the next node of a cluster gets the call at once.
    // Every session the program opens sets it.
    void SetStallEndsCall(bool ends) { m_stallEndsCall = ends; }
    // True exactly while a proxy exists. A retried lost connection swaps in a new proxy rather
    // than clearing it, so this stays true through reconnects.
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
    std::unique_ptr<IForwardIterator<PartnerStateTransitionInfo>> EnumeratePartnerStateTransitions() override;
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

    // ISoapManagementServiceSession
    IAccountService* GetAccountService() override { return this; }
    // Every accessor here returns this: the session itself is each service, so the pointers own
    // nothing and are valid only while the session lives.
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
    std::unique_ptr<IForwardIterator<ActionPermission>> EnumeratePermissions() override;
    std::string GetServerInfo() override;
    void GetEffectiveEnvironmentInfo(EffectiveEnvironmentInfo& environmentInfo) override;
    // Returns a copy of m_visa as it stands after the last call.
    std::string GetCurrentVisa() override { return m_visa; }
    // Changes the visa the next BeginAttempt puts in the request header; the proxy itself is not
    // touched.
    void SetCurrentVisa(const std::string& visa) override { m_visa = visa; }
    // Only sets the flag CreateProxy reads; the current proxy keeps its mode until a new one
    // replaces it.
    void IgnoreNamespaces() override { m_ignoreNamespaces = true; }

    // Static and needs no session, so a caller can make the context before calling MakeSoapCall
    // and keep it for as long as it reads the response.
    static std::unique_ptr<SoapClientContext> CreateResultContext();

    // The one road of every operation to the service: sends the visa,
    // keeps the renewed one, reconnects after a lost connection and logs in
    // again after 1701 or when not connected, at most retry count + 1
    // attempts; then the response's memory moves into the result context.
    // A Changing call is not sent again once a lost connection may have
    // followed its sending; its failure then, or a reply of it that could
    // not be read, says that it may have been carried out.
    template <typename Request, typename Response, typename Operation>
    void MakeSoapCall(SoapClientContext& result, Operation operation, const char* operationName, SoapCallKind kind,
                      Request* request, Response& response);

private:
    // Returns a configured proxy without installing it; the caller decides when it replaces
    // m_proxy.
    std::unique_ptr<ManagementServiceProxy> CreateProxy() const;
    // Throws SpecificException<106> while m_proxy is null.
    ManagementServiceProxy& GetManagementService();
    // Called by HandleFailure, which treats a result of 0 as a successful log-in and anything else
    // as the end of the call.
    int32_t LoginWithStoredCredentials(UserInfo& user, std::string& authId);
    int32_t LoginExchange(ManagementServiceProxy& proxy, std::string& authId);
    // Receives the visa EndAttempt read from the reply before clearing the header.
    void StoreResult(int code, const std::string& visa, ManagementServiceProxy& proxy);
    void RestoreCredentials();
    UserInfo MakeUserInfoFromVisa() const;

    // Steps of MakeSoapCall that do not depend on the message types.
    struct CallAttempt;
    // Clears the thread's OpenSSL error queue, starts the call watch and puts m_visa in the
    // request header, in that order.
    void BeginAttempt(ManagementServiceProxy& proxy);
    // code is passed on unchanged to StoreResult, together with the visa taken from the reply.
    void EndAttempt(int code, ManagementServiceProxy& proxy);
    // True when the call is to be tried again; rethrows otherwise.
    bool HandleLostConnection(const NoConnectionException& failure, const char* operationName, SoapCallKind kind,
                              uint64_t attempt, bool last);
    // Also throws, for a Changing call, a reply that could not be read,
    // saying that the change may have been made.
    bool HandleFailure(const Exception& failure, const char* operationName, SoapCallKind kind, bool last);
    // Goes through GetManagementService, so it throws 106 when no proxy exists.
    void MoveResponse(SoapClientContext& result);

    // Each proxy keeps a pointer to this string's buffer as its endpoint, so the string must not
    // change while a proxy exists.
    std::string m_serviceUrl;
    // Applied to each new proxy by ApplySoapProxySettings.
    SessionOptions m_sessionOptions;
    // Retries after the first attempt: 0 gives one attempt, and 2 gives up to three.
    uint64_t m_retryCount;
    // Starts empty except in the WithVisa constructor; BeginAttempt sends whatever it holds.
    std::string m_visa;
    // Null means not connected. HandleLostConnection replaces it whole, which destroys the old
    // proxy.
    std::unique_ptr<ManagementServiceProxy> m_proxy;
    std::unique_ptr<ManagementServiceProxy> m_previousProxy;
    LoginListener m_loginListener;
    int32_t m_loginMode;
    std::string m_partnerName;
    // Empty means no stored credentials: HandleLostConnection then does not reconnect, and
    // HandleFailure does not log in again.
    std::string m_userName;
    std::string m_password;
    std::string m_savedPartnerName;
    std::string m_savedUserName;
    std::string m_savedPassword;
    std::string m_applicationName;
    // Given to ConfigureSoapTls for each new proxy.
    BrandingIdentityPair m_identity;
    // When true, adds SOAP_XML_IGNORENS to the mode of proxies built from then on.
    bool m_ignoreNamespaces;
    // While set, HandleFailure runs m_pendingLoginHandler and lets the failure stand instead of
    // logging in.
    bool m_doubleCheckPending = false;
    bool m_savedDoubleCheckPending = false;
    // Between a log-in that started an approval and its end (granted,
    // abandoned or replaced by another log-in).
    bool m_approvalInProgress = false;
    // Default-constructed until SetCallTimeouts; applied to each new proxy and, through
    // SetCallTimeouts, to the current one.
    SoapCallTimeouts m_timeouts;
    // False by default, so a stalled call is handled like any lost connection and may be
    // reconnected and retried; when true, it ends with NodeStalledException.
    bool m_stallEndsCall = false;
    // A no-op by default, so HandleFailure can call it without checking; calling an empty
    // std::function would throw std::bad_function_call.
    std::function<void()> m_pendingLoginHandler = [] {};
    // Also a no-op by default, so calling it never runs into an empty std::function.
    std::function<void()> m_postCallHandler = [] {};
};

#include "service/soap/SoapManagementServiceSessionCall.h"
