/*
 * Sends the job operations of ClusterAwareSoapManagementServiceSession through CallOnNodes, with
 * each lambda viewing the node session as IJobService and repeating the call with identical
 * arguments. Creating a root job and controlling a job are sent as Changing. The single lookup and
 * the three enumerations are sent as Reading and return whatever the node returns.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IJobService: every operation forwarded to the current node.

int32_t ClusterAwareSoapManagementServiceSession::AddRootJob(int32_t partnerId, const JobSpecification& jobSpecification,
                                                             int32_t executorId) {
    // The int32_t the node returns is passed straight back; partnerId, jobSpecification and
    // executorId reach the node untouched.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddRootJob", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IJobService&>(node).AddRootJob(partnerId, jobSpecification, executorId);
                       });
}

void ClusterAwareSoapManagementServiceSession::ControlJob(int32_t jobId, JobControlAction::Enum action) {
    // action is a JobControlAction::Enum value forwarded as is, and no check on it happens at this
    // layer.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::ControlJob", SoapCallKind::Changing,
        [&](ISoapManagementServiceSession& node) { return static_cast<IJobService&>(node).ControlJob(jobId, action); });
}

std::unique_ptr<IForwardIterator<JobInfo>> ClusterAwareSoapManagementServiceSession::EnumerateJobs(int32_t partnerId) {
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumerateJobs", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) { return static_cast<IJobService&>(node).EnumerateJobs(partnerId); });
}

JobInfo ClusterAwareSoapManagementServiceSession::GetJobById(int32_t jobId) {
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::GetJobById", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) { return static_cast<IJobService&>(node).GetJobById(jobId); });
}

std::unique_ptr<IForwardIterator<JobInfo>> ClusterAwareSoapManagementServiceSession::EnumerateJobsByParentId(
    int32_t parentJobId, bool fetchRecursively) {
    // Both parentJobId and fetchRecursively are handed on untouched, and this layer adds no
    // filtering of the returned iterator.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateJobsByParentId", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IJobService&>(node).EnumerateJobsByParentId(parentJobId,
                                                                                          fetchRecursively);
                       });
}

std::unique_ptr<IForwardIterator<JobInfo>> ClusterAwareSoapManagementServiceSession::EnumerateJobsByIds(
    const std::vector<int32_t>& ids) {
    // ids is captured by reference, so the vector is not copied into the lambda; an empty vector
    // is still forwarded to the node as is.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::EnumerateJobsByIds", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) { return static_cast<IJobService&>(node).EnumerateJobsByIds(ids); });
}
