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

std::unique_ptr<IForwardIterator<ActionPermission>> JsonManagementServiceSession::EnumeratePermissions() {
    throw NotImplementedException("JsonManagementServiceSession::EnumeratePermissions");
}

void JsonManagementServiceSession::GetEffectiveEnvironmentInfo(EffectiveEnvironmentInfo& /*environmentInfo*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetEffectiveEnvironmentInfo");
}
