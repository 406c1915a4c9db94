/*
 * Stores cloud jobs as rows of the job table and reads them back, with one column visitor serving
 * to bind values on writes and to fill a JobInfo on reads. Each statement is built once, as a
 * function-local static, and run through RunInsert, RunUpdate, RunDelete, RunSelect or SelectOne
 * on the borrowed connection. Some enumerations wrap the row iterator in an iterator from this
 * file: one filters by executor type, one walks a subtree breadth-first by calling back into
 * EnumerateJobsByParentId, and one fetches a set of ids through GetJobById. ModifyJob reads the
 * stored row, overlays the members the caller set, and writes the whole row back.
 */
#include "persistency/sql/CloudJobPersistencySql.h"

#include <deque>

#include "base/MessageStream.h"
#include "db/Binders.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/AtomicSteps.h"
#include "persistency/sql/KitValueNodes.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Job enums are stored as optional 32-bit integers: an unset value binds as NULL, and a NULL
// column reads back as an unset value.
template <typename E>
void VisitOptionalJobEnum(EntityColumnVisitor& visitor, const char* column, OptionalValue<E>& value) {
    visitor.VisitWith(
        column,
        [&](int32_t n, const db::ResultSet& row) {
            OptionalValue<int32_t> raw;
            db::ReadOptionalInt32(n, raw, row);
            // The target is cleared first, so a NULL column leaves it unset even when the same
            // object already holds a value from an earlier row.
            value.Reset();
            if (raw.IsPresent()) value = static_cast<E>(raw.Value());
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<int32_t> raw;
            if (value.IsPresent()) raw = static_cast<int32_t>(value.Value());
            db::BindOptionalInt32(n, raw, statement);
        });
}

// The shared column list for inserts, updates and selects. Id is left out here, so AddJob lets the
// database assign it.
void VisitJobColumns(EntityColumnVisitor& visitor, JobInfo& job) {
    visitor.Visit("PartnerId", job.Descriptor.PartnerId);
    VisitOptionalJobEnum(visitor, "JobState", job.State);
    VisitOptionalBool(visitor, "IsFinished", job.IsFinished);
    visitor.Visit("InitiatorUserId", job.Descriptor.InitiatorUserId);
    visitor.Visit("ExecutorId", job.Descriptor.ExecutorId);
    visitor.Visit("Ordinal", job.Descriptor.Ordinal);
    VisitOptionalJobEnum(visitor, "JobType", job.Specification.Type);
    visitor.Visit("Parameters", job.Specification.Parameters);
    visitor.Visit("StartAtTime", job.Specification.StartAtTime);
    visitor.Visit("CreationTime", job.TimesInfo.CreationTime);
    visitor.Visit("FinalizationTime", job.TimesInfo.FinalizationTime);
    visitor.Visit("ExecutionStartTime", job.TimesInfo.ExecutionStartTime);
    visitor.Visit("LastExecutionActivityTime", job.TimesInfo.LastExecutionActivityTime);
    visitor.Visit("Percent", job.ExecutionInfo.Percent);
    visitor.Visit("Message", job.ExecutionInfo.Message);
    visitor.Visit("FinalizationCode", job.ExecutionInfo.FinalizationCode);
    visitor.Visit("RootJobId", job.Descriptor.RootJobId);
    visitor.Visit("ParentJobId", job.Descriptor.ParentJobId);
}

// Id comes last and is used by selects, updates and InsertWithId. An update therefore also writes
// Id back into the row.
void VisitJobColumnsWithId(EntityColumnVisitor& visitor, JobInfo& job) {
    VisitJobColumns(visitor, job);
    visitor.Visit("Id", job.Id);
}

void VisitRootJobIdColumn(EntityColumnVisitor& visitor, OptionalValue<int32_t>& rootJobId) {
    visitor.Visit("RootJobId", rootJobId);
}

// Compares Id with the value node handed in when the statement runs.
db::ConditionNodePtr JobIdEquals() { return MakeEqualCondition(JobTableName(), "Id", db::FieldType::Id, 101); }

db::ConditionNodePtr JobIsUnfinished() {
    return MakeColumnValueCondition(db::Equal, JobTableName(), "IsFinished", db::FieldType::Boolean, 0);
}

