// Cloud jobs: trees, executors, the unfinished-job tags and their faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "codebase/CodeBaseTableCursor.h"
#include "persistency/codebase/CloudJobPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;
using xbase::test::RunProgram;

// A job of type 1 (executor type 1) unless said otherwise.
JobInfo MakeJob(int32_t parent, int32_t ordinal, JobType::Enum type = static_cast<JobType::Enum>(1)) {
    // Builds an unfinished job in state 2 under root 1 for executor 7, with fixed parameters and a
    // fixed creation time. The parent and ordinal place it in the tree.
    JobInfo job;
    job.Id = 99;  // ignored: the class numbers jobs itself
    job.State = static_cast<JobState::Enum>(2);
    job.Descriptor.RootJobId = 1;
    job.Descriptor.ParentJobId = parent;
    job.Descriptor.ExecutorId = 7;
    job.Descriptor.Ordinal = ordinal;
    job.Specification.Type = type;
    job.Specification.Parameters = "{\"a\":1}";
    job.TimesInfo.CreationTime = UnixTime::FromSeconds(1000);
    return job;
}

// Drains the iterator to its end and keeps the ids in the order they were enumerated.
std::vector<int32_t> JobIds(IForwardIterator<JobInfo>& jobs) {
    std::vector<int32_t> ids;
    for (const JobInfo& job : Drain(jobs)) ids.push_back(job.Id.Value());
    return ids;
}

// The jobs object is built on the factory that the base fixture declares, so the base must be
// constructed first.
class CloudJobTest : public FolderFixture {
protected:
    CloudJobPersistencyCodeBase m_jobs{m_factory};
};

TEST_F(CloudJobTest, AddNumbersJobsAndModifyWritesOnlyWhatIsGiven) {
    // Open runs with null here, but the other tests add jobs without calling Open at all.
    m_jobs.Open(nullptr);
    // Ids count up from 1 in the order jobs are added, whatever Id the job carried.
    EXPECT_EQ(m_jobs.AddJob(MakeJob(0, 0)), 1);
    EXPECT_EQ(m_jobs.AddJob(MakeJob(1, 1)), 2);
    JobInfo read;
    ASSERT_TRUE(m_jobs.GetJobById(2, read));
    EXPECT_EQ(read.Descriptor.ParentJobId, 1);
    // Members the job never set come back present with default values: not finished and an empty
    // message.
    EXPECT_FALSE(read.IsFinished.Value());
    EXPECT_EQ(read.Specification.Parameters.Value(), "{\"a\":1}");
    EXPECT_EQ(read.TimesInfo.CreationTime.Value(), UnixTime::FromSeconds(1000));
    EXPECT_EQ(read.ExecutionInfo.Message.Value(), "");

    JobInfo state;
    state.Id = 2;
    state.State = static_cast<JobState::Enum>(3);
    // Only Id and State are set, so only the state is written. The record must equal the earlier
    // read with just that one change.
    m_jobs.ModifyJob(state);
    JobInfo after;
    ASSERT_TRUE(m_jobs.GetJobById(2, after));
    read.State = state.State;
    EXPECT_EQ(after, read);

    // Removing an id that was never added fails with code 1802.
    const Failure missing = CatchFailure([&] { m_jobs.RemoveJob(9); });
    EXPECT_EQ(missing.code, 1802);
    EXPECT_EQ(missing.message, "Can not find entity #9");
    m_jobs.RemoveJob(2);
    // A failed lookup must leave its output job as it was given, so the job is filled in
    // beforehand and compared afterwards.
    JobInfo untouched = MakeJob(5, 5);
    EXPECT_FALSE(m_jobs.GetJobById(2, untouched));
    EXPECT_EQ(untouched, MakeJob(5, 5));
}

