#include "core/config/NotImplementedException.h"
#include "service/json/JsonManagementServiceSession.h"

// Operations whose groups are not carried over JSON yet.

int32_t JsonManagementServiceSession::LoginWithAuthId(const std::string& /*authId*/, UserInfo& /*user*/) {
    throw NotImplementedException("JsonManagementServiceSession::LoginWithAuthId");
}

void JsonManagementServiceSession::PushDoubleCheckNotification(const std::string& /*task*/) {
    throw NotImplementedException("JsonManagementServiceSession::PushDoubleCheckNotification");
}

void JsonManagementServiceSession::CancelAuthentication(const std::string& /*task*/) {
    throw NotImplementedException("JsonManagementServiceSession::CancelAuthentication");
}

DoubleCheckAuthenticationStatus JsonManagementServiceSession::GetDoubleCheckAuthenticationStatus(
    const std::string& /*task*/, UserInfo& /*user*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetDoubleCheckAuthenticationStatus");
}

void JsonManagementServiceSession::LoginAbort() {
    throw NotImplementedException("JsonManagementServiceSession::LoginAbort");
}

std::unique_ptr<IForwardIterator<ServiceRecordC>> JsonManagementServiceSession::EnumeratePartnerStateTransitions() {
    throw NotImplementedException("JsonManagementServiceSession::EnumeratePartnerStateTransitions");
}

PartnerTreeNode JsonManagementServiceSession::GetPartnerTree(int32_t /*partnerId*/, const PartnerFieldSet& /*fields*/,
                                                             const std::string& /*filter*/, int32_t /*childrenLimit*/,
                                                             const PartnerFilter& /*partnerFilter*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetPartnerTree");
}

PartnerTreeNode JsonManagementServiceSession::EnumerateChildPartners(int32_t /*partnerId*/,
                                                                     const PartnerFieldSet& /*fields*/,
                                                                     const ListRange& /*range*/,
                                                                     const PartnerFilter& /*partnerFilter*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateChildPartners");
}

std::unique_ptr<IForwardIterator<PartnerInfo>> JsonManagementServiceSession::EnumeratePartners(
    int32_t /*parentPartnerId*/, bool /*fetchRecursively*/, const PartnerFieldSet& /*fields*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumeratePartners");
}

std::unique_ptr<IForwardIterator<PartnerHistoryEntry>> JsonManagementServiceSession::GetPartnerInfoHistory(
    int32_t /*partnerId*/, const PartnerFieldSet& /*fields*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetPartnerInfoHistory");
}

std::unique_ptr<IForwardIterator<Version>> JsonManagementServiceSession::EnumerateAllowedUpdatePackageVersions(
    int32_t /*partnerId*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateAllowedUpdatePackageVersions");
}

std::unique_ptr<IForwardIterator<PartnerPropertyInfo>> JsonManagementServiceSession::EnumeratePartnerProperties() {
    throw NotImplementedException("JsonManagementServiceSession::EnumeratePartnerProperties");
}

std::unique_ptr<IForwardIterator<UserRoleInfo>> JsonManagementServiceSession::EnumerateUserRoles() {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateUserRoles");
}

std::unique_ptr<IAggregatedStatisticsHistory> JsonManagementServiceSession::EnumerateAggregatedStatisticsHistory(
    const AggregatedStatisticsHistoryQuery& /*query*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateAggregatedStatisticsHistory");
}

std::unique_ptr<IForwardIterator<RecentAggregatedStatisticsHistoryInfo>>
JsonManagementServiceSession::EnumerateRecentAggregatedStatisticsHistory(
    const RecentAggregatedStatisticsHistoryQuery& /*query*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateRecentAggregatedStatisticsHistory");
}

std::unique_ptr<IForwardIterator<TrialActivityIndicators>>
JsonManagementServiceSession::EnumerateTrialActivityIndicators(const std::vector<int32_t>& /*query*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateTrialActivityIndicators");
}

int32_t JsonManagementServiceSession::AddNotificationTemplate(const NotificationTemplate& /*notificationTemplate*/) {
    throw NotImplementedException("JsonManagementServiceSession::AddNotificationTemplate");
}

void JsonManagementServiceSession::ModifyNotificationTemplate(const NotificationTemplate& /*notificationTemplate*/) {
    throw NotImplementedException("JsonManagementServiceSession::ModifyNotificationTemplate");
}

void JsonManagementServiceSession::RemoveNotificationTemplate(int32_t /*id*/) {
    throw NotImplementedException("JsonManagementServiceSession::RemoveNotificationTemplate");
}

NotificationTemplate JsonManagementServiceSession::GetNotificationTemplate(int32_t /*id*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetNotificationTemplate");
}

NotificationTemplate JsonManagementServiceSession::GetPartnerNotificationTemplate(int32_t /*templateId*/,
                                                                                  int32_t /*partnerId*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetPartnerNotificationTemplate");
}

std::unique_ptr<IForwardIterator<NotificationTemplate>> JsonManagementServiceSession::EnumerateTemplates(
    int32_t /*partnerId*/, bool /*partnerOnly*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateTemplates");
}

int32_t JsonManagementServiceSession::AddNotificationRule(const NotificationRule& /*rule*/) {
    throw NotImplementedException("JsonManagementServiceSession::AddNotificationRule");
}