// A null condition leaves the query without a WHERE clause, so every row is selected.
SelectStatement<JobInfo> JobSelect(db::ConditionNodePtr condition) {
    SelectStatement<JobInfo> s(VisitJobColumnsWithId, JobTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    return s;
}

template <typename T>
void TakeSetJobMember(OptionalValue<T>& stored, const OptionalValue<T>& given) {
    if (given.IsPresent()) stored = given;
}

// Only members present in given overwrite stored, so ModifyJob can never clear a member to NULL.
// For example, if given sets only Percent to 50 and the stored Message is "x", the result has
// Percent 50 and Message "x".
void MergeSetJobMembers(JobInfo& stored, const JobInfo& given) {
    TakeSetJobMember(stored.Id, given.Id);
    TakeSetJobMember(stored.State, given.State);
    TakeSetJobMember(stored.IsFinished, given.IsFinished);
    TakeSetJobMember(stored.Descriptor.RootJobId, given.Descriptor.RootJobId);
    TakeSetJobMember(stored.Descriptor.ParentJobId, given.Descriptor.ParentJobId);
    TakeSetJobMember(stored.Descriptor.PartnerId, given.Descriptor.PartnerId);
    TakeSetJobMember(stored.Descriptor.InitiatorUserId, given.Descriptor.InitiatorUserId);
    TakeSetJobMember(stored.Descriptor.ExecutorId, given.Descriptor.ExecutorId);
    TakeSetJobMember(stored.Descriptor.Ordinal, given.Descriptor.Ordinal);
    TakeSetJobMember(stored.Specification.Type, given.Specification.Type);
    TakeSetJobMember(stored.Specification.Parameters, given.Specification.Parameters);
    TakeSetJobMember(stored.Specification.StartAtTime, given.Specification.StartAtTime);
    TakeSetJobMember(stored.TimesInfo.CreationTime, given.TimesInfo.CreationTime);
    TakeSetJobMember(stored.TimesInfo.FinalizationTime, given.TimesInfo.FinalizationTime);
    TakeSetJobMember(stored.TimesInfo.ExecutionStartTime, given.TimesInfo.ExecutionStartTime);
    TakeSetJobMember(stored.TimesInfo.LastExecutionActivityTime, given.TimesInfo.LastExecutionActivityTime);
    TakeSetJobMember(stored.ExecutionInfo.Percent, given.ExecutionInfo.Percent);
    TakeSetJobMember(stored.ExecutionInfo.Message, given.ExecutionInfo.Message);
    TakeSetJobMember(stored.ExecutionInfo.FinalizationCode, given.ExecutionInfo.FinalizationCode);
}

// The jobs whose type belongs to one executor type.
class ExecutorJobIterator : public IForwardIterator<JobInfo> {
public:
    // Executor type is derived from the job type through JobMeta rather than read from a column,
    // so the filtering happens here, in memory, after the SQL select.
    ExecutorJobIterator(std::unique_ptr<IForwardIterator<JobInfo>> inner, int32_t executorType)
        : m_inner(std::move(inner)), m_executorType(executorType) {}

    bool Next(JobInfo& job) override {
        // Skips rows until one matches. Returns false once the inner iterator is exhausted.
        while (m_inner->Next(job)) {
            if (JobMeta::GetExecutorType(job.Specification.Type.Value()) == m_executorType) return true;
        }
        return false;
    }

private:
    std::unique_ptr<IForwardIterator<JobInfo>> m_inner;
    int32_t m_executorType;
};

// The subtree below a job, level by level. The ids met are kept, so parent
// links that loop end with an error naming the job instead of running on.
class ChildJobTreeIterator : public IForwardIterator<JobInfo> {
public:
    // Starts with the direct children of parentId. parentId is seeded into m_met, so a child that
    // links back to the starting job also throws.
    ChildJobTreeIterator(ICloudJobPersistency& jobs, int32_t parentId)
        : m_jobs(jobs), m_parentId(parentId), m_inner(jobs.EnumerateJobsByParentId(parentId, false)) {
        m_met.insert(parentId);
    }

    bool Next(JobInfo& job) override {
        // When the current level's query runs dry, the oldest queued id is expanded. For example,
        // if job 1 has children 2 and 3, and job 2 has child 4, the order is 2, 3, then 4.
        // Iteration ends once the queue is empty.
        while (!m_inner->Next(job)) {
            if (m_queue.empty()) return false;
            const int32_t next = m_queue.front();
            m_queue.pop_front();
            m_inner = m_jobs.EnumerateJobsByParentId(next, false);
        }
        const int32_t id = job.Id.Value();
        // insert reports false in its second member when the id was already seen, which means a
        // parent loop.
        if (!m_met.insert(id).second) {
            ThrowDatabaseLogicalException(MessageStream() << "Job #" << id << " is met twice in the job tree below job #"
                                                          << m_parentId << ": its parent links form a loop");
        }
        // Each returned job is queued so that its children are listed after the current level.
        m_queue.push_back(id);
        return true;
    }

private:
    // Borrowed. The persistency object must outlive the iterator, because each level's query is
    // issued through it.
    ICloudJobPersistency& m_jobs;
    int32_t m_parentId;
    // Replaced with a new query result each time a level is finished.
    std::unique_ptr<IForwardIterator<JobInfo>> m_inner;
    std::deque<int32_t> m_queue;
    std::set<int32_t> m_met;
};

class JobsByIdIterator : public IForwardIterator<JobInfo> {
public:
    // m_next is initialised from m_ids after the move. This relies on m_ids being declared before
    // m_next.
    JobsByIdIterator(ICloudJobPersistency& jobs, std::set<int32_t> ids)
        : m_jobs(jobs), m_ids(std::move(ids)), m_next(m_ids.begin()) {}

    // std::set yields ids in ascending order, one GetJobById per step. Jobs returned before a
    // missing id stay returned, and the throw happens only at that step.
    bool Next(JobInfo& job) override {
        if (m_next == m_ids.end()) return false;
        const int32_t id = *m_next++;
        JobInfo found;
        if (!m_jobs.GetJobById(id, found)) {
            ThrowEntityNotFound(MessageStream() << "Job #" << id << " not found in the database");
        }
        job = found;
        return true;
    }

private:
    ICloudJobPersistency& m_jobs;
    std::set<int32_t> m_ids;
    std::set<int32_t>::const_iterator m_next;
};

}  // namespace