TEST_F(CloudJobTest, RefusedWritesStoreNothing) {
    struct Case {
        const char* what;
        std::function<void(JobInfo&)> spoil;
        int32_t code;
        const char* inMessage;
    };
    // 2147483648 seconds is one past the largest signed 32-bit value, 4294967296 + 5 is past the
    // unsigned 32-bit range, and type 24 has no executor type.
    const Case cases[] = {
        {"late time", [](JobInfo& j) { j.TimesInfo.LastExecutionActivityTime = UnixTime::FromSeconds(2147483648LL); },
         1800, "EXECLACTM"},
        {"late start", [](JobInfo& j) { j.Specification.StartAtTime = UnixTime::FromSeconds(4294967296LL + 5); },
         1800, "STARTAT"},
        {"unknown type", [](JobInfo& j) { j.Specification.Type = static_cast<JobType::Enum>(24); }, 105,
         "JobMeta::GetExecutorType: invalid JobType::Enum value"},
    };
    for (const Case& c : cases) {
        JobInfo job = MakeJob(0, 0);
        c.spoil(job);
        const Failure failure = CatchFailure([&] { m_jobs.AddJob(job); }, true);
        EXPECT_EQ(failure.code, c.code) << c.what;
        EXPECT_NE(failure.message.find(c.inMessage), std::string::npos) << c.what << ": " << failure.message;
        // The table is checked after each refusal, so a partly stored job from any single case
        // would show up.
        EXPECT_TRUE(Drain(*m_jobs.EnumerateJobs()).empty()) << c.what;
    }
}

