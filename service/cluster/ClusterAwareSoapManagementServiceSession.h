/*
 * Declares a session that stands in for a single SOAP management session while spreading its work
 * over a cluster of management nodes. Each service accessor hands back the object itself, so a
 * caller holding any service interface reaches this class's own overrides. The state that lasts
 * across calls is m_session and m_node, the per-node session and the node that served last. The
 * state of a single walk sits in a NodeIteration, passed by reference to NextNode,
 * LeaveStalledNode and FailOverBudgetSpent. The walk itself is the CallOnNodes template, whose
 * body comes from the header included after the class, once the class is complete.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/ManagementStallLimit.h"
#include "core/config/ProxySettings.h"
#include "core/logging/BrandingIdentityPair.h"
#include "net/management/IManagementNodeProvider.h"
#include "service/soap/ISoapManagementServiceSession.h"
#include "service/soap/SoapCallKind.h"
#include "service/soap/SoapTransport.h"

// A declaration is enough here because Exception is only named by const reference, in
// IsNodeSwitchError and LogNodeFailure. A full definition is needed only where those functions are
// defined or called with a concrete failure.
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

    // Constructor for the path that signs in with Login. The provider and the identity pair are
    // raw pointers kept in m_nodeProvider and m_identity, and the session does not own them. The
    // application name is taken by value, so a caller can move its string in.
    ClusterAwareSoapManagementServiceSession(IManagementNodeProvider* nodeProvider, std::string applicationName,
                                             LoginCallback loginCallback, int32_t doubleCheck,
                                             const BrandingIdentityPair* identity, const SessionOptions& options,
                                             uint64_t retryCount);
    // Constructor for the path that starts from an existing visa. The visa comes second, before
    // applicationName, so the two adjacent std::string parameters differ in order from the other
    // overload. Swapping them would still compile but would build per-node sessions with the wrong
    // visa and name.
    ClusterAwareSoapManagementServiceSession(IManagementNodeProvider* nodeProvider, std::string visa,
                                             std::string applicationName, LoginCallback loginCallback,
                                             int32_t doubleCheck, const BrandingIdentityPair* identity,
                                             const SessionOptions& options, uint64_t retryCount);
    // Declared out of line and virtual through the interface. Destroying the session destroys the
    // per-node session it owns in m_session, but never the provider or the identity pair.
    ~ClusterAwareSoapManagementServiceSession() override;
    // Copy construction and copy assignment are deleted explicitly. Because copy operations are
    // user-declared, no move operations are generated either, so the session can be neither copied
    // nor moved and is handled by pointer or reference.
    ClusterAwareSoapManagementServiceSession(const ClusterAwareSoapManagementServiceSession&) = delete;
    ClusterAwareSoapManagementServiceSession& operator=(const ClusterAwareSoapManagementServiceSession&) = delete;

    // Waits of every per-node session made from now on (tests shorten them).
    void SetCallTimeouts(const SoapCallTimeouts& timeouts) { m_timeouts = timeouts; }
    // Waits of the node's per-node sessions, the current one included: tests
    // let one node stall quickly while the others keep limits that a loaded
    // machine never reaches.
    void SetNodeCallTimeouts(const NetworkAddress& node, const SoapCallTimeouts& timeouts);
    // The time one operation may spend walking the nodes: once it is spent,
    // no further node is tried after a failure.
    void SetFailOverBudget(std::chrono::milliseconds budget) { m_failOverBudget = budget; }
    // Makes the per-node sessions instead of CreateSession (tests).
    void SetSessionCreator(SessionCreator creator) { m_sessionCreator = std::move(creator); }
    // Returns a reference to m_node, which is reassigned when a walk settles on another node. A
    // caller that needs the node after later calls should copy it rather than keep the reference.
    const ManagementNodeLocation& CurrentNode() const { return m_node; }

    // A new per-node SOAP session for the node: from the construction visa
    // when there is one, else from the stored credentials.
    std::unique_ptr<ISoapManagementServiceSession> CreateSession(const ManagementNodeLocation& node) const;
    // "https://" host[:port] "/" and the service path of the branding file.
    static std::string MakeNodeServiceUrl(const ManagementNodeLocation& node);

    // ISoapManagementServiceSession: the accessors, the visa and the namespace mode.
    IAccountService* GetAccountService() override { return this; }
    // Like GetAccountService on the line above, each accessor in this block returns this. The
    // service interfaces are therefore all views of one object, sharing one current node, one
    // per-node session and one set of credentials, and none of them adds state of its own.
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
    std::string GetCurrentVisa() override;
    void SetCurrentVisa(const std::string& visa) override;
    // Only sets m_ignoreNamespaces, and nothing in this class clears it again. The setting is
    // therefore one-way for the life of the session.
    void IgnoreNamespaces() override { m_ignoreNamespaces = true; }

    // ISessionLogin
    int32_t Login(const std::string& partnerName, const std::string& userName, const std::string& password,
                  std::string& authId, UserInfo& user) override;
    // The authId taken here matches the std::string& authId out-parameter of Login. A value filled
    // in by Login can later be passed here to sign in without the password.
    int32_t LoginWithAuthId(const std::string& authId, UserInfo& user) override;
    void Logout() override;
    // IDoubleCheckService
    void PushDoubleCheckNotification(const std::string& task) override;
    void CancelAuthentication(const std::string& task) override;
    DoubleCheckAuthenticationStatus GetDoubleCheckAuthenticationStatus(const std::string& task,
                                                                       UserInfo& user) override;
    // Declared next to the double-check calls; like them, it is one of the ISessionLogin /
    // IDoubleCheckService overrides the session must provide itself.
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
    std::unique_ptr<IForwardIterator<ActionPermission>> EnumeratePermissions() override;
    // The answer comes from whichever node serves the call at that moment. After the session has
    // moved to another node, two calls can describe different servers.
    std::string GetServerInfo() override;
    void GetEffectiveEnvironmentInfo(EffectiveEnvironmentInfo& environmentInfo) override;

private:
    // Bookkeeping for one pass over the nodes on behalf of one operation. It is passed by
    // non-const reference so the helpers can advance and record the walk. What must survive the
    // operation lives in the session's own members instead.
    struct NodeIteration {
        // A per-node session owned by the iteration. Unless it is moved out before the iteration
        // ends, it is destroyed together with the iteration.
        std::unique_ptr<ISoapManagementServiceSession> keptSession;
        // Stored by value alongside keptSession, so it stays valid even after m_node is reassigned
        // during the walk.
        ManagementNodeLocation keptNode;
        // Has the same type that RefreshNodes returns, so a freshly obtained node list can be
        // moved straight into this field. The iteration owns the enumerator and releases it at the
        // end of the walk.
        std::unique_ptr<IForwardIterator<ManagementNodeLocation>> enumerator;
        // The nodes asked so far; once the budget is spent only the others are.
        std::vector<ManagementNodeLocation> asked;
        // The nodes that stalled in this walk: never asked again in it.
        std::vector<ManagementNodeLocation> stalled;
        // Starts false for every new iteration. FailOverBudgetSpent is const on the session but
        // takes the iteration by non-const reference, so the say-it-once state of its log line has
        // to live here rather than in a member of the session.
        bool budgetSpent = false;
    };

    // Returns an owning pointer to a new node enumerator. The caller decides where it goes;
    // NodeIteration::enumerator has exactly this type.
    std::unique_ptr<IForwardIterator<ManagementNodeLocation>> RefreshNodes();
    // Moves the walk in iteration on by one node. The bool tells the caller whether there is a
    // node to try, and the reference lets NextNode update the enumerator and the asked list in
    // place.
    bool NextNode(NodeIteration& iteration);
    // The current node stalled: it is remembered for the run, goes behind
    // the others, is skipped by the rest of the walk, and the session
    // leaves it, so that the next call starts at the next node even when
    // this one's failure goes to the caller. Only a failure that came fast
    // (a refusal, a reset) lets a node be asked again in the same walk.
    void LeaveStalledNode(NodeIteration& iteration);
    // True for a failure after which the next node is to be tried.
    static bool IsNodeSwitchError(const Exception& failure, SoapCallKind kind);
    // Static, so it reads nothing from the session; the node and the failure it records are passed
    // in. operationName is a plain C string, so a caller can pass a string literal naming the
    // operation without building a std::string.
    static void LogNodeFailure(const char* operationName, const ManagementNodeLocation& node, const Exception& failure);
    // Marked [[noreturn]], so code after a failed walk can end with this call. It needs no dummy
    // value of the call's deduced result type, which a generic template could not build for every
    // result.
    [[noreturn]] static void ThrowNoNodeLeft(const std::string& lastError);
    // Whether the walk that started at `start` has spent its budget; says so
    // in the log the first time.
    bool FailOverBudgetSpent(const char* operationName, std::chrono::milliseconds start,
                             NodeIteration& iteration) const;

    // Runs the call on the node that served last, then on the provider's
    // nodes in turn, until one answers or fails with a failure that does not
    // switch node. A Changing call goes to another node after a lost
    // connection only when it never left: the lost node may have carried it
    // out.
    template <typename Call>
    auto CallOnNodes(const char* operationName, SoapCallKind kind, Call call)
        -> decltype(call(std::declval<ISoapManagementServiceSession&>()));

    // Not owned. It is the only source of node lists, reached through RefreshNodes. It is stored
    // as a pointer rather than a reference, so the class holds no reference member.
    IManagementNodeProvider* m_nodeProvider;
    // The per-node session the next call starts on, owned by this object. It belongs with m_node;
    // when the walk settles on another node, both are meant to change together.
    std::unique_ptr<ISoapManagementServiceSession> m_session;
    // The node that m_session talks to. It is held by value and exposed read-only through
    // CurrentNode.
    ManagementNodeLocation m_node;
    // Kept so that each per-node session made later can be given the same application name.
    std::string m_applicationName;
    // A std::function stored by value. It is empty if a caller passed an empty function, and
    // invoking an empty std::function throws std::bad_function_call.
    LoginCallback m_loginCallback;
    int32_t m_doubleCheck;
    // Const pointer: the session reads the branding identity pair through it but cannot change it.
    // It must stay valid as long as the session does.
    const BrandingIdentityPair* m_identity;
    // A value member, so the session holds its own SessionOptions object. Later changes to the
    // caller's object passed at construction do not reach it.
    SessionOptions m_sessionOptions;
    uint64_t m_retryCount;
    // The visa handed to the second constructor. CreateSession prefers it over the stored
    // credentials when building a per-node session.
    std::string m_visa;
    int64_t m_lastRefreshSeconds;
    // m_partnerName, m_userName and m_password are the stored credentials that CreateSession falls
    // back on when there is no construction visa. This is what lets a newly reached node be signed
    // in to again.
    std::string m_partnerName;
    std::string m_userName;
    std::string m_password;
    // Defaults to false in both constructors through this initializer. IgnoreNamespaces is the
    // only shown way to turn it on.
    bool m_ignoreNamespaces = false;
    // Left empty until SetCallTimeouts is called. The optional tells "never set" apart from "set
    // to some values", and no shown call empties it again.
    std::optional<SoapCallTimeouts> m_timeouts;
    // Keyed by std::string while SetNodeCallTimeouts takes a NetworkAddress, so an address is
    // turned into a text key before it is stored. A std::map holds at most one entry per key, so
    // two calls for the same node land on the same entry.
    std::map<std::string, SoapCallTimeouts> m_nodeTimeouts;
    // Two full stalls of a silent node.
    std::chrono::milliseconds m_failOverBudget{ManagementFailOverBudget()};
    // Default-constructed, so it has no target until SetSessionCreator gives it one. A creator
    // stored here replaces CreateSession for building per-node sessions.
    SessionCreator m_sessionCreator;
};

#include "service/cluster/ClusterAwareCallOnNodes.h"