CloudJobPersistencySql::CloudJobPersistencySql(db::Connection& connection) : m_connection(&connection) {}

// RunInsert yields the generated key as a 64-bit value, which is narrowed to int32_t here.
int32_t CloudJobPersistencySql::AddJob(const JobInfo& job) {
    static const InsertStatement<JobInfo> statement(VisitJobColumns, db::InsertMode::Insert, JobTableName());
    return static_cast<int32_t>(RunInsert(*m_connection, statement, job));
}

void CloudJobPersistencySql::InsertWithId(const JobInfo& job) {
    static const InsertStatement<JobInfo> statement(VisitJobColumnsWithId, db::InsertMode::Insert, JobTableName());
    RunInsert(*m_connection, statement, job);
}

// The span is expected to hold exactly 100 jobs, the count this statement is built with.
void CloudJobPersistencySql::BulkInsert(std::span<const JobInfo> jobs) {
    static const InsertStatement<JobInfo> statement(VisitJobColumnsWithId, db::InsertMode::Insert, JobTableName(),
                                                    100);
    ::BulkInsert(*m_connection, statement, "CloudJobPersistencySql", jobs);
}

// job.Id must be set, because it is read with Value() both for the lookup and in the error
// message.
void CloudJobPersistencySql::ModifyJob(const JobInfo& job) {
    static const auto statement = [] {
        UpdateStatement<JobInfo> s(MustAffectRow, VisitJobColumnsWithId, JobTableName());
        s.Query->SetCondition(JobIdEquals());
        return s;
    }();
    JobInfo stored;
    if (!GetJobById(job.Id.Value(), stored)) {
        ThrowEntityNotFound(MessageStream() << "Job with id #" << job.Id.Value() << " is not found in the database.");
    }
    // The key is taken from the stored row before the merge, so the WHERE clause names the row
    // that was actually found.
    const OptionalValue<int32_t> storedId = stored.Id;
    MergeSetJobMembers(stored, job);
    // Every column is written, including Id. MustAffectRow makes an update that touches no row
    // fail.
    RunUpdate(*m_connection, statement, *MakeOptionalValueNode(storedId), stored);
}