void JsonManagementServiceSession::RemoveNotificationRule(int32_t /*id*/) {
    throw NotImplementedException("JsonManagementServiceSession::RemoveNotificationRule");
}

void JsonManagementServiceSession::ModifyNotificationRule(const NotificationRule& /*rule*/) {
    throw NotImplementedException("JsonManagementServiceSession::ModifyNotificationRule");
}

NotificationRule JsonManagementServiceSession::GetNotificationRule(int32_t /*id*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetNotificationRule");
}

void JsonManagementServiceSession::EnableNotificationRule(int32_t /*ruleId*/, int32_t /*partnerId*/, bool /*enable*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnableNotificationRule");
}

std::set<int32_t> JsonManagementServiceSession::GetPartnersRuleAppliedTo(int32_t /*ruleId*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetPartnersRuleAppliedTo");
}

std::set<int32_t> JsonManagementServiceSession::GetPartnersRuleInactiveFor(int32_t /*ruleId*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetPartnersRuleInactiveFor");
}

std::unique_ptr<IForwardIterator<NotificationRule>> JsonManagementServiceSession::EnumerateNotificationRules(
    int32_t /*partnerId*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateNotificationRules");
}

std::unique_ptr<IForwardIterator<NotificationRule>> JsonManagementServiceSession::EnumerateAllNotificationRules() {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateAllNotificationRules");
}

std::unique_ptr<IForwardIterator<NotificationRule>>
JsonManagementServiceSession::EnumerateAllActiveNotificationRules() {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateAllActiveNotificationRules");
}

std::unique_ptr<IForwardIterator<NotificationInactiveRule>>
JsonManagementServiceSession::EnumerateAllInactiveNotificationRules() {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateAllInactiveNotificationRules");
}

int32_t JsonManagementServiceSession::AddNotificationTransport(const NotificationTransport& /*transport*/) {
    throw NotImplementedException("JsonManagementServiceSession::AddNotificationTransport");
}

void JsonManagementServiceSession::RemoveNotificationTransport(int32_t /*id*/) {
    throw NotImplementedException("JsonManagementServiceSession::RemoveNotificationTransport");
}

void JsonManagementServiceSession::ModifyNotificationTransport(const NotificationTransport& /*transport*/) {
    throw NotImplementedException("JsonManagementServiceSession::ModifyNotificationTransport");
}

NotificationTransport JsonManagementServiceSession::GetNotificationTransport(int32_t /*id*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetNotificationTransport");
}

std::unique_ptr<IForwardIterator<NotificationTransport>> JsonManagementServiceSession::EnumerateNotificationTransports(
    int32_t /*partnerId*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateNotificationTransports");
}

std::unique_ptr<IForwardIterator<NotificationTransport>>
JsonManagementServiceSession::EnumerateAllNotificationTransports() {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateAllNotificationTransports");
}

NotificationTransport JsonManagementServiceSession::LookupTransport(int32_t /*partnerId*/, int32_t /*transportType*/) {
    throw NotImplementedException("JsonManagementServiceSession::LookupTransport");
}

std::string JsonManagementServiceSession::GetAmazonEndpointForEmail(const std::string& /*email*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetAmazonEndpointForEmail");
}

void JsonManagementServiceSession::RegisterEmail(const std::string& /*email*/) {
    throw NotImplementedException("JsonManagementServiceSession::RegisterEmail");
}

void JsonManagementServiceSession::UnregisterEmail(const std::string& /*email*/) {
    throw NotImplementedException("JsonManagementServiceSession::UnregisterEmail");
}

std::unique_ptr<IForwardIterator<AuditActionInfo>> JsonManagementServiceSession::EnumerateAuditActions(
    const AuditActionInfo& /*actionInfo*/, UnixTime /*from*/, UnixTime /*to*/, int32_t /*countLimit*/,
    bool /*includeAllSubPartners*/, bool /*reverseOrder*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateAuditActions");
}

std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>>
JsonManagementServiceSession::EnumerateAuditActionEntityTypes() {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateAuditActionEntityTypes");
}

std::unique_ptr<IForwardIterator<AuditActionOperationTypeInfo>>
JsonManagementServiceSession::EnumerateAuditActionOperationTypes() {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateAuditActionOperationTypes");
}

std::unique_ptr<IForwardIterator<AuditActionResultTypeInfo>>
JsonManagementServiceSession::EnumerateAuditActionResultTypes() {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateAuditActionResultTypes");
}

std::unique_ptr<IForwardIterator<RemoteInstallationLocationInfo>>
JsonManagementServiceSession::EnumerateRemoteInstallationLocations(const std::set<int32_t>& /*puppetDeviceId*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateRemoteInstallationLocations");
}

std::unique_ptr<IForwardIterator<ActionPermission>> JsonManagementServiceSession::EnumeratePermissions() {
    throw NotImplementedException("JsonManagementServiceSession::EnumeratePermissions");
}

void JsonManagementServiceSession::GetEffectiveEnvironmentInfo(EffectiveEnvironmentInfo& /*environmentInfo*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetEffectiveEnvironmentInfo");
}
