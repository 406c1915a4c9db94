/*
 * Builds the rows that check the session's job calls. JobIds reduces a drained job listing to its
 * ids, so a check can compare a whole list in one expression. consolidate is the one filled
 * specification, and a default one beside it shows that an empty specification goes out as null.
 * The listing rows cover a full reply, an empty list, a null result and no result at all; the last
 * three must each yield an empty list.
 */
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "tests/service/json/OperationRow.h"

// Reads Id through Value() for every job, so each job listed in these rows' replies carries an Id.
// The ids come out in the reply's order.
inline std::vector<int32_t> JobIds(IForwardIterator<JobInfo>& jobs) {
    std::vector<int32_t> ids;
    for (const JobInfo& job : DrainOperationRows(jobs)) ids.push_back(job.Id.Value());
    return ids;
}

// Jobs: added, listed by id.
inline std::vector<OperationRow> JobOperationRows() {
    // Only Type and Parameters are set, and both appear in the expected specification with keys in
    // sorted order.
    JobSpecification consolidate;
    consolidate.Type = JobType::ConsolidateStorageNodeData;
    consolidate.Parameters = std::string("node=4");
    // In the EnumerateJobsByIds rows, {9, 2, 9} goes out as [2,9], sorted with the duplicate
    // dropped, while the check sees the reply's own order, 9 then 2. An empty id list goes out as
    // null.
    std::vector<OperationRow> rows = {
        {"AddRootJob", R"({"result":41})", [=](auto& s) { EXPECT_EQ(s.AddRootJob(3, consolidate, 8), 41); },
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
             // The nested Descriptor is read too. State is missing from the reply, so it stays not
             // present.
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
    return rows;
}
