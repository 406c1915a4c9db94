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

CustomColumnInfo JsonManagementServiceSession::GetCustomColumnInfoById(int32_t /*customColumnId*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetCustomColumnInfoById");
}

int32_t JsonManagementServiceSession::AddCustomColumn(const CustomColumnInfo& /*customColumn*/) {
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
    throw NotImplementedException("JsonManagementServiceSession::EnumerateCustomColumns");
}

CustomColumnValues JsonManagementServiceSession::GetAccountCustomColumnValues(int32_t /*accountId*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetAccountCustomColumnValues");
}

void JsonManagementServiceSession::UpdateAccountCustomColumnValues(int32_t /*accountId*/,
                                                                   const CustomColumnValues& /*values*/) {
    throw NotImplementedException("JsonManagementServiceSession::UpdateAccountCustomColumnValues");
}

int32_t JsonManagementServiceSession::AddLocation(const LocationInfo& /*locationInfo*/) {
    throw NotImplementedException("JsonManagementServiceSession::AddLocation");
}

LocationInfo JsonManagementServiceSession::GetLocationInfo(int32_t /*locationId*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetLocationInfo");
}

LocationInfo JsonManagementServiceSession::GetLocationInfoByName(const std::string& /*locationName*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetLocationInfoByName");
}

std::unique_ptr<IForwardIterator<LocationInfo>> JsonManagementServiceSession::EnumerateLocations() {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateLocations");
}

int32_t JsonManagementServiceSession::AddRegion(const RegionInfo& /*regionInfo*/) {
    throw NotImplementedException("JsonManagementServiceSession::AddRegion");
}

std::unique_ptr<IForwardIterator<RegionInfo>> JsonManagementServiceSession::EnumerateRegions() {
    throw NotImplementedException("JsonManagementServiceSession::EnumerateRegions");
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

int32_t JsonManagementServiceSession::AddRootJob(int32_t /*partnerId*/, const JobSpecification& /*jobSpecification*/,
                                                 int32_t /*executorId*/) {
    throw NotImplementedException("JsonManagementServiceSession::AddRootJob");
}

void JsonManagementServiceSession::ControlJob(int32_t /*jobId*/, JobControlAction::Enum /*action*/) {
    throw NotImplementedException("JsonManagementServiceSession::ControlJob");
}

std::unique_ptr<IForwardIterator<JobInfo>> JsonManagementServiceSession::EnumerateJobs(int32_t /*partnerId*/) {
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
    throw NotImplementedException("JsonManagementServiceSession::EnumerateJobsByIds");
}

std::unique_ptr<IForwardIterator<ActionPermission>> JsonManagementServiceSession::EnumeratePermissions() {
    throw NotImplementedException("JsonManagementServiceSession::EnumeratePermissions");
}

void JsonManagementServiceSession::GetEffectiveEnvironmentInfo(EffectiveEnvironmentInfo& /*environmentInfo*/) {
    throw NotImplementedException("JsonManagementServiceSession::GetEffectiveEnvironmentInfo");
}
