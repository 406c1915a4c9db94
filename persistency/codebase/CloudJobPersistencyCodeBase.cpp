/*
 * Stores cloud jobs in the table "job" and serves lookups and enumerations over it. Each public
 * operation runs inside RunPersistencyOperation, takes the environment mutex and calls EnsureOpen
 * before it touches the table. A write first positions the table on a record, then begins an
 * append, modify or delete and commits it. Reads map the record through ReadCloudJobRecord. Each
 * enumeration wraps a cursor enumerator or a job enumerator in a locking enumerator bound to the
 * environment, so the enumerator's later steps lock it again after the operation's own lock is
 * released.
 */
#include "persistency/codebase/CloudJobPersistencyCodeBase.h"

#include <mutex>

#include "core/logging/AssertionHook.h"
#include "persistency/codebase/CloudJobEnumerators.h"
#include "persistency/codebase/CloudJobTable.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

CloudJobPersistencyCodeBaseToBeInherited::CloudJobPersistencyCodeBaseToBeInherited(const CodeBaseTableFactory& factory,
                                                                                   bool generateIds)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "job")),
      m_generateIds(generateIds) {}

// The table is released before the environment it was created from is destroyed.
CloudJobPersistencyCodeBaseToBeInherited::~CloudJobPersistencyCodeBaseToBeInherited() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void CloudJobPersistencyCodeBaseToBeInherited::EnsureOpen() {
    // The table is opened on every operation, not only in Open, and always under the caller's
    // lock.
    m_table->OpenTable(CloudJobStructure(), CodeBaseOpenMode::ReadWrite);
}

void CloudJobPersistencyCodeBaseToBeInherited::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
    });
}

void CloudJobPersistencyCodeBaseToBeInherited::SeekJobOrFail(int32_t id) {
    // On success the table is left on the found record, and ModifyJob and RemoveJob then change or
    // delete that record.
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        ThrowEntityNotFoundInCodeBase(MessageStream() << "Can not find entity #" << id);
    }
}

int32_t CloudJobPersistencyCodeBaseToBeInherited::AddJob(const JobInfo& job) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // With generated Ids the table supplies the next Id. Otherwise the caller's Id is stored,
        // and an absent Id is stored as 0.
        const int32_t id = m_generateIds ? m_table->GetNextId(0) : (job.Id.IsPresent() ? job.Id.Value() : 0);
        auto append = m_table->BeginAppend(TableRecordRef{id, true});
        // The Id field is set here because WriteCloudJobRecord never writes it. Passing
        // insert=true fills every absent member with 0 or empty text.
        m_table->SetInt32(0, id);
        WriteCloudJobRecord(*m_table, job, true);
        // The record is committed only after every field has been written.
        append->Commit();
        return id;
    });
}

void CloudJobPersistencyCodeBaseToBeInherited::ModifyJob(const JobInfo& job) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // An absent Id is sought as 0, and SeekJobOrFail throws unless a record has that Id.
        const int32_t id = job.Id.IsPresent() ? job.Id.Value() : 0;
        SeekJobOrFail(id);
        auto modify = m_table->BeginModify(TableRecordRef{id, true});
        // Passing insert=false leaves the stored value of each member absent from job, so a
        // partial JobInfo changes only the fields it carries.
        WriteCloudJobRecord(*m_table, job, false);
        modify->Commit();
    });
}

void CloudJobPersistencyCodeBaseToBeInherited::RemoveJob(int32_t id) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        SeekJobOrFail(id);
        auto erase = m_table->BeginDelete(TableRecordRef{0, true});
        erase->Commit();
    });
}

bool CloudJobPersistencyCodeBaseToBeInherited::GetJobById(int32_t id, JobInfo& job) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // A missing Id returns false and leaves job untouched instead of throwing.
        if (!SeekInteger(*m_table, "Id_tag", id)) {
            return false;
        }
        ReadCloudJobRecord(*m_table, job);
        return true;
    });
}

std::unique_ptr<IForwardIterator<JobInfo>> CloudJobPersistencyCodeBaseToBeInherited::EnumerateJobs() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<JobInfo>(
            MakeCursorEnumerator<JobInfo>(m_table, "Id_tag", "", kForwardExactCursor, ReadCloudJobRecord),
            *m_environment);
    });
}

std::unique_ptr<IForwardIterator<JobInfo>> CloudJobPersistencyCodeBaseToBeInherited::EnumerateUnfinishedJobs() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<JobInfo>(
            MakeCursorEnumerator<JobInfo>(m_table, "RtPrOrd_tg", "", kForwardExactCursor, ReadCloudJobRecord,
                                          [](ICodeBaseTable&, const JobInfo& jobInfo) {
                                              // RtPrOrd_tg's filter keeps only unfinished jobs,
                                              // and the assertion checks that each record read
                                              // agrees with it.
                                              QUINDLE_ASSERT(!jobInfo.IsFinished.Value());
                                              return CursorVerdict::Yield;
                                          }),
            *m_environment);
    });
}

std::unique_ptr<IForwardIterator<JobInfo>> CloudJobPersistencyCodeBaseToBeInherited::EnumerateJobsByExecutor(
    int32_t executorType, int32_t executorId, JobState::Enum state) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        m_table->SelectTag("ExSt_tg");
        SearchKey key = MakeSearchKey(*m_table);
        // The key holds the executor Id and then the state, the two items of ExSt_tg, with the
        // same 10 as the tag's item length. The executor type is not part of the key.
        AppendIntegerToSearchKey(key, executorId, 10);
        AppendIntegerToSearchKey(key, state, 10);
        return MakeLockingEnumerator<JobInfo>(
            MakeCursorEnumerator<JobInfo>(
                m_table, "ExSt_tg", GetSearchKeyText(key), kForwardExactCursor, ReadCloudJobRecord,
                [=](ICodeBaseTable& table, const JobInfo& job) {
                    // Leaving the executor Id and state range ends the walk. Inside the range,
                    // jobs of another type are skipped. For example, with executorType 3, a
                    // matching record whose ExecType is 5 is passed over, and the walk goes on.
                    if (job.State.Value() != state || job.Descriptor.ExecutorId.Value() != executorId) {
                        return CursorVerdict::Stop;
                    }
                    return table.GetInt32("ExecType") == executorType ? CursorVerdict::Yield : CursorVerdict::Skip;
                }),
            *m_environment);
    });
}

std::unique_ptr<IForwardIterator<JobInfo>> CloudJobPersistencyCodeBaseToBeInherited::EnumerateJobsByParentId(
    int32_t parentId, bool recursive) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        std::unique_ptr<IForwardIterator<JobInfo>> inner;
        if (recursive) {
            // Each call gets a fresh set of met Ids, and the root parentId becomes its first
            // entry.
            inner = std::make_unique<JobSubtreeEnumerator>(m_table, parentId, std::make_shared<std::set<int32_t>>());
        } else {
            inner = MakeJobChildrenEnumerator(m_table, parentId);
        }
        return MakeLockingEnumerator<JobInfo>(std::move(inner), *m_environment);
    });
}

std::unique_ptr<IForwardIterator<JobInfo>> CloudJobPersistencyCodeBaseToBeInherited::EnumerateJobsByIds(
    const std::set<int32_t>& ids) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // The enumerator gets its own copy of ids and empties that copy as it goes.
        return MakeLockingEnumerator<JobInfo>(std::make_unique<JobsByIdsEnumerator>(m_table, ids), *m_environment);
    });
}