// Both statements use MustAffectRow, so an unknown id fails at the first step, inside the atomic
// block.
void CloudJobPersistencySql::RemoveJob(int32_t id) {
    static const auto clearRoot = [] {
        UpdateStatement<OptionalValue<int32_t>> s(MustAffectRow, VisitRootJobIdColumn, JobTableName());
        s.Query->SetCondition(JobIdEquals());
        return s;
    }();
    static const auto deleteJob = [] {
        DeleteStatement s(MustAffectRow, JobTableName());
        s.Query->SetCondition(JobIdEquals());
        return s;
    }();
    RunAtomically(*m_connection, "RemoveJob", [&] {
        // An empty optional is bound through VisitRootJobIdColumn, which sets RootJobId to NULL.
        RunUpdate(*m_connection, clearRoot, *MakeIntValueNode(id), OptionalValue<int32_t>());
        RunDelete(*m_connection, deleteJob, *MakeIntValueNode(id));
    });
}

std::unique_ptr<IForwardIterator<JobInfo>> CloudJobPersistencySql::EnumerateJobs() {
    static const auto statement = [] {
        auto s = JobSelect(nullptr);
        SetOrderByItems(*s.Query, {{JobTableName(), "Id", 0}});
        return s;
    }();
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

// The ordering groups unfinished jobs by root job, then by parent job, then by Ordinal.
std::unique_ptr<IForwardIterator<JobInfo>> CloudJobPersistencySql::EnumerateUnfinishedJobs() {
    static const auto statement = [] {
        auto s = JobSelect(JobIsUnfinished());
        SetOrderByItems(*s.Query,
                        {{JobTableName(), "RootJobId", 0}, {JobTableName(), "ParentJobId", 0}, {JobTableName(), "Ordinal", 0}});
        return s;
    }();
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

std::unique_ptr<IForwardIterator<JobInfo>> CloudJobPersistencySql::EnumerateJobsByExecutor(int32_t executorType,
                                                                                           int32_t executorId,
                                                                                           JobState::Enum state) {
    // Binds two values at run time, the executor id and the state as an integer. The executor type
    // is then checked by ExecutorJobIterator.
    static const auto statement = JobSelect(MakeAndCondition(
        MakeAndCondition(JobIsUnfinished(), MakeEqualCondition(JobTableName(), "ExecutorId", db::FieldType::Integer, 101)),
        MakeEqualCondition(JobTableName(), "JobState", db::FieldType::Enumeration, 102)));
    const auto stateNumber = static_cast<int32_t>(state);
    return std::make_unique<ExecutorJobIterator>(
        RunSelect(*m_connection, statement, *MakeBoundPairNode(executorId, stateNumber)), executorType);
}

// SelectOne gives an empty result when no row matches. In that case job is left untouched and
// false is returned.
bool CloudJobPersistencySql::GetJobById(int32_t id, JobInfo& job) {
    static const auto statement = JobSelect(JobIdEquals());
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(id));
    if (!row) return false;
    job = *row;
    return true;
}

std::unique_ptr<IForwardIterator<JobInfo>> CloudJobPersistencySql::EnumerateJobsByParentId(int32_t parentId,
                                                                                           bool recursive) {
    // Matches ParentJobId against the bound id, or NULL parents under the switched condition. The
    // flag bound with the id drives that switch.
    static const auto statement = [] {
        auto parentIs = MakeEqualCondition(JobTableName(), "ParentJobId", db::FieldType::Id, 101);
        auto noParent = std::make_unique<db::UnaryConditionNode>(
            db::IsNull, std::make_unique<db::FieldNode>(JobTableName(), "ParentJobId", db::FieldType::Id));
        return JobSelect(std::make_unique<db::BinaryConditionNode>(db::Or, std::move(parentIs),
                                                                   MakeSwitchedCondition(std::move(noParent))));
    }();
    // The recursive walk issues one non-recursive query of this method per job it expands.
    if (recursive) return std::make_unique<ChildJobTreeIterator>(*this, parentId);
    // The flag is true only for parent 0, which the header defines as the root jobs.
    const bool roots = parentId == 0;
    return RunSelect(*m_connection, statement, *MakeIntFlagPairNode(parentId, roots));
}

// The ids are copied into the iterator, so the caller's set may change afterwards.
std::unique_ptr<IForwardIterator<JobInfo>> CloudJobPersistencySql::EnumerateJobsByIds(const std::set<int32_t>& ids) {
    return std::make_unique<JobsByIdIterator>(*this, ids);
}

// Takes ownership. Every call is delegated to the owned object.
CloudJobPersistencyForwarder::CloudJobPersistencyForwarder(std::unique_ptr<ICloudJobPersistency> owned)
    : m_owned(std::move(owned)) {}
