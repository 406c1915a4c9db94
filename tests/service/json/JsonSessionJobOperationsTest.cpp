/*
 * Tests job operations on `OperationRowsFixture`. First it runs the shared row table. Then it
 * checks that `ControlJob` rejects action values outside the enum with code 105 before anything is
 * sent, and that replies of the wrong shape fail with the expected code and key chain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/service/json/OperationRowsFixture.h"
#include "tests/service/json/rows/JobOperationRows.h"
#include "tests/support/ErrorText.h"

namespace {

using JobOperationsTest = OperationRowsFixture;

TEST_F(JobOperationsTest, RequestsCarryTheirParamsAndRepliesAreRead) {
    const std::vector<OperationRow> rows = JobOperationRows();
    RunRows(rows);
}

TEST_F(JobOperationsTest, BadArgumentsAndRepliesFail) {
    // An action the name table does not hold would go out as "Undefined":
    // it is refused before anything is sent.
    EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>([&] {
                  // 99 lies beyond the known actions and -1 below them; both give code 105.
                  m_session.ControlJob(5, static_cast<JobControlAction::Enum>(99));
              }).first,
              105);
    EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>([&] {
                  m_session.ControlJob(5, static_cast<JobControlAction::Enum>(-1));
              }).first,
              105);
    // Neither refused call may have produced a request body.
    EXPECT_TRUE(m_shared->bodies.empty());

    struct Case {
        const char* name;
        const char* result;
        std::function<void(JsonManagementServiceSession&)> run;
        int32_t code;
        const char* text;
    };
    // The missing job id gives 211 with the not-sent-again note. The other two give 105, and the
    // message names every key down to the failing `ParentJobId`.
    const Case cases[] = {
        {"root job without id", "{}", [](auto& s) { s.AddRootJob(1, JobSpecification(), 2); }, 211,
         "JSON-RPC call AddRootJob: Protocol error: Malformed result; the request may have been carried out, so it "
         "is not sent again."},
        {"list that is a number", R"({"result":3})", [](auto& s) { s.EnumerateJobsByIds({1}); }, 105,
         R"(JsonRpc: Key "result" was not parsed: JsonRpc: Array value is expected.)"},
        {"job of the wrong shape", R"({"result":{"Descriptor":{"ParentJobId":"4"}}})",
         [](auto& s) { s.GetJobById(1); }, 105,
         R"(JsonRpc: Key "result" was not parsed: JsonRpc: Key "Descriptor" was not parsed: JsonRpc: Key "ParentJobId" was not parsed: Type is not convertible to int)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.result);
        EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>([&] { c.run(m_session); }),
                  std::make_pair(c.code, std::string(c.text)));
    }
}

}  // namespace
