/*
 * Tests the SQL store for cloud jobs: round trips of every member, merging updates, listings,
 * parent trees and ids, atomic removal, and bulk insert. MakeFullJob fills every member and
 * MakeTreeJob only an id, a parent and a type, so NULL columns can be checked. JobIds drains a job
 * iterator into its ids. Several cases expect errors to surface lazily, from the iterator's Next
 * call for the failing row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "base/Exception.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/CloudJobPersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Sets every member so that a round trip shows any column that is not stored or read back.
JobInfo MakeFullJob() {
    JobInfo job;
    job.State = JobState::InProgress;
    job.IsFinished = false;
    job.Descriptor.RootJobId = 1;
    job.Descriptor.ParentJobId = 1;
    job.Descriptor.PartnerId = 12;
    job.Descriptor.InitiatorUserId = 13;
    job.Descriptor.ExecutorId = 14;
    job.Descriptor.Ordinal = 2;
    job.Specification.Type = JobType::CopyAccountData;
    job.Specification.Parameters = std::string("{\"Token\":\"t\"}");
    job.Specification.StartAtTime = UnixTime::FromSeconds(4102444800);
    job.TimesInfo.CreationTime = UnixTime::FromSeconds(1700000000);
    job.TimesInfo.FinalizationTime = UnixTime::FromSeconds(1700000100);
    job.TimesInfo.ExecutionStartTime = UnixTime::FromSeconds(1700000010);
    job.TimesInfo.LastExecutionActivityTime = UnixTime::FromSeconds(1700000020);
    job.ExecutionInfo.Percent = 40;
    job.ExecutionInfo.Message = std::string("copying");
    job.ExecutionInfo.FinalizationCode = -3;
    return job;
}

// A job with only an id, an optional parent and a type; every other member stays unset.
JobInfo MakeTreeJob(int32_t id, OptionalValue<int32_t> parent, JobType::Enum type = JobType::DeleteAccount) {
    JobInfo job;
    job.Id = id;
    job.Descriptor.ParentJobId = parent;
    job.Specification.Type = type;
    return job;
}

// Drains the iterator, so it is empty afterwards.
std::vector<int32_t> JobIds(IForwardIterator<JobInfo>& rows) {
    std::vector<int32_t> ids;
    JobInfo job;
    while (rows.Next(job)) ids.push_back(job.Id.Value());
    return ids;
}

class CloudJobSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }
};

TEST_P(CloudJobSqlTest, JobsKeepEveryMemberAndUnsetOnesAreNull) {
    CloudJobPersistencySql jobs(*m_connection);
    JobInfo full = MakeFullJob();
    full.Id = 900;  // ignored by AddJob
    const int32_t id = jobs.AddJob(full);
    EXPECT_NE(id, 900);
    full.Id = id;
    JobInfo read;
    ASSERT_TRUE(jobs.GetJobById(id, read));
    // The job read back equals the one written, once the id is set to the one AddJob returned.
    EXPECT_EQ(read, full);

    // InsertWithId keeps the given id, unlike AddJob.
    jobs.InsertWithId(MakeTreeJob(500, OptionalValue<int32_t>()));
    JobInfo bare;
    bare.Id = 500;
    bare.Specification.Type = JobType::DeleteAccount;
    ASSERT_TRUE(jobs.GetJobById(500, read));
    EXPECT_EQ(read, bare);
    // The query result comes back as text with one line per row.
    EXPECT_EQ(PeerClientRows("SELECT COUNT(*) FROM Job WHERE Id = 500 AND PartnerId IS NULL AND JobState IS NULL "
                             "AND IsFinished IS NULL AND Message IS NULL AND StartAtTime IS NULL"),
              "1\n");

    const JobInfo before = read;
    EXPECT_FALSE(jobs.GetJobById(42, read));
    // A failed lookup returns false and leaves the output untouched.
    EXPECT_EQ(read, before);
}

TEST_P(CloudJobSqlTest, ModifyMergesTheSetMembers) {
    CloudJobPersistencySql jobs(*m_connection);
    const JobInfo original = MakeFullJob();
    const int32_t id = jobs.AddJob(original);
    JobInfo change;
    change.Id = id;
    change.ExecutionInfo.Message = std::string("done");
    // Only members set in the change are written; the rest keep the stored values.
    jobs.ModifyJob(change);
    JobInfo expected = original;
    expected.Id = id;
    expected.ExecutionInfo.Message = std::string("done");
    JobInfo read;
    ASSERT_TRUE(jobs.GetJobById(id, read));
    EXPECT_EQ(read, expected);

    JobInfo unset;  // looks up job 0
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { jobs.ModifyJob(unset); }),
              "Job with id #0 is not found in the database.");
    change.Id = 77;
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { jobs.ModifyJob(change); }),
              "Job with id #77 is not found in the database.");
}

TEST_P(CloudJobSqlTest, UnfinishedAndExecutorListings) {
    CloudJobPersistencySql jobs(*m_connection);
    struct Row {
        int32_t id;
        OptionalValue<bool> finished;
        int32_t root;
        JobType::Enum type;
    };
    for (const Row& row : std::vector<Row>{{1, false, 9, JobType::DeleteAccount},
                                           {2, true, 1, JobType::DeleteAccount},
                                           {3, OptionalValue<bool>(), 1, JobType::DeleteAccount},
                                           {4, false, 2, JobType::CopyAccountData},
                                           {5, false, 3, JobType::ConsolidateAccountData}}) {
        JobInfo job = MakeTreeJob(row.id, OptionalValue<int32_t>(), row.type);
        job.IsFinished = row.finished;
        job.Descriptor.RootJobId = row.root;
        job.Descriptor.ExecutorId = 8;
        job.State = JobState::TakenForExecution;
        jobs.InsertWithId(job);
    }
    // Job 2 is finished and job 3's IsFinished is NULL, so both are left out; the rest come
    // ordered by root job id (2, 3, 9).
    EXPECT_THAT(JobIds(*jobs.EnumerateUnfinishedJobs()), ElementsAre(4, 5, 1));
    // With a first argument of 1, jobs 1 and 5 are listed, and with 2, job 4, which matches their
    // types; jobs 2 and 3 stay out here too.
    EXPECT_THAT(JobIds(*jobs.EnumerateJobsByExecutor(1, 8, JobState::TakenForExecution)), ElementsAre(1, 5));
    EXPECT_THAT(JobIds(*jobs.EnumerateJobsByExecutor(2, 8, JobState::TakenForExecution)), ElementsAre(4));
    EXPECT_TRUE(JobIds(*jobs.EnumerateJobsByExecutor(1, 8, JobState::InProgress)).empty());
    EXPECT_THAT(JobIds(*jobs.EnumerateJobs()), ElementsAre(1, 2, 3, 4, 5));
}

TEST_P(CloudJobSqlTest, TreesComeLevelByLevelAndLoopsAreReported) {
    CloudJobPersistencySql jobs(*m_connection);
    jobs.InsertWithId(MakeTreeJob(1, OptionalValue<int32_t>()));
    jobs.InsertWithId(MakeTreeJob(2, 1));
    jobs.InsertWithId(MakeTreeJob(3, 1));
    jobs.InsertWithId(MakeTreeJob(4, 2));
    jobs.InsertWithId(MakeTreeJob(6, OptionalValue<int32_t>()));
    std::vector<int32_t> subtree = JobIds(*jobs.EnumerateJobsByParentId(1, true));
    ASSERT_EQ(subtree.size(), 3U);
    // The listing goes level by level, so grandchild 4 comes after both children.
    EXPECT_EQ(subtree[2], 4);
    // A parent id of 0 picks jobs that have no parent; their order is not fixed.
    EXPECT_THAT(JobIds(*jobs.EnumerateJobsByParentId(0, false)), ::testing::UnorderedElementsAre(1, 6));
    // Recursing from 0 reaches every job inserted so far.
    EXPECT_EQ(JobIds(*jobs.EnumerateJobsByParentId(0, true)).size(), 5U);
    // A leaf has no descendants, and that is not an error.
    EXPECT_TRUE(JobIds(*jobs.EnumerateJobsByParentId(4, true)).empty());

    // 10 and 11 are each other's parent.
    jobs.InsertWithId(MakeTreeJob(10, 11));
    jobs.InsertWithId(MakeTreeJob(11, 10));
    auto loop = jobs.EnumerateJobsByParentId(10, true);
    JobInfo job;
    // The first level is returned before the loop is found.
    ASSERT_TRUE(loop->Next(job));
    EXPECT_EQ(job.Id.Value(), 11);
    // The loop is reported when job 10 comes up again as a child of 11.
    EXPECT_EQ(testsupport::ErrorText<Exception>([&] { loop->Next(job); }),
              "Job #10 is met twice in the job tree below job #10: its parent links form a loop");

    // Ids are returned in ascending order, whatever order they were asked in.
    EXPECT_THAT(JobIds(*jobs.EnumerateJobsByIds({6, 3})), ElementsAre(3, 6));
    EXPECT_TRUE(JobIds(*jobs.EnumerateJobsByIds({})).empty());
    auto byIds = jobs.EnumerateJobsByIds({1, 99});
    ASSERT_TRUE(byIds->Next(job));
    // Job 1 is returned first; the missing id 99 throws only when its turn comes.
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { byIds->Next(job); }),
              "Job #99 not found in the database");
}

// A job whose delete fails keeps its root reference: both statements are one
// transaction. A test trigger makes the delete fail.
TEST_P(CloudJobSqlTest, RemovalIsWholeOrNothing) {
    CloudJobPersistencySql jobs(*m_connection);
    JobInfo job = MakeTreeJob(5, 1);
    job.Descriptor.RootJobId = 1;
    jobs.InsertWithId(job);
    if (IsMySql()) {
        // Trigger syntax differs between MySQL and the other backend, so each gets its own form.
        RunSqlText("CREATE TRIGGER KeepJob BEFORE DELETE ON Job FOR EACH ROW "
                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'kept'");
    } else {
        RunSqlText("CREATE TRIGGER KeepJob BEFORE DELETE ON Job BEGIN SELECT RAISE(ABORT, 'kept'); END");
    }
    EXPECT_THROW(jobs.RemoveJob(5), db::DbException);
    // The failed delete also undid the earlier update, so the root reference is still 1.
    EXPECT_EQ(QueryInt("SELECT RootJobId FROM Job WHERE Id = 5"), 1);
    RunSqlText("DROP TRIGGER KeepJob");
    jobs.RemoveJob(5);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Job"), 0);
    // A third removal fails at the UPDATE Job step, before any delete.
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>([&] { jobs.RemoveJob(5); }),
                StartsWith("Entity to update was not found. Query: UPDATE Job"));
}

TEST_P(CloudJobSqlTest, BulkInsertKeepsIdsAndNeedsAFullCollection) {
    CloudJobPersistencySql jobs(*m_connection);
    std::vector<JobInfo> batch;
    // Ids are 2, 4, ... 200, so the MAX check shows the given ids were kept.
    for (int32_t id = 1; id <= 100; ++id) batch.push_back(MakeTreeJob(id * 2, OptionalValue<int32_t>()));
    jobs.BulkInsert(batch);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Job"), 100);
    EXPECT_EQ(QueryInt("SELECT MAX(Id) FROM Job"), 200);
    batch.pop_back();
    // 99 jobs is short of a full collection, so the insert is refused with the class's prefix.
    EXPECT_THAT(testsupport::ErrorText<Exception>([&] { jobs.BulkInsert(batch); }),
                StartsWith("[CloudJobPersistencySql] "));
    // The forwarder hands the calls on to the object it owns.
    CloudJobPersistencyForwarder forwarder(std::make_unique<CloudJobPersistencySql>(*m_connection));
    EXPECT_EQ(JobIds(*forwarder.EnumerateJobsByIds({4, 2})), (std::vector<int32_t>{2, 4}));
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>([&] { forwarder.RemoveJob(3); }),
                HasSubstr("Entity to update was not found"));
}

QUINDLE_SQL_BACKENDS(CloudJobSqlTest);

}  // namespace
}  // namespace sqltest
