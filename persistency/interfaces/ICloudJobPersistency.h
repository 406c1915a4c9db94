#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "core/util/IForwardIterator.h"
#include "model/JobInfo.h"

// Cloud jobs and their trees.
class ICloudJobPersistency {
public:
    // Stores the job and returns its Id.
    virtual int32_t AddJob(const JobInfo& job) = 0;
    // The job's Id names the record; the members that are set are written.
    virtual void ModifyJob(const JobInfo& job) = 0;
    virtual void RemoveJob(int32_t id) = 0;
    // Every job by Id.
    virtual std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobs() = 0;
    // The unfinished jobs by root, parent and ordinal.
    virtual std::unique_ptr<IForwardIterator<JobInfo>> EnumerateUnfinishedJobs() = 0;
    virtual std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByExecutor(int32_t executorType,
                                                                               int32_t executorId,
                                                                               JobState::Enum state) = 0;
    // False (job untouched) when there is no such job.
    virtual bool GetJobById(int32_t id, JobInfo& job) = 0;
    // The children of the job, or with `recursive` its whole subtree; a
    // subtree whose parent links loop is reported, never walked forever.
    virtual std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByParentId(int32_t parentId,
                                                                               bool recursive) = 0;
    virtual std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByIds(const std::set<int32_t>& ids) = 0;
    virtual ~ICloudJobPersistency() = default;
};
