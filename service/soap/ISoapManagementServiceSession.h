/*
 * Declares the session's operations as twenty-three pure interfaces, each with a virtual defaulted
 * destructor. ISoapManagementServiceSession joins them by public inheritance, so a caller can hold
 * the whole session or only the group it needs. Most enumerations hand back a std::unique_ptr to
 * an IForwardIterator that the caller owns and steps through with Next, as FindStorageByName does.
 * Single records come back by value, and extra results travel through reference or pointer out
 * parameters. Numeric ids are int32_t, and most collections of ids are std::set, which holds each
 * id once.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/util/IForwardIterator.h"
#include "core/config/Settings.h"
#include "core/util/Version.h"
#include "model/AccountInfo.h"
#include "model/AccountNodeInfo.h"
#include "model/AggregateRecords.h"
#include "model/AuditActionInfo.h"
#include "model/AuditTypeRecords.h"
#include "model/ContactPersonInfo.h"
#include "model/Editions.h"
#include "model/JobInfo.h"
#include "model/ManagementSessionRecords.h"
#include "model/NotificationRule.h"
#include "model/PartnerSideRecords.h"
#include "model/PartnerStatisticsRecords.h"
#include "model/ProductFeatures.h"
#include "model/ResultRecords.h"
#include "model/StatisticsValues.h"
#include "service/soap/IAggregatedStatisticsHistory.h"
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
    // authId and user are out parameters. The opener passes fresh ones and reads authId only when
    // the result is 2, to cancel the held log-in.
    virtual int32_t Login(const std::string& partnerName, const std::string& userName,
                          const std::string& password, std::string& authId, UserInfo& user) = 0;
    // Takes an authId string in place of partner, user and password, and fills user by reference
    // as Login does.
    virtual int32_t LoginWithAuthId(const std::string& authId, UserInfo& user) = 0;
    virtual void Logout() = 0;
    virtual ~ISessionLogin() = default;
};

// The approval (double check) of a log-in that the service holds back.
class IDoubleCheckService {
public:
    // Every operation of this group names the log-in by a task string; the opener passes the
    // authId from Login as that task.
    virtual void PushDoubleCheckNotification(const std::string& task) = 0;
    // The opener calls this with the pending authId and then calls LoginAbort, whether or not this
    // call throws.
    virtual void CancelAuthentication(const std::string& task) = 0;
    // Returns the status by value and fills user through the reference.
    virtual DoubleCheckAuthenticationStatus GetDoubleCheckAuthenticationStatus(const std::string& task,
                                                                               UserInfo& user) = 0;
    // Takes no task. The opener calls it after cancelling, just before it throws 101.
    virtual void LoginAbort() = 0;
    virtual ~IDoubleCheckService() = default;
};

// Backup accounts. An output record passed as null is not asked for.
class IAccountService {
public:
    // The home node and download link are const pointers, so they are inputs, unlike the out
    // pointer of GetAccountInfo.
    virtual AddAccountInfo AddAccount(const AccountInfo& accountInfo, const StorageNodeInfo* homeNodeInfo,
                                      const ShortLinkInfo* downloadLinkInfo) = 0;
    virtual std::string GetAutoDeployCommandLine(int32_t partnerId, const OptionalNonEmptyString& profileName) = 0;
    // Takes the same force flag as ModifyPartner.
    virtual void ModifyAccount(const AccountInfo& accountInfo, bool forceRemoveCustomColumnValuesInOldScope) = 0;
    // One AccountInfo for a whole set of ids; the std::set holds each id once, so duplicates
    // cannot be passed.
    virtual ModifyAccountsBatchResult ModifyAccountsBatch(const std::set<int32_t>& accountIds,
                                                          const AccountInfo& accountInfo) = 0;
    virtual void RemoveAccount(int32_t accountId) = 0;
    virtual int32_t ReturnAccountToHomeLocation(int32_t accountId) = 0;
    // Looks the account up by name and password; the home node goes to the out pointer.
    virtual AccountInfo GetAccountInfo(const std::string& name, const std::string& password,
                                       StorageNodeInfo* homeNodeInfo) = 0;
    virtual AccountInfo GetAccountInfoById(int32_t accountId, StorageNodeInfo* homeNodeInfo) = 0;
    // Has no home node parameter, unlike the other two GetAccountInfo forms.
    virtual AccountInfo GetAccountInfoByIdWithRemoved(int32_t accountId) = 0;
    // accountStorageInfo is a required out reference, not an optional pointer.
    virtual AccountInfo GetAccountInfoByToken(const std::string& token, AccountStorageInfo& accountStorageInfo) = 0;
    virtual int32_t GetAccountId(const std::string& accountName, const std::string& accountPassword) = 0;
    // Fills the caller's map by reference; SetAccountFeatures is the write counterpart with the
    // same map type.
    virtual void GetAccountFeatures(int32_t accountId, FeatureMap& features) = 0;
    virtual void SetAccountFeatures(int32_t accountId, const FeatureMap& features) = 0;
    virtual std::string GetClientSoftwareShortLink(const std::string& verb, int32_t verbPin) = 0;
    // Both results are OptionalValue outs, so an implementation can leave either one absent.
    virtual void GetDownloadLinkVerb(int32_t accountId, const ShortLinkInfo& downloadLinkInfo,
                                     OptionalValue<std::string>& verb, OptionalValue<int32_t>& verbPin) = 0;
    virtual std::string GetRemoteClientConnectionLocator(int32_t accountId) = 0;
    // The caller owns the iterator and may drop it before reaching the end.
    virtual std::unique_ptr<IForwardIterator<AccountInfo>> EnumerateAccounts(int32_t partnerId) = 0;
    virtual std::string GenerateReinstallationPassphrase(int32_t accountId) = 0;
    virtual ~IAccountService() = default;
};

// Custom columns and their values per account.
class ICustomColumnService {
public:
    // Custom columns are added from a CustomColumnInfo and come back as an int32_t id; the value
    // calls below work on accounts, not on columns.
    virtual CustomColumnInfo GetCustomColumnInfoById(int32_t customColumnId) = 0;
    virtual int32_t AddCustomColumn(const CustomColumnInfo& customColumn) = 0;
    virtual void ModifyCustomColumn(const CustomColumnInfo& customColumn) = 0;
    virtual void RemoveCustomColumn(int32_t customColumnId) = 0;
    virtual std::unique_ptr<IForwardIterator<CustomColumnInfo>> EnumerateCustomColumns(int32_t partnerId) = 0;
    virtual CustomColumnValues GetAccountCustomColumnValues(int32_t accountId) = 0;
    // Takes the whole CustomColumnValues of the account, the same type that
    // GetAccountCustomColumnValues returns.
    virtual void UpdateAccountCustomColumnValues(int32_t accountId, const CustomColumnValues& values) = 0;
    virtual ~ICustomColumnService() = default;
};

// Locations and regions.
class ILocationService {
public:
    virtual int32_t AddLocation(const LocationInfo& locationInfo) = 0;
    virtual LocationInfo GetLocationInfo(int32_t locationId) = 0;
    // Looks a location up by name alone, with no partner scope.
    virtual LocationInfo GetLocationInfoByName(const std::string& locationName) = 0;
    virtual std::unique_ptr<IForwardIterator<LocationInfo>> EnumerateLocations() = 0;
    // Adding a region returns its id, as AddLocation does for locations.
    virtual int32_t AddRegion(const RegionInfo& regionInfo) = 0;
    virtual std::unique_ptr<IForwardIterator<RegionInfo>> EnumerateRegions() = 0;
    virtual ~ILocationService() = default;
};

// Partners: records, hierarchy, states and history. Times are seconds since
// 1970-01-01 UTC.
class IPartnerService {
public:
    virtual std::string GetRootPartnerName() = 0;
    // Partners are found by name, by int32_t id or by uid text, and each lookup returns a full
    // PartnerInfo by value.
    virtual PartnerInfo GetPartnerInfo(const std::string& name) = 0;
    virtual PartnerInfo GetPartnerInfoById(int32_t partnerId) = 0;
    virtual PartnerInfo GetPartnerInfoByUid(const std::string& partnerUid) = 0;
    // AddPartnerEx takes the same arguments plus an out string for the reset-password URL.
    virtual int32_t AddPartner(const PartnerInfo& partnerInfo, bool createDefaultAccount) = 0;
    virtual int32_t AddPartnerEx(const PartnerInfo& partnerInfo, bool createDefaultAccount,
                                 std::string& resetPasswordUrl) = 0;
    virtual void ModifyPartner(const PartnerInfo& partnerInfo, bool forceRemoveCustomColumnValuesInOldScope) = 0;
    virtual void RemovePartner(int32_t partnerId) = 0;
    // Returns the state the service reports, also one outside the known ones.
    virtual int32_t ChangePartnerState(int32_t partnerId, PartnerAction::Enum action, const std::string& reason) = 0;
    virtual std::unique_ptr<IForwardIterator<PartnerStateTransitionInfo>> EnumeratePartnerStateTransitions() = 0;
    // Takes a text filter and a PartnerFilter together, and childrenLimit caps the children in the
    // returned tree.
    virtual PartnerTreeNode GetPartnerTree(int32_t partnerId, const PartnerFieldSet& fields, const std::string& filter,
                                           int32_t childrenLimit, const PartnerFilter& partnerFilter) = 0;
    // Returns one tree node, not an iterator; the ListRange selects which children it holds.
    virtual PartnerTreeNode EnumerateChildPartners(int32_t partnerId, const PartnerFieldSet& fields,
                                                   const ListRange& range, const PartnerFilter& partnerFilter) = 0;
    // The period is given as two UnixTime values; the unique variant below has the same signature.
    virtual std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>> EnumeratePartnerStatesByPeriod(
        UnixTime startTime, UnixTime endTime) = 0;
    virtual std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>> EnumerateUniquePartnerStatesByPeriod(
        UnixTime startTime, UnixTime endTime) = 0;
    // Only the selected fields of each partner are filled.
    virtual std::unique_ptr<IForwardIterator<PartnerInfo>> EnumeratePartners(int32_t parentPartnerId,
                                                                             bool fetchRecursively,
                                                                             const PartnerFieldSet& fields) = 0;
    // Enumerates partners above the given one instead of below it.
    virtual std::unique_ptr<IForwardIterator<PartnerInfo>> EnumerateAncestorPartners(int32_t partnerId) = 0;
    // Like EnumeratePartners, but at a single UnixTime and without a field set.
    virtual std::unique_ptr<IForwardIterator<PartnerInfo>> EnumeratePartnersAtTime(int32_t parentPartnerId,
                                                                                   bool fetchRecursively,
                                                                                   UnixTime time) = 0;
    // Each history entry carries only the fields selected in the PartnerFieldSet.
    virtual std::unique_ptr<IForwardIterator<PartnerHistoryEntry>> GetPartnerInfoHistory(
        int32_t partnerId, const PartnerFieldSet& fields) = 0;
    virtual void ResetFeaturesRestrictions(int32_t partnerId) = 0;
    virtual void RegisterExternalPartnerProperty(const RegisterPartnerProperty& partnerProperty) = 0;
    // Combines a parent partner with a UnixTime period.
    virtual std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> EnumerateRemovedPartners(int32_t parentPartnerId,
                                                                                           UnixTime startTime,
                                                                                           UnixTime endTime) = 0;
    // Returns the new uid as text; later GetPartnerInfoByUid calls need that value.
    virtual std::string RegeneratePartnerUid(int32_t partnerId) = 0;
    virtual bool IsDoubleCheckAvailable(int32_t partnerId) = 0;
    virtual bool IsDirectDebtorPartner(int32_t partnerId) = 0;
    virtual ~IPartnerService() = default;
};

// Contact persons of partners.
class IContactPersonService {
public:
    // Contact persons are enumerated in three ways: by an explicit set of partners, as billing
    // contacts under a parent down to a PartnerDepth, or under a root filtered by type.
    virtual ContactPersonInfo GetContactPersonInfoById(int32_t contactPersonId) = 0;
    virtual int32_t AddContactPerson(const ContactPersonInfo& contactPersonInfo) = 0;
    virtual void ModifyContactPerson(const ContactPersonInfo& contactPersonInfo) = 0;
    virtual void RemoveContactPerson(int32_t contactPersonId) = 0;
    virtual std::unique_ptr<IForwardIterator<ContactPersonInfo>> EnumerateContactPersons(
        const std::set<int32_t>& partnerIds) = 0;
    virtual std::unique_ptr<IForwardIterator<ContactPersonInfo>> EnumerateBillingContactPersons(
        int32_t parentPartnerId, PartnerDepth::Enum depth) = 0;
    // applyMailingOption is passed as a plain flag next to the type set.
    virtual std::unique_ptr<IForwardIterator<ContactPersonInfo>> EnumerateAllContactPersons(
        int32_t rootPartnerId, const ContactPersonTypeSet& contactPersonTypes, bool applyMailingOption) = 0;
    virtual ~IContactPersonService() = default;
};

// Branding archives, plug-in switches and allowed update-package versions.
class IPartnerBrandingService {
public:
    // Get fills the caller's ArchiveInfo by reference and Set takes it as const; the web pair
    // below follows the same pattern.
    virtual void GetPartnerBranding(int32_t partnerId, ArchiveInfo& brandingArchive) = 0;
    virtual void SetPartnerBranding(int32_t partnerId, const ArchiveInfo& brandingArchive) = 0;
    virtual void GetPartnerWebBranding(int32_t partnerId, ArchiveInfo& webBrandingArchive) = 0;
    virtual void SetPartnerWebBranding(int32_t partnerId, const ArchiveInfo& webBrandingArchive) = 0;
    virtual bool IsSimsPluginEnabled(int32_t partnerId) = 0;
    // Asks about the partner's children, where IsSimsPluginEnabled asks about the partner itself.
    virtual bool IsSimsPluginEnabledForAnyChild(int32_t partnerId) = 0;
    // The caller owns the iterator over Version values.
    virtual std::unique_ptr<IForwardIterator<Version>> EnumerateAllowedUpdatePackageVersions(int32_t partnerId) = 0;
    virtual ~IPartnerBrandingService() = default;
};

// Partner URLs, price currency, end-customer prices, advanced and external
// properties, user log-in times.
class IPartnerPropertiesService {
public:
    // One URL per partner and PartnerUrlType; EnumeratePartnerUrls lists them all.
    virtual std::string GetPartnerUrl(int32_t partnerId, PartnerUrlType::Enum urlType) = 0;
    virtual void SetPartnerUrl(int32_t partnerId, PartnerUrlType::Enum urlType, const std::string& url) = 0;
    virtual std::unique_ptr<IForwardIterator<PartnerUrlInfo>> EnumeratePartnerUrls(int32_t partnerId) = 0;
    virtual std::string GetPartnerPriceCurrency(int32_t partnerId) = 0;
    virtual void SetPartnerPriceCurrency(int32_t partnerId, const std::string& currency) = 0;
    // Sets one price entry at a time; EnumerateEndCustomerPrices reads them back as a list.
    virtual void SetEndCustomerPrice(int32_t partnerId, const EndCustomerPriceInfo& endCustomerPrice) = 0;
    virtual std::unique_ptr<IForwardIterator<EndCustomerPriceInfo>> EnumerateEndCustomerPrices(int32_t partnerId) = 0;
    virtual AdvancedPartnerPropertiesInfo GetAdvancedPartnerProperties(int32_t partnerId) = 0;
    virtual void SetAdvancedPartnerProperties(int32_t partnerId,
                                              const AdvancedPartnerPropertiesInfo& advancedPartnerPropertiesInfo) = 0;
    // Walks down from a parent, optionally recursively; the form below takes an explicit set of
    // partners instead.
    virtual std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>>
    EnumerateAdvancedPartnerPropertiesInfos(int32_t parentPartnerId, bool fetchRecursively) = 0;
    virtual std::unique_ptr<IForwardIterator<AdvancedPartnerPropertiesInfoWithId>>
    EnumerateAdvancedPartnerPropertiesInfosByPartnerIds(const std::set<int32_t>& partnerIds) = 0;
    // Only the id and the external-properties part of each partner are filled.
    virtual std::unique_ptr<IForwardIterator<PartnerInfo>> EnumerateExternalPartnerProperties(
        const std::set<int32_t>& partnerIds) = 0;
    virtual std::unique_ptr<IForwardIterator<PartnerProperty>> EnumerateInheritedExternalPartnerProperties(
        int32_t partnerId) = 0;
    // The single-partner form of EnumeratePartnerUsersLoginTimes below.
    virtual PartnerUsersLoginInfo GetPartnerUsersLoginTimes(int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<PartnerUsersLoginInfo>> EnumeratePartnerUsersLoginTimes(
        const std::set<int32_t>& partnerIds) = 0;
    // Takes no partner and lists the properties known to the service.
    virtual std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> EnumeratePartnerProperties() = 0;
    virtual ~IPartnerPropertiesService() = default;
};

// Contact notes.
class IContactNoteService {
public:
    // Notes are read one at a time as ContactNoteInfo, and as DetailedContactNoteInfo when listed.
    virtual ContactNoteInfo GetContactNoteInfo(int32_t contactNoteId) = 0;
    virtual int32_t AddContactNote(const ContactNoteInfo& contactNoteInfo) = 0;
    virtual void ModifyContactNote(const ContactNoteInfo& contactNoteInfo) = 0;
    virtual void RemoveContactNote(int32_t contactNoteId) = 0;
    virtual std::unique_ptr<IForwardIterator<DetailedContactNoteInfo>> EnumerateContactNotes(int32_t partnerId) = 0;
    // The first note the service lists for each partner.
    virtual LastContactNotes EnumerateLastContactNotes(const std::set<int32_t>& partners) = 0;
    virtual ~IContactNoteService() = default;
};

// The automatic deployment state of partners.
class IAutoDeploymentService {
public:
    // The state is a plain int32_t both ways, with no enumeration type.
    virtual void ModifyAutoDeploymentPartnerState(int32_t partnerId, int32_t autoDeploymentState) = 0;
    virtual int32_t GetAutoDeploymentPartnerState(int32_t partnerId) = 0;
    virtual bool IsAutoDeploymentAllowedForPartner(int32_t partnerId) = 0;
    virtual ~IAutoDeploymentService() = default;
};

// Products and their features.
class IProductService {
public:
    virtual int32_t AddProduct(const ProductInfo& productInfo) = 0;
    virtual void ModifyProduct(const ProductInfo& productInfo) = 0;
    // returnModifiedFeaturesOnly limits which features come back; the extra-features form takes
    // the same flag.
    virtual ProductInfo GetProductInfo(int32_t productId, bool returnModifiedFeaturesOnly) = 0;
    virtual ProductInfo GetProductInfoWithExtraFeatures(int32_t productId, bool returnModifiedFeaturesOnly) = 0;
    virtual void RemoveProduct(int32_t productId) = 0;
    // The restrictions replace the caller's map.
    virtual std::unique_ptr<IForwardIterator<ProductInfo>> EnumerateProducts(int32_t partnerId,
                                                                             bool currentPartnerOnly,
                                                                             FeatureMap& restrictions) = 0;
    // Returns whether a product was found, and fills product through the reference only in that
    // case.
    virtual bool FindProductByName(int32_t partnerId, const std::string& name, ProductInfo& product) = 0;
    // Lists the features of a partner, not of a product.
    virtual std::unique_ptr<IForwardIterator<FeatureInfo>> EnumerateFeatures(int32_t partnerId) = 0;
    virtual ~IProductService() = default;
};

// Users and user roles.
class IUserService {
public:
    // Looks a user up within one partner by name or e-mail together with a password.
    virtual UserInfo GetUserInfo(int32_t partnerId, const std::string& nameOrEmail, const std::string& password) = 0;
    virtual int32_t AddUser(const UserInfo& userInfo) = 0;
    virtual void ModifyUser(const UserInfo& userInfo) = 0;
    virtual void RemoveUser(int32_t userId) = 0;
    // The set holds each partner once; EnumerateUsersByFilter takes a UserLookupKey instead.
    virtual std::unique_ptr<IForwardIterator<UserInfo>> EnumerateUsers(const std::set<int32_t>& partnerIds) = 0;
    virtual std::unique_ptr<IForwardIterator<UserInfo>> EnumerateUsersByFilter(const UserLookupKey& filter) = 0;
    virtual std::unique_ptr<IForwardIterator<UserRoleInfo>> EnumerateUserRoles() = 0;
    virtual UserInfo GetUserInfoById(int32_t userId) = 0;
    // The two forms below take a single partner id, not a set.
    virtual std::unique_ptr<IForwardIterator<UserInfo>> EnumerateUsersWithPassword(int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<UserInfo>> EnumerateUsersWithSecurityOfficerFlag(int32_t partnerId) = 0;
    // Returns the URL as plain text.
    virtual std::string GetAutoLoginUrl(int32_t partnerId) = 0;
    virtual ~IUserService() = default;
};

// Account statistics, statistics history and its aggregates. Totals replace
// the caller's store.
class IStatisticsService {
public:
    virtual ~IStatisticsService() = default;
    // The timeslice UnixTime is the only addition to the EnumerateAccountStatistics signature
    // below.
    virtual std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> EnumerateAccountHistoryStatistics(
        const AccountStatisticsQuery& query, UnixTime timeslice, Settings& totals) = 0;
    virtual std::unique_ptr<IForwardIterator<StatisticsAggregateDescriptor>>
    EnumerateStatisticsHistoryAggregateDescriptors() = 0;
    virtual std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>>
    EnumeratePartnerRangeAggregatedStatisticsHistory(const PartnerRangeAggregatedStatisticsHistoryQuery& query) = 0;
    virtual std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> EnumerateAccountStatistics(
        const AccountStatisticsQuery& query, Settings& totals) = 0;
    virtual std::unique_ptr<IForwardIterator<ColumnInfo>> EnumerateColumns(int32_t partnerId) = 0;
    // Returns an owned IAggregatedStatisticsHistory rather than an iterator, because its series
    // are read per aggregate id.
    virtual std::unique_ptr<IAggregatedStatisticsHistory> EnumerateAggregatedStatisticsHistory(
        const AggregatedStatisticsHistoryQuery& query) = 0;
    virtual std::unique_ptr<IForwardIterator<RecentAggregatedStatisticsHistoryInfo>>
    EnumerateRecentAggregatedStatisticsHistory(const RecentAggregatedStatisticsHistoryQuery& query) = 0;
    // Takes a vector of ids, so their order and any repeats are the caller's.
    virtual std::unique_ptr<IForwardIterator<TrialActivityIndicators>> EnumerateTrialActivityIndicators(
        const std::vector<int32_t>& query) = 0;
    // Aggregates are added from a full descriptor but deleted by id.
    virtual void AddStatisticsHistoryAggregate(const StatisticsAggregateDescriptor& aggregate) = 0;
    virtual void DeleteStatisticsHistoryAggregate(int32_t aggregateId) = 0;
    // Backup and restore each get their own entry and map pair, next to the common entry and
    // values.
    virtual void UpdateStatistics(const std::string& token, const std::string& installationId,
                                  const CommonStatisticsEntry& commonStatisticsEntry,
                                  const StatisticsValues& commonStatistics,
                                  const PluginStatisticsEntry& backupPluginStatisticsEntry,
                                  const PluginStatisticsMap& backupPluginStatisticsMap,
                                  const PluginStatisticsEntry& restorePluginStatisticsEntry,
                                  const PluginStatisticsMap& restorePluginStatisticsMap) = 0;
    // statistics may be null: then only the entry is read.
    virtual bool GetCommonStatisticsByToken(const std::string& token, CommonStatisticsEntry& commonStatisticsEntry,
                                            StatisticsValues* statistics) = 0;
};

// Notification templates, rules and transports, and registered e-mail addresses.
class INotificationService {
public:
    virtual ~INotificationService() = default;
    // Templates, rules and transports each follow the same pattern: add returns an int32_t id, and
    // modify, remove and get work on that id.
    virtual int32_t AddNotificationTemplate(const NotificationTemplate& notificationTemplate) = 0;
    virtual void ModifyNotificationTemplate(const NotificationTemplate& notificationTemplate) = 0;
    virtual void RemoveNotificationTemplate(int32_t id) = 0;
    virtual NotificationTemplate GetNotificationTemplate(int32_t id) = 0;
    // Takes the template id and the partner id together.
    virtual NotificationTemplate GetPartnerNotificationTemplate(int32_t templateId, int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationTemplate>> EnumerateTemplates(int32_t partnerId,
                                                                                       bool partnerOnly) = 0;
    virtual int32_t AddNotificationRule(const NotificationRule& rule) = 0;
    virtual void RemoveNotificationRule(int32_t id) = 0;
    virtual void ModifyNotificationRule(const NotificationRule& rule) = 0;
    virtual NotificationRule GetNotificationRule(int32_t id) = 0;
    // One call per rule and partner, and the flag can switch the rule either way.
    virtual void EnableNotificationRule(int32_t ruleId, int32_t partnerId, bool enable) = 0;
    // Both forms return a set of partner ids for one rule, not an iterator.
    virtual std::set<int32_t> GetPartnersRuleAppliedTo(int32_t ruleId) = 0;
    virtual std::set<int32_t> GetPartnersRuleInactiveFor(int32_t ruleId) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationRule>> EnumerateNotificationRules(int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationRule>> EnumerateAllNotificationRules() = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationRule>> EnumerateAllActiveNotificationRules() = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationInactiveRule>> EnumerateAllInactiveNotificationRules() = 0;
    virtual int32_t AddNotificationTransport(const NotificationTransport& transport) = 0;
    virtual void RemoveNotificationTransport(int32_t id) = 0;
    virtual void ModifyNotificationTransport(const NotificationTransport& transport) = 0;
    virtual NotificationTransport GetNotificationTransport(int32_t id) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationTransport>> EnumerateNotificationTransports(
        int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationTransport>> EnumerateAllNotificationTransports() = 0;
    // Finds a transport by partner and an int32_t transport type, not by transport id.
    virtual NotificationTransport LookupTransport(int32_t partnerId, int32_t transportType) = 0;
    virtual std::string GetAmazonEndpointForEmail(const std::string& email) = 0;
    // RegisterEmail and UnregisterEmail form a pair that takes the address as text.
    virtual void RegisterEmail(const std::string& email) = 0;
    virtual void UnregisterEmail(const std::string& email) = 0;
};

// Storages, storage nodes and the binding of accounts to storage nodes.
class IStorageService {
public:
    // Returns the new storage id; ModifyStorage takes the id apart from the StorageInfo.
    virtual int32_t AddStorage(const StorageInfo& addStorageInfo) = 0;
    virtual void RemoveStorage(int32_t storageId) = 0;
    virtual void ModifyStorage(int32_t storageId, const StorageInfo& storageInfo) = 0;
    virtual StorageInfo GetStorageInfo(int32_t storageId) = 0;
    // Names are looked up within one partner; GetStorageNodeInfoByName looks them up within one
    // storage.
    virtual StorageInfo GetStorageInfoByName(int32_t partnerId, const std::string& name) = 0;
    // Such an iterator is what FindStorageByName walks through to find a name.
    virtual std::unique_ptr<IForwardIterator<StorageInfo>> EnumerateStorages(int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<StorageInfo>> EnumerateSoftwareOnlyAncestralPartnersStorages(
        int32_t partnerId) = 0;
    // Takes a StorageNodeAccessInfo, while reads return StorageNodeInfo; UpdateStorageNode takes
    // the access type as well.
    virtual int32_t AddStorageNode(const StorageNodeAccessInfo& storageNodeInfo) = 0;
    virtual void RemoveStorageNode(int32_t storageNodeId) = 0;
    // FindStorageNodeByName matches names on this iterator, with an exact comparison on the client
    // side.
    virtual std::unique_ptr<IForwardIterator<StorageNodeInfo>> EnumerateStorageNodes(int32_t storageId) = 0;
    // Takes a set of account ids and yields a record per account and node.
    virtual std::unique_ptr<IForwardIterator<AccountStorageNodeInfo>> EnumerateStorageNodesByAccountId(
        const std::set<int32_t>& accounts) = 0;
    virtual std::unique_ptr<IForwardIterator<StorageNodeInfo>> EnumerateAllStorageNodes() = 0;
    virtual StorageNodeInfo GetStorageNodeInfo(int32_t storageNodeId) = 0;
    virtual StorageNodeInfo GetStorageNodeInfoByName(int32_t storageId, const std::string& name) = 0;
    // The ids of the accounts the node has ever held.
    virtual std::unique_ptr<IForwardIterator<int32_t>> EnumerateEverHostedAccounts(int32_t storageNodeId) = 0;
    virtual int32_t AddAccountNode(const AccountNodeInfo& accountNodeInfo) = 0;
    virtual void RemoveAccountNode(int32_t accountNodeId) = 0;
    virtual AccountNodeInfo GetAccountNodeInfo(int32_t accountNodeId) = 0;
    virtual AccountNodeInfo GetAccountNodeInfoByGuid(const std::string& nodeGuid) = 0;
    // The reserved size is an int64_t, unlike the int32_t ids.
    virtual void ReserveStorageOnAccountNode(const std::string& nodeGuid, int64_t reservedSize) = 0;
    virtual std::unique_ptr<IForwardIterator<AccountNodeInfo>> EnumerateAccountNodesByAccountId(int32_t accountId) = 0;
    virtual void UpdateStorageNode(int32_t storageNodeId, const StorageNodeAccessInfo& updateWith) = 0;
    // State and mode each have their own update call and info type.
    virtual void UpdateStorageNodeState(int32_t storageNodeId, const StorageNodeStateInfo& storageNodeStateInfo) = 0;
    virtual void UpdateStorageNodeMode(int32_t storageNodeId, const StorageNodeModeInfo& storageNodeModeInfo) = 0;
    virtual std::unique_ptr<IForwardIterator<StorageStatisticsInfo>> EnumerateStorageStatistics(int32_t partnerId) = 0;
    // Moves an account node from one storage node to another by account id; the form below names
    // the account by token.
    virtual void RelocateAccountNode(int32_t accountId, int32_t fromStorageNodeId, int32_t toStorageNodeId) = 0;
    virtual void RelocateAccountNodeByToken(const std::string& token, int32_t fromStorageNodeId,
                                            int32_t toStorageNodeId) = 0;
    // Takes a partner id, not a storage node id.
    virtual StorageNodeUpdateInfo GetStorageNodeUpdateInfo(int32_t partnerId) = 0;
    virtual void ReportStorageNodeEnvironment(const StorageNodeEnvironmentInfo& storageNodeEnvironmentInfo) = 0;
    virtual ~IStorageService() = default;
};

// Account statistics reports, one per partner.
class IReportService {
public:
    // Format, granularity and size format are each separate enumerations, and timestamp is a
    // single UnixTime.
    virtual std::unique_ptr<IForwardIterator<PartnerAccountStatisticsReportPair>> EnumerateReports(
        const AccountStatisticsQuery& query, AccountStatisticsReportFormat::Enum format,
        AccountStatisticsReportGranularity::Enum granularity, UnixTime timestamp,
        AccountStatisticsReportSizeFormat::Enum sizeFormat) = 0;
    virtual ~IReportService() = default;
};

// Cloud jobs.
class IJobService {
public:
    // Returns the new job id; executorId is passed as a plain int32_t.
    virtual int32_t AddRootJob(int32_t partnerId, const JobSpecification& jobSpecification, int32_t executorId) = 0;
    virtual void ControlJob(int32_t jobId, JobControlAction::Enum action) = 0;
    virtual std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobs(int32_t partnerId) = 0;
    virtual JobInfo GetJobById(int32_t jobId) = 0;
    // With fetchRecursively set, the request also covers children of children.
    virtual std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByParentId(int32_t parentJobId,
                                                                               bool fetchRecursively) = 0;
    // A vector, so the order and any repeats are the caller's.
    virtual std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByIds(const std::vector<int32_t>& ids) = 0;
    virtual ~IJobService() = default;
};

// Account groups.
class IAccountGroupService {
public:
    // Account groups follow the add, modify, remove and get pattern, with an int32_t id.
    virtual int32_t AddAccountGroup(const AccountGroupInfo& accountGroup) = 0;
    virtual void ModifyAccountGroup(const AccountGroupInfo& accountGroup) = 0;
    virtual void RemoveAccountGroup(int32_t id) = 0;
    virtual AccountGroupInfo GetAccountGroup(int32_t id) = 0;
    virtual std::unique_ptr<IForwardIterator<AccountGroupInfo>> EnumerateAccountGroups(int32_t partnerId) = 0;
    virtual ~IAccountGroupService() = default;
};

// The audit trail of actions.
class IAuditService {
public:
    // The filter's non-zero ids and codes select the actions.
    virtual std::unique_ptr<IForwardIterator<AuditActionInfo>> EnumerateAuditActions(
        const AuditActionInfo& actionInfo, UnixTime from, UnixTime to, int32_t countLimit, bool includeAllSubPartners,
        bool reverseOrder) = 0;
    // The three lists below carry the type records that audit actions refer to.
    virtual std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>> EnumerateAuditActionEntityTypes() = 0;
    virtual std::unique_ptr<IForwardIterator<AuditActionOperationTypeInfo>> EnumerateAuditActionOperationTypes() = 0;
    virtual std::unique_ptr<IForwardIterator<AuditActionResultTypeInfo>> EnumerateAuditActionResultTypes() = 0;
    virtual ~IAuditService() = default;
};

// Remote installation locations.
class IRemoteInstallationService {
public:
    virtual ~IRemoteInstallationService() = default;
    // The parameter is a set of device ids, despite its singular name.
    virtual std::unique_ptr<IForwardIterator<RemoteInstallationLocationInfo>> EnumerateRemoteInstallationLocations(
        const std::set<int32_t>& puppetDeviceId) = 0;
};

// Partner statistics reports and indicative information.
class IPartnerStatisticsService {
public:
    // Partners and fields are vectors; the period is two UnixTime values.
    virtual std::unique_ptr<IForwardIterator<PartnerStatistics>> ReportPartnerStatistics(
        const std::vector<int32_t>& partners, const std::vector<ReportStatisticsField::Enum>& fields, UnixTime from,
        UnixTime to) = 0;
    // The month is passed as text, not as a UnixTime.
    virtual std::unique_ptr<IForwardIterator<IndicativeInfo>> EnumerateIndicativeInfos(
        const std::vector<int32_t>& parentPartners, const std::string& monthDate) = 0;
    // withDetailedStatistics is the same flag that GetPartnerDetalizationData takes.
    virtual std::unique_ptr<IForwardIterator<DetailedPartnerInfo>> EnumerateDetailedPartnerInfo(
        int32_t partnerId, UnixTime date, bool withDetailedStatistics) = 0;
    virtual ~IPartnerStatisticsService() = default;
};

// Partner detalization data.
class IDetalizationService {
public:
    // Returns the data as a single string.
    virtual std::string GetPartnerDetalizationData(int32_t partnerId, UnixTime date, bool withDetailedStatistics) = 0;
    virtual ~IDetalizationService() = default;
};

// Joins all twenty-three groups. The getters below cover sixteen of them; login, double check,
// contact persons, branding, partner properties, auto deployment and account groups are reached
// only through the session itself.
class ISoapManagementServiceSession : public ISessionLogin,
                                      public IDoubleCheckService,
                                      public IAccountService,
                                      public ICustomColumnService,
                                      public ILocationService,
                                      public IPartnerService,
                                      public IContactPersonService,
                                      public IPartnerBrandingService,
                                      public IPartnerPropertiesService,
                                      public IContactNoteService,
                                      public IAutoDeploymentService,
                                      public IProductService,
                                      public IUserService,
                                      public IStatisticsService,
                                      public INotificationService,
                                      public IStorageService,
                                      public IReportService,
                                      public IJobService,
                                      public IAccountGroupService,
                                      public IAuditService,
                                      public IRemoteInstallationService,
                                      public IPartnerStatisticsService,
                                      public IDetalizationService {
public:
    // The session itself, seen as one of its groups.
    virtual IAccountService* GetAccountService() = 0;
    // The returned pointers are the session itself, so they live only as long as the session.
    virtual ICustomColumnService* GetCustomColumnService() = 0;
    virtual ILocationService* GetLocationService() = 0;
    virtual IPartnerService* GetPartnerService() = 0;
    virtual IProductService* GetProductService() = 0;
    virtual IStorageService* GetStorageService() = 0;
    virtual IUserService* GetUserService() = 0;
    virtual IJobService* GetJobService() = 0;
    virtual IContactNoteService* GetContactNoteService() = 0;
    virtual IAuditService* GetAuditService() = 0;
    virtual IRemoteInstallationService* GetRemoteInstallationService() = 0;
    virtual IPartnerStatisticsService* GetPartnerStatisticsService() = 0;
    virtual INotificationService* GetNotificationService() = 0;
    virtual IStatisticsService* GetStatisticsService() = 0;
    virtual IReportService* GetReportService() = 0;
    virtual IDetalizationService* GetDetalizationService() = 0;
    // What the service lets the session's user do.
    virtual std::unique_ptr<IForwardIterator<ActionPermission>> EnumeratePermissions() = 0;
    // The version text of the management service.
    virtual std::string GetServerInfo() = 0;
    // Fills the caller's record by reference.
    virtual void GetEffectiveEnvironmentInfo(EffectiveEnvironmentInfo& environmentInfo) = 0;
    // After a credential log-in, the opener stores this value in the holder's record.
    virtual std::string GetCurrentVisa() = 0;
    // Sets the visa on the existing session, where CreateWithVisa uses a visa to create a new one.
    virtual void SetCurrentVisa(const std::string& visa) = 0;
    // Connections made from now on accept replies whose XML namespaces
    // differ from the service's; the current one keeps its mode.
    virtual void IgnoreNamespaces() = 0;
};
