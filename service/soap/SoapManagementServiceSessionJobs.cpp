#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

int32_t SoapManagementServiceSession::AddRootJob(int32_t /*partnerId*/, const JobSpecification& /*specification*/,
                                                 int32_t /*executorId*/) {
    throw NotImplementedException("SoapManagementServiceSession::AddRootJob");
}

void SoapManagementServiceSession::ControlJob(int32_t /*jobId*/, JobControlAction::Enum /*action*/) {
    throw NotImplementedException("SoapManagementServiceSession::ControlJob");
}

std::unique_ptr<IForwardIterator<JobInfo>> SoapManagementServiceSession::EnumerateJobs(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateJobs");
}

JobInfo SoapManagementServiceSession::GetJobById(int32_t /*jobId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetJobById");
}

std::unique_ptr<IForwardIterator<JobInfo>> SoapManagementServiceSession::EnumerateJobsByParentId(
    int32_t /*parentJobId*/, bool /*fetchRecursively*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateJobsByParentId");
}

std::unique_ptr<IForwardIterator<JobInfo>> SoapManagementServiceSession::EnumerateJobsByIds(
    const std::vector<int32_t>& /*ids*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateJobsByIds");
}
