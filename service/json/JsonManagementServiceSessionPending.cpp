/*
 * Stubs for the JSON session's custom column, location, region, notification, email, job, audit
 * and remote installation operations: every method here throws NotImplementedException naming
 * itself as class and method, before building any request. Parameters are left unnamed, so nothing
 * a caller passes is read or checked. Callers get no return value from any of these; the exception
 * is the only outcome, whatever the arguments.
 */
#include "core/config/NotImplementedException.h"
#include "service/json/JsonManagementServiceSession.h"

// Operations whose groups are not carried over JSON yet.

CustomColumnInfo JsonManagementServiceSession::GetCustomColumnInfoById(int32_t /*customColumnId*/) {
    // The message is the qualified method name, so each stub's exception can be told apart by its
    // text alone.
    throw NotImplementedException("JsonManagementServiceSession::GetCustomColumnInfoById");
}

int32_t JsonManagementServiceSession::AddCustomColumn(const CustomColumnInfo& /*customColumn*/) {
    // No id is returned, so callers expecting a new column id must handle the exception instead.
    throw NotImplementedException("JsonManagementServiceSession::AddCustomColumn");
}

void JsonManagementServiceSession::ModifyCustomColumn(const CustomColumnInfo& /*customColumn*/) {
    throw NotImplementedException("JsonManagementServiceSession::ModifyCustomColumn");
}

void JsonManagementServiceSession::RemoveCustomColumn(int32_t /*customColumnId*/) {
    throw NotImplementedException("JsonManagementServiceSession::RemoveCustomColumn");
}

std::unique_ptr<IForwardIterator<CustomColumnInfo>> JsonManagementServiceSession::EnumerateCustomColumns(
    int32_t /*partnerId*/) {
    // No iterator is produced, not even an empty one, so a caller cannot treat this as an empty
    // list of columns.
    throw NotImplementedException("JsonManagementServiceSession::EnumerateCustomColumns");
}

CustomColumnValues JsonManagementServiceSession::GetAccountCustomColumnValues(int32_t /*accountId*/) {
    // No values are fetched, so the caller receives no CustomColumnValues, not even an empty set.
    throw NotImplementedException("JsonManagementServiceSession::GetAccountCustomColumnValues");
}

void JsonManagementServiceSession::UpdateAccountCustomColumnValues(int32_t /*accountId*/,
                                                                   const CustomColumnValues& /*values*/) {
    // The values are not sent, so this call changes nothing about the account on the server.
    throw NotImplementedException("JsonManagementServiceSession::UpdateAccountCustomColumnValues");
}

int32_t JsonManagementServiceSession::AddLocation(const LocationInfo& /*locationInfo*/) {
    // Location and region creation throw the same way, so no new id is ever returned for them over
    // JSON.
    throw NotImplementedException("JsonManagementServiceSession::AddLocation");
}

LocationInfo JsonManagementServiceSession::GetLocationInfo(int32_t /*locationId*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetLocationInfo");
}

LocationInfo JsonManagementServiceSession::GetLocationInfoByName(const std::string& /*locationName*/) {
    // The name is ignored whatever it holds, empty included.
    throw NotImplementedException("JsonManagementServiceSession::GetLocationInfoByName");
}

std::unique_ptr<IForwardIterator<LocationInfo>> JsonManagementServiceSession::EnumerateLocations() {
    // Takes no arguments and still throws, so even a plain listing of locations is unavailable
    // through this session.
    throw NotImplementedException("JsonManagementServiceSession::EnumerateLocations");
}

int32_t JsonManagementServiceSession::AddRegion(const RegionInfo& /*regionInfo*/) {
    throw NotImplementedException("JsonManagementServiceSession::AddRegion");
}

std::unique_ptr<IForwardIterator<RegionInfo>> JsonManagementServiceSession::EnumerateRegions() {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateRegions");
}

int32_t JsonManagementServiceSession::AddNotificationTemplate(const NotificationTemplate& /*notificationTemplate*/) {
    // The template is not serialized; any NotificationTemplate, valid or not, leads to the same
    // exception.
    throw NotImplementedException("JsonManagementServiceSession::AddNotificationTemplate");
}

void JsonManagementServiceSession::ModifyNotificationTemplate(const NotificationTemplate& /*notificationTemplate*/) {
    throw NotImplementedException("JsonManagementServiceSession::ModifyNotificationTemplate");
}

void JsonManagementServiceSession::RemoveNotificationTemplate(int32_t /*id*/) {
    throw NotImplementedException("JsonManagementServiceSession::RemoveNotificationTemplate");
}

NotificationTemplate JsonManagementServiceSession::GetNotificationTemplate(int32_t /*id*/) {
    // Fetching a template by id fails the same way as changing or removing one.
    throw NotImplementedException("JsonManagementServiceSession::GetNotificationTemplate");
}

NotificationTemplate JsonManagementServiceSession::GetPartnerNotificationTemplate(int32_t /*templateId*/,
                                                                                  int32_t /*partnerId*/) {
    // Neither the template id nor the partner id is looked at.
    throw NotImplementedException("JsonManagementServiceSession::GetPartnerNotificationTemplate");
}

