/*
 * Sends job calls over JSON: adding a root job under a partner, controlling one job, and reading
 * jobs by partner, id, parent or id list. Each method fills a params object, calls JsonStub::Call
 * under its own name, and decodes the reply into a new id, a JobInfo or a list. ControlJob alone
 * checks its input before anything is sent.
 */
#include <set>
#include <string>

#include "base/Exception.h"
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/JobJson.h"

using JsonSerialization::WriteMember;

namespace {

// Starts params with one id member under the caller's key, so ("jobId", 12) gives {"jobId": 12}.
Json::Value JobParams(const char* key, int32_t id) {
    Json::Value params;
    WriteMember(id, key, params);
    return params;
}

// The name table would turn an unknown action into "Undefined" and send it;
// a job control that changes state must not go out as something else.
void RequireKnownJobControlAction(JobControlAction::Enum action) {
    if (action < JobControlAction::Undefined || action > JobControlAction::Close + 1) {
        throw SpecificException<105>("JsonManagementServiceSession::ControlJob: Unknown job control action " +
                                     std::to_string(static_cast<int32_t>(action)) + ".");
    }
}

}  // namespace

int32_t JsonManagementServiceSession::AddRootJob(int32_t partnerId, const JobSpecification& jobSpecification,
                                                 int32_t executorId) {
    Json::Value params = JobParams("partnerId", partnerId);
    JobSpecificationJson::Write(jobSpecification, params["specification"]);
    WriteMember(executorId, "executorId", params);
    // Yields the id the service assigned to the new job.
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddRootJob", params));
}

void JsonManagementServiceSession::ControlJob(int32_t jobId, JobControlAction::Enum action) {
    // Runs before the params are built, so a refused action throws SpecificException<105> and no
    // call is made.
    RequireKnownJobControlAction(action);
    Json::Value params = JobParams("jobId", jobId);
    JsonSerialization::WriteJobControlAction(action, params["action"]);
    JsonStub::Call(*this, "ControlJob", params);
}

std::unique_ptr<IForwardIterator<JobInfo>> JsonManagementServiceSession::EnumerateJobs(int32_t partnerId) {
    return JsonStub::ReadList<JobInfo>(JsonStub::Call(*this, "EnumerateJobs", JobParams("partnerId", partnerId)),
                                       &JobInfoJson::Read);
}

JobInfo JsonManagementServiceSession::GetJobById(int32_t jobId) {
    return JsonStub::ReadRecord<JobInfo>(JsonStub::Call(*this, "GetJobById", JobParams("jobId", jobId)),
                                         &JobInfoJson::Read);
}

std::unique_ptr<IForwardIterator<JobInfo>> JsonManagementServiceSession::EnumerateJobsByParentId(
    int32_t parentJobId, bool fetchRecursively) {
    // With recursion asked for, the params become {"parentJobId": p, "fetchRecursively": true}. A
    // false flag is still written rather than left out.
    Json::Value params = JobParams("parentJobId", parentJobId);
    WriteMember(fetchRecursively, "fetchRecursively", params);
    return JsonStub::ReadList<JobInfo>(JsonStub::Call(*this, "EnumerateJobsByParentId", params), &JobInfoJson::Read);
}

std::unique_ptr<IForwardIterator<JobInfo>> JsonManagementServiceSession::EnumerateJobsByIds(
    const std::vector<int32_t>& ids) {
    // The ids go out as a set: ascending, each once; none is null, not [].
    Json::Value params;
    Json::Value& sent = params["ids"];
    // For ids {7, 3, 7} this sends [3, 7].
    for (int32_t id : std::set<int32_t>(ids.begin(), ids.end())) sent.append(id);
    return JsonStub::ReadList<JobInfo>(JsonStub::Call(*this, "EnumerateJobsByIds", params), &JobInfoJson::Read);
}
