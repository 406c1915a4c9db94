/*
 * Creates, controls and lists storage jobs through the management service's SOAP proxy.
 * Single-answer calls keep request and response on the stack and convert the result before
 * returning. EnumerateJobs instead moves its context and a heap-allocated response into a
 * SoapResultIterator, which converts each JobInfo with JobInfoFromSoap. Changing calls are tagged
 * SoapCallKind::Changing and reads SoapCallKind::Reading.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapJobConverters.h"
#include "service/soap/SoapResultIterator.h"

int32_t SoapManagementServiceSession::AddRootJob(int32_t partnerId, const JobSpecification& jobSpecification,
                                                 int32_t executorId) {
    // Created before the request because JobSpecificationToSoap is handed this context, which then
    // stays alive until the call has returned.
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__AddRootJobRequest request;
    request.partnerId = partnerId;
    request.specification = JobSpecificationToSoap(jobSpecification, context.get());
    request.executorId = executorId;
    mansvc__AddRootJobResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__AddRootJobRequest* r, mansvc__AddRootJobResponse& s) {
            return proxy.AddRootJob(r, s);
        },
        "AddRootJob", SoapCallKind::Changing, &request, response);
    return response.jobId;
}

void SoapManagementServiceSession::ControlJob(int32_t jobId, JobControlAction::Enum action) {
    // Actions outside the Undefined..Close span are rejected before any request is built, since
    // the static_cast below keeps the numeric value and would send it on unchecked.
    if (action < JobControlAction::Undefined || action > JobControlAction::Close) {
        ThrowSpecificException105(MessageStream() << "ControlJob: invalid job control action \"" << action << "\".");
    }
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__ControlJobRequest request;
    request.jobId = jobId;
    request.action = static_cast<storsvc__JobControlAction>(action);
    mansvc__ControlJobResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__ControlJobRequest* r, mansvc__ControlJobResponse& s) {
            return proxy.ControlJob(r, s);
        },
        "ControlJob", SoapCallKind::Changing, &request, response);
}

std::unique_ptr<IForwardIterator<JobInfo>> SoapManagementServiceSession::EnumerateJobs(int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateJobsRequest request;
    request.partnerId = partnerId;
    // Allocated on the heap so ownership can pass to the iterator, keeping the vector the accessor
    // returns valid for as long as the caller iterates.
    auto response = std::make_unique<mansvc__EnumerateJobsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateJobsRequest* r, mansvc__EnumerateJobsResponse& s) {
            return proxy.EnumerateJobs(r, s);
        },
        "EnumerateJobs", SoapCallKind::Reading, &request, *response);
    using Iterator = SoapResultIterator<JobInfo, mansvc__EnumerateJobsResponse, storsvc__JobInfo>;
    // The iterator takes both the context and the response; the accessor picks the job list out of
    // the response and JobInfoFromSoap converts one wire record at a time.
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc__EnumerateJobsResponse& r) -> const std::vector<storsvc__JobInfo>& { return r.jobs.jobInfo; },
        &JobInfoFromSoap);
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