std::unique_ptr<IForwardIterator<NotificationTemplate>> JsonManagementServiceSession::EnumerateTemplates(
    int32_t /*partnerId*/, bool /*partnerOnly*/) {
    // The partnerOnly flag has no effect, because the throw comes first.
    throw NotImplementedException("JsonManagementServiceSession::EnumerateTemplates");
}

int32_t JsonManagementServiceSession::AddNotificationRule(const NotificationRule& /*rule*/) {
    // Rule creation, change, removal and lookup all throw, so rules cannot be managed through this
    // session.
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
    // Enabling and disabling both end in the exception; the enable flag does not change the
    // outcome.
    throw NotImplementedException("JsonManagementServiceSession::EnableNotificationRule");
}

std::set<int32_t> JsonManagementServiceSession::GetPartnersRuleAppliedTo(int32_t /*ruleId*/) {
    // No set is returned, so an empty result cannot stand here for a rule applied to no partners.
    throw NotImplementedException("JsonManagementServiceSession::GetPartnersRuleAppliedTo");
}

std::set<int32_t> JsonManagementServiceSession::GetPartnersRuleInactiveFor(int32_t /*ruleId*/) {
    // Likewise for the inactive side: the throw replaces any set of partner ids.
    throw NotImplementedException("JsonManagementServiceSession::GetPartnersRuleInactiveFor");
}

std::unique_ptr<IForwardIterator<NotificationRule>> JsonManagementServiceSession::EnumerateNotificationRules(
    int32_t /*partnerId*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateNotificationRules");
}

std::unique_ptr<IForwardIterator<NotificationRule>> JsonManagementServiceSession::EnumerateAllNotificationRules() {
    // Each of the all-rules listings below throws alike, active and inactive ones included.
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
    // Transport creation, change, removal and lookup throw like the rule operations above.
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
    // No fallback transport is returned for the partner and type; the lookup ends in the
    // exception.
    throw NotImplementedException("JsonManagementServiceSession::LookupTransport");
}

std::string JsonManagementServiceSession::GetAmazonEndpointForEmail(const std::string& /*email*/) {
    // The email string is not looked at, and no endpoint, empty or otherwise, is returned.
    throw NotImplementedException("JsonManagementServiceSession::GetAmazonEndpointForEmail");
}

void JsonManagementServiceSession::RegisterEmail(const std::string& /*email*/) {
    // Registering and unregistering emails both throw, so neither has any effect through this
    // session.
    throw NotImplementedException("JsonManagementServiceSession::RegisterEmail");
}

void JsonManagementServiceSession::UnregisterEmail(const std::string& /*email*/) {
    throw NotImplementedException("JsonManagementServiceSession::UnregisterEmail");
}

int32_t JsonManagementServiceSession::AddRootJob(int32_t /*partnerId*/, const JobSpecification& /*jobSpecification*/,
                                                 int32_t /*executorId*/) {
    // The job specification and executor id are ignored, and no job id comes back.
    throw NotImplementedException("JsonManagementServiceSession::AddRootJob");
}

void JsonManagementServiceSession::ControlJob(int32_t /*jobId*/, JobControlAction::Enum /*action*/) {
    // The control action leads to the same exception whatever its value.
    throw NotImplementedException("JsonManagementServiceSession::ControlJob");
}

std::unique_ptr<IForwardIterator<JobInfo>> JsonManagementServiceSession::EnumerateJobs(int32_t /*partnerId*/) {
    // Job listings by partner, by parent or by ids throw alike; fetchRecursively has no effect.
    throw NotImplementedException("JsonManagementServiceSession::EnumerateJobs");
}

JobInfo JsonManagementServiceSession::GetJobById(int32_t /*jobId*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetJobById");
}

std::unique_ptr<IForwardIterator<JobInfo>> JsonManagementServiceSession::EnumerateJobsByParentId(
    int32_t /*parentJobId*/, bool /*fetchRecursively*/) {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateJobsByParentId");
}

std::unique_ptr<IForwardIterator<JobInfo>> JsonManagementServiceSession::EnumerateJobsByIds(
    const std::vector<int32_t>& /*ids*/) {
    // The id list is not read, so an empty list and a long one end the same way.
    throw NotImplementedException("JsonManagementServiceSession::EnumerateJobsByIds");
}

std::unique_ptr<IForwardIterator<AuditActionInfo>> JsonManagementServiceSession::EnumerateAuditActions(
    const AuditActionInfo& /*actionInfo*/, UnixTime /*from*/, UnixTime /*to*/, int32_t /*countLimit*/,
    bool /*includeAllSubPartners*/, bool /*reverseOrder*/) {
    // None of the six arguments is checked, so countLimit, the time range and the order flags have
    // no effect.
    throw NotImplementedException("JsonManagementServiceSession::EnumerateAuditActions");
}

std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>>
JsonManagementServiceSession::EnumerateAuditActionEntityTypes() {
    // The three audit type listings take no arguments and throw unconditionally.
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
    // The device id set is ignored whatever its size, empty included.
    throw NotImplementedException("JsonManagementServiceSession::EnumerateRemoteInstallationLocations");
}
