#include <gtest/gtest.h>

#include <vector>

#include "tests/service/json/OperationRowsFixture.h"

namespace {

using JobOperationsTest = OperationRowsFixture;

std::vector<int32_t> JobIds(IForwardIterator<JobInfo>& jobs) {
    std::vector<int32_t> ids;
    for (const JobInfo& job : DrainOperationRows(jobs)) ids.push_back(job.Id.Value());
    return ids;
}

TEST_F(JobOperationsTest, RequestsCarryTheirParamsAndRepliesAreRead) {
    JobSpecification consolidate;
    consolidate.Type = JobType::ConsolidateStorageNodeData;
    consolidate.Parameters = std::string("node=4");
    const std::vector<Row> rows = {
        {"AddRootJob", R"({"result":41})", [&](auto& s) { EXPECT_EQ(s.AddRootJob(3, consolidate, 8), 41); },
         R"({"executorId":8,"partnerId":3,"specification":{"Parameters":"node=4","Type":"ConsolidateStorageNodeData"}})"},
        {"AddRootJob", R"({"result":42})", [](auto& s) { EXPECT_EQ(s.AddRootJob(3, JobSpecification(), 0), 42); },
         R"({"executorId":0,"partnerId":3,"specification":null})"},
        // A control reads nothing back, whatever the reply holds.
        {"ControlJob", "{}", [](auto& s) { s.ControlJob(5, JobControlAction::Finalize); },
         R"({"action":"Finalize","jobId":5})"},
        {"ControlJob", R"({"result":"ignored"})", [](auto& s) { s.ControlJob(5, JobControlAction::Approve); },
         R"({"action":"Approve","jobId":5})"},
        {"EnumerateJobs", R"({"result":[{"Id":2,"State":"InProgress"},{"Id":1}]})",
         [](auto& s) { EXPECT_EQ(JobIds(*s.EnumerateJobs(3)), (std::vector<int32_t>{2, 1})); },
         R"({"partnerId":3})"},
        {"EnumerateJobs", R"({"result":[]})", [](auto& s) { EXPECT_TRUE(JobIds(*s.EnumerateJobs(3)).empty()); },
         R"({"partnerId":3})"},
        {"EnumerateJobs", R"({"result":null})", [](auto& s) { EXPECT_TRUE(JobIds(*s.EnumerateJobs(3)).empty()); },
         R"({"partnerId":3})"},
        {"GetJobById", R"({"result":{"Id":9,"IsFinished":true,"Descriptor":{"ParentJobId":4}}})",
         [](auto& s) {
             const JobInfo job = s.GetJobById(9);
             EXPECT_EQ(job.Id.Value(), 9);
             EXPECT_TRUE(job.IsFinished.Value());
             EXPECT_EQ(job.Descriptor.ParentJobId.Value(), 4);
             EXPECT_FALSE(job.State.IsPresent());
         },
         R"({"jobId":9})"},
        {"GetJobById", "{}", [](auto& s) { EXPECT_EQ(s.GetJobById(9), JobInfo()); }, R"({"jobId":9})"},
        {"EnumerateJobsByParentId", R"({"result":[{"Id":5}]})",
         [](auto& s) { EXPECT_EQ(JobIds(*s.EnumerateJobsByParentId(4, false)), std::vector<int32_t>{5}); },
         R"({"fetchRecursively":false,"parentJobId":4})"},
        {"EnumerateJobsByParentId", "{}",
         [](auto& s) { EXPECT_TRUE(JobIds(*s.EnumerateJobsByParentId(4, true)).empty()); },
         R"({"fetchRecursively":true,"parentJobId":4})"},
        // The ids go out as a set: ascending and each once.
        {"EnumerateJobsByIds", R"({"result":[{"Id":9},{"Id":2}]})",
         [](auto& s) { EXPECT_EQ(JobIds(*s.EnumerateJobsByIds({9, 2, 9})), (std::vector<int32_t>{9, 2})); },
         R"({"ids":[2,9]})"},
        {"EnumerateJobsByIds", R"({"result":[]})", [](auto& s) { s.EnumerateJobsByIds({}); }, R"({"ids":null})"},
    };
    RunRows(rows);
}

TEST_F(JobOperationsTest, BadArgumentsAndRepliesFail) {
    // An action the name table does not hold would go out as "Undefined":
    // it is refused before anything is sent.
    EXPECT_EQ(Failure([&] { m_session.ControlJob(5, static_cast<JobControlAction::Enum>(99)); }).first, 105);
    EXPECT_EQ(Failure([&] { m_session.ControlJob(5, static_cast<JobControlAction::Enum>(-1)); }).first, 105);
    EXPECT_TRUE(m_shared->bodies.empty());

    struct Case {
        const char* name;
        const char* result;
        std::function<void(JsonManagementServiceSession&)> run;
        int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {"root job without id", "{}", [](auto& s) { s.AddRootJob(1, JobSpecification(), 2); }, 211,
         "Protocol error: Malformed result"},
        {"list that is a number", R"({"result":3})", [](auto& s) { s.EnumerateJobsByIds({1}); }, 105,
         R"(JsonRpc: Key "result" was not parsed: JsonRpc: Array value is expected.)"},
        {"job of the wrong shape", R"({"result":{"Descriptor":{"ParentJobId":"4"}}})",
         [](auto& s) { s.GetJobById(1); }, 105,
         R"(JsonRpc: Key "result" was not parsed: JsonRpc: Key "Descriptor" was not parsed: JsonRpc: Key "ParentJobId" was not parsed: Type is not convertible to int)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.result);
        EXPECT_EQ(Failure([&] { c.run(m_session); }), std::make_pair(c.code, std::string(c.text)));
    }
}

}  // namespace
