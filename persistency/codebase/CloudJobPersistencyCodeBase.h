#pragma once

#include <memory>
#include <set>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/ICloudJobPersistency.h"

// Cloud jobs in the table "job". Every operation holds the environment's
// recursive mutex; the enumerators lock it per step. The flag says whether
// AddJob numbers new jobs itself (true) or stores the Id it is given.
class CloudJobPersistencyCodeBaseToBeInherited : public ICloudJobPersistency, public ICodeBaseTableOpener {
public:
    CloudJobPersistencyCodeBaseToBeInherited(const CodeBaseTableFactory& factory, bool generateIds);
    ~CloudJobPersistencyCodeBaseToBeInherited() override;
    CloudJobPersistencyCodeBaseToBeInherited(const CloudJobPersistencyCodeBaseToBeInherited&) = delete;
    CloudJobPersistencyCodeBaseToBeInherited& operator=(const CloudJobPersistencyCodeBaseToBeInherited&) = delete;

    // The argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    // Times past 2147483647 seconds are refused naming the field.
    int32_t AddJob(const JobInfo& job) override;
    void ModifyJob(const JobInfo& job) override;
    void RemoveJob(int32_t id) override;
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobs() override;
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateUnfinishedJobs() override;
    // Unfinished jobs of the executor in the state; jobs of another
    // executor type are passed over.
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByExecutor(int32_t executorType, int32_t executorId,
                                                                       JobState::Enum state) override;
    bool GetJobById(int32_t id, JobInfo& job) override;
    // Recursive: depth-first, each job before its subtree; a job met twice
    // (its parent links loop) ends the walk with DatabaseLogicalException.
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByParentId(int32_t parentId, bool recursive) override;
    std::unique_ptr<IForwardIterator<JobInfo>> EnumerateJobsByIds(const std::set<int32_t>& ids) override;

private:
    void EnsureOpen();
    void SeekJobOrFail(int32_t id);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
    bool m_generateIds;
};

class CloudJobPersistencyCodeBase final : public CloudJobPersistencyCodeBaseToBeInherited {
public:
    explicit CloudJobPersistencyCodeBase(const CodeBaseTableFactory& factory)
        : CloudJobPersistencyCodeBaseToBeInherited(factory, true) {}
};
