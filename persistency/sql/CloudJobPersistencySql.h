#pragma once

#include <cstdint>
#include <set>
#include <span>

#include "db/Connection.h"
#include "persistency/interfaces/ICloudJobPersistency.h"

// The cloud jobs in the table "Job"; every member of a job is optional and
// an unset one is stored as NULL. The connection is borrowed; iterators
// that call back (subtree, by ids) must not outlive this object.
class CloudJobPersistencySql : public ICloudJobPersistency {
public:
    explicit CloudJobPersistencySql(db::Connection& connection);

    int32_t AddJob(const JobInfo& job) override;
    // Merges the set members over the stored job (missing: "Job with id #N
    // is not found in the database.").
    void ModifyJob(const JobInfo& job) override;
    // Clears the job's root reference and deletes it in one transaction
    // (the caller's when it holds one).
    void RemoveJob(int32_t id) override;
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobs() override;
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateUnfinishedJobs() override;
    // The unfinished jobs of the executor in the state whose job type
    // belongs to the executor type.
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByExecutor(int32_t executorType, int32_t executorId,
                                                                       JobState::Enum state) override;
    bool GetJobById(int32_t id, JobInfo& job) override;
    // Parent 0 stands for the root jobs. The subtree comes level by level;
    // a job met twice (parent links that loop) is DatabaseLogicalException.
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByParentId(int32_t parentId, bool recursive) override;
    // Ascending ids; a missing one is db::EntityNotFoundException at its step.
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByIds(const std::set<int32_t>& ids) override;

    // The migration's copies, ids kept: one job, or exactly 100.
    void InsertWithId(const JobInfo& job);
    void BulkInsert(std::span<const JobInfo> jobs);

private:
    db::Connection* m_connection;
};

// Hands every operation to the job persistency it owns.
class CloudJobPersistencyForwarder : public ICloudJobPersistency {
public:
    explicit CloudJobPersistencyForwarder(std::unique_ptr<ICloudJobPersistency> owned);

    int32_t AddJob(const JobInfo& job) override { return m_owned->AddJob(job); }
    void ModifyJob(const JobInfo& job) override { m_owned->ModifyJob(job); }
    void RemoveJob(int32_t id) override { m_owned->RemoveJob(id); }
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobs() override { return m_owned->EnumerateJobs(); }
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateUnfinishedJobs() override {
        return m_owned->EnumerateUnfinishedJobs();
    }
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByExecutor(int32_t executorType, int32_t executorId,
                                                                       JobState::Enum state) override {
        return m_owned->EnumerateJobsByExecutor(executorType, executorId, state);
    }
    bool GetJobById(int32_t id, JobInfo& job) override { return m_owned->GetJobById(id, job); }
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByParentId(int32_t parentId, bool recursive) override {
        return m_owned->EnumerateJobsByParentId(parentId, recursive);
    }
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByIds(const std::set<int32_t>& ids) override {
        return m_owned->EnumerateJobsByIds(ids);
    }

private:
    std::unique_ptr<ICloudJobPersistency> m_owned;
};