TEST_F(CloudJobTest, UnfinishedAndExecutorEnumerationsSeeOnlyOpenJobs) {
    m_jobs.AddJob(MakeJob(0, 0));                                   // 1
    m_jobs.AddJob(MakeJob(1, 2));                                   // 2
    m_jobs.AddJob(MakeJob(1, 1, static_cast<JobType::Enum>(4)));   // 3: executor type 2
    m_jobs.AddJob(MakeJob(1, 3));                                   // 4
    JobInfo other = MakeJob(1, 4);
    other.Descriptor.ExecutorId = 8;
    m_jobs.AddJob(other);  // 5
    // Enumeration follows ordinal, not id: ordinals 0, 1, 2, 3, 4 belong to jobs 1, 3, 2, 4, 5.
    EXPECT_EQ(JobIds(*m_jobs.EnumerateUnfinishedJobs()), (std::vector<int32_t>{1, 3, 2, 4, 5}));
    // Filters on executor type 1, executor 7 and state 2. Job 3 has executor type 2 and job 5 has
    // executor 8, so both drop out.
    EXPECT_EQ(JobIds(*m_jobs.EnumerateJobsByExecutor(1, 7, static_cast<JobState::Enum>(2))),
              (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(JobIds(*m_jobs.EnumerateJobsByExecutor(2, 7, static_cast<JobState::Enum>(2))),
              (std::vector<int32_t>{3}));

    JobInfo finish;
    finish.Id = 2;
    finish.IsFinished = true;
    // Setting only IsFinished takes job 2 out of both the unfinished and the executor
    // enumerations.
    m_jobs.ModifyJob(finish);
    EXPECT_EQ(JobIds(*m_jobs.EnumerateUnfinishedJobs()), (std::vector<int32_t>{1, 3, 4, 5}));
    EXPECT_EQ(JobIds(*m_jobs.EnumerateJobsByExecutor(1, 7, static_cast<JobState::Enum>(2))),
              (std::vector<int32_t>{1, 4}));
    // Finished children still count as children.
    EXPECT_EQ(JobIds(*m_jobs.EnumerateJobsByParentId(1, false)), (std::vector<int32_t>{3, 2, 4, 5}));
    // Job 4 has no children, which gives an empty result and no error.
    EXPECT_TRUE(JobIds(*m_jobs.EnumerateJobsByParentId(4, false)).empty());

    // Ids come back in the order they were asked for. The missing id 6 throws only when it is
    // reached, and after that the iterator is exhausted.
    auto byIds = m_jobs.EnumerateJobsByIds({1, 6, 5});
    JobInfo job;
    ASSERT_TRUE(byIds->Next(job));
    EXPECT_EQ(job.Id, 1);
    ASSERT_TRUE(byIds->Next(job));
    EXPECT_EQ(job.Id, 5);
    const Failure missing = CatchFailure([&] { byIds->Next(job); });
    EXPECT_EQ(missing.message, "Job #6 not found in the database");
    EXPECT_FALSE(byIds->Next(job));
}

TEST_F(CloudJobTest, SubtreesComeDepthFirstAndALoopEndsWithAnError) {
    // 10 -> {11, 12}, 11 -> {13}
    CloudJobPersistencyCodeBaseToBeInherited jobs(m_factory, false);
    struct Node {
        int32_t id, parent, ordinal;
    };
    // Job 12 is added before job 11, so the depth-first order must come from the ordinals and not
    // from insertion order.
    for (const Node& n : {Node{10, 0, 0}, Node{12, 10, 2}, Node{11, 10, 1}, Node{13, 11, 1}}) {
        JobInfo job = MakeJob(n.parent, n.ordinal);
        job.Id = n.id;
        EXPECT_EQ(jobs.AddJob(job), n.id);
    }
    JobInfo again = MakeJob(0, 0);
    again.Id = 11;
    // Adding an id that already exists fails with 1801.
    EXPECT_EQ(CatchFailure([&] { jobs.AddJob(again); }).code, 1801);
    // Depth first: 11, then its child 13, then 12.
    EXPECT_EQ(JobIds(*jobs.EnumerateJobsByParentId(10, true)), (std::vector<int32_t>{11, 13, 12}));

    // 13 becomes the parent of 10: the walk from 10 meets 10 again.
    JobInfo relink;
    relink.Id = 10;
    relink.Descriptor.ParentJobId = 13;
    jobs.ModifyJob(relink);
    // Building the walk does not fail; the loop is found only while the walk is drained.
    auto walk = jobs.EnumerateJobsByParentId(10, true);
    const Failure loop = CatchFailure([&] { Drain(*walk); });
    EXPECT_EQ(loop.code, 1800);
    EXPECT_EQ(loop.message, "The parent links of job #10 form a loop.");
    // A job that is its own parent.
    JobInfo self;
    self.Id = 12;
    self.Descriptor.ParentJobId = 12;
    jobs.ModifyJob(self);
    // A job that is its own parent is the shortest loop and fails with the same code.
    EXPECT_EQ(CatchFailure([&] { Drain(*jobs.EnumerateJobsByParentId(12, true)); }).code, 1800);
}

// index_dump's reader walks the filtered tags: it must find exactly the
// unfinished jobs, in the order our cursor does.
TEST(CloudJobPeerTest, XBaseIndexSeesOnlyUnfinishedJobsInTheFilteredTags) {
    TempFolder folder;
    const std::string path = folder.Path().string();
    {
        CodeBaseTableFactory factory(path);
        CloudJobPersistencyCodeBase jobs(factory);
        // Parents cycle through 0, 1, 2 and ordinals run from 12 down to 1. Jobs with i equal to
        // 0, 4 and 8, which are ids 1, 5 and 9, are finished.
        for (int32_t i = 0; i < 12; ++i) {
            JobInfo job = MakeJob(i % 3, 12 - i);
            job.IsFinished = i % 4 == 0;
            jobs.AddJob(job);
        }
        // Id 6 comes from i = 5 and is unfinished, so 12 - 3 - 1 = 8 unfinished records remain.
        jobs.RemoveJob(6);
    }
    // Copies the index to a .cdx name so XBase::Index opens it as type C.
    std::filesystem::copy_file(folder.File("job.x"), folder.File("job.cdx"));
    const std::string script =
        "use XBase::Index;\n"
        "my ($file, $tag) = @ARGV;\n"
        "my $index = XBase::Index->new($file, tag => $tag, type => 'C') or die XBase::Index->errstr;\n"
        "$index->prepare_select or die $index->errstr;\n"
        "while (my ($key, $recno) = $index->fetch) { print \"$recno\\n\"; }\n";
    WithTable(path, "job", nullptr, [&](CodeBaseTable& table) {
        for (const char* tag : {"RtPrOrd_tg", "ExSt_tg"}) {
            int exitCode = -1;
            const std::string output = RunProgram(
                {"perl", "-e", script, folder.File("job.cdx"),
                 table.GetEngineTable()->StoredTagName(TagNameInMode(tag, table.GetIndexMode()))},
                &exitCode);
            ASSERT_EQ(exitCode, 0) << tag << output;
            std::vector<std::string> theirs;
            std::istringstream lines(output);
            for (std::string line; std::getline(lines, line);) theirs.push_back(line);
            std::vector<std::string> ours;
            // The deleter does nothing, so the cursor can hold the borrowed table without freeing
            // it.
            auto shared = std::shared_ptr<CodeBaseTable>(&table, [](CodeBaseTable*) {});
            CodeBaseTableCursor cursor(shared, tag, "", CodeBaseTableCursor::Forward);
            while (cursor.Next()) {
                // Every record reached through the filtered tag must have Flags 0.
                EXPECT_EQ(table.GetInt32("Flags"), 0) << tag;
                ours.push_back(std::to_string(table.RecNo()));
            }
            EXPECT_EQ(ours.size(), 8u) << tag;  // 12 jobs, 3 finished, 1 removed
            // Record numbers are compared line by line as text, so the order must match as well as
            // the set.
            EXPECT_EQ(theirs, ours) << tag;
        }
    });
}

}  // namespace
