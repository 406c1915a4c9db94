/*
 * Tests custom column operations on the shared `OperationRowsFixture`. First it runs the row
 * table. Then it reads account values from a list of [id, text] pairs. It also checks that replies
 * of the wrong shape fail whole with code 105 and a message naming each key on the way down. Last,
 * a timed-out connection leads to one attempt for changes but a second attempt for reads. Every
 * case queues its reply with `Answer` before calling the session, and `m_shared` keeps the
 * scripted answers and the request bodies sent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/util/RetryableActionException.h"
#include "tests/service/json/OperationRowsFixture.h"
#include "tests/service/json/rows/CustomColumnOperationRows.h"
#include "tests/support/ErrorText.h"

namespace {

using CustomColumnOperationsTest = OperationRowsFixture;

TEST_F(CustomColumnOperationsTest, RequestsCarryTheirParamsAndRepliesAreRead) {
    const std::vector<OperationRow> rows = CustomColumnOperationRows();
    RunRows(rows);
}

// The reply lists id 15 before 12 while the expected values list 12 first. A missing result, a
// null result, an empty object and a top-level null all read as no values. Each case also checks
// that exactly `{"accountId":7}` was sent.
TEST_F(CustomColumnOperationsTest, AccountValuesAreReadAsPairs) {
    struct Case {
        const char* result;
        CustomColumnValues values;
    };
    const Case cases[] = {
        {R"({"result":[[15,"North"],[12,"Gold"]]})", {{12, "Gold"}, {15, "North"}}},
        // A repeated id keeps its first value.
        {R"({"result":[[3,"x"],[3,"y"]]})", {{3, "x"}}},
        {R"({"result":[[3,""]]})", {{3, ""}}},
        {R"({"result":[]})", {}},
        {R"({"result":null})", {}},
        {"{}", {}},
        {"null", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Answer(c.result);
        EXPECT_EQ(m_session.GetAccountCustomColumnValues(7), c.values);
        EXPECT_EQ(LastSent(), std::make_pair(std::string("GetAccountCustomColumnValues"),
                                             std::string(R"({"accountId":7})")));
    }
}

TEST_F(CustomColumnOperationsTest, AccountValuesOfTheWrongShapeFailWhole) {
    // The shared start of every failure message below; the text after it names the rule that the
    // value broke.
    const std::string key = R"(JsonRpc: Key "result" was not parsed: )";
    // Pairs of the wrong length, a null element, an object where a list or pair should be, a text
    // id, a number as the text and a non-object reply each fail the whole read.
    const std::pair<const char*, std::string> cases[] = {
        {R"({"result":[[3]]})", key + "JsonRpc: Wrong array size"},
        {R"({"result":[[1,"a"],[3,"x",1]]})", key + "JsonRpc: Wrong array size"},
        {R"({"result":[[1,"a"],null]})", key + "JsonRpc: Wrong array size"},
        {R"({"result":{"3":"x"}})", key + "JsonRpc: Array value is expected."},
        {R"({"result":[{"3":"x"}]})", key + "JsonRpc: Array value is expected."},
        {R"({"result":[["3","x"]]})", key + "Type is not convertible to int"},
        {R"({"result":[[3,4]]})", key + "Type is not convertible to string"},
        {R"("text")", key + "json is not an object"},
    };
    for (const auto& [result, text] : cases) {
        SCOPED_TRACE(result);
        Answer(result);
        EXPECT_EQ(
            testsupport::ErrorCodeAndText<Exception>([&] { m_session.GetAccountCustomColumnValues(7); }),
            std::make_pair(105, text));
    }
    // An add whose reply has no result fails with 211, not 105. Its message warns that the call is
    // not repeated, since it may already have taken effect.
    Answer("{}");
    EXPECT_EQ(
        testsupport::ErrorCodeAndText<Exception>([&] { m_session.AddCustomColumn(CustomColumnInfo()); }),
        std::make_pair(211, std::string("JSON-RPC call AddCustomColumn: Protocol error: Malformed result; the "
                                        "request may have been carried out, so it is not sent again.")));
}

// A request whose connection timed out may have reached the server: a
// change is then not sent again, a read is.
using TimedOutOperationsTest = OperationRowsFixture;

// Changes expect one request and a rethrown `NoConnectionException`. Reads expect a second request
// that is answered by the queued success.
TEST_F(TimedOutOperationsTest, ChangesAreNotSentAgainAfterATimeOut) {
    struct Case {
        const char* name;
        std::function<void(JsonManagementServiceSession&)> run;
        size_t requests;
    };
    const Case cases[] = {
        {"AddLocation", [](auto& s) { s.AddLocation(LocationInfo()); }, 1},
        {"AddRegion", [](auto& s) { s.AddRegion(RegionInfo()); }, 1},
        {"AddRootJob", [](auto& s) { s.AddRootJob(1, JobSpecification(), 2); }, 1},
        {"ControlJob", [](auto& s) { s.ControlJob(1, JobControlAction::Cancel); }, 1},
        {"AddCustomColumn", [](auto& s) { s.AddCustomColumn(CustomColumnInfo()); }, 1},
        {"ModifyCustomColumn", [](auto& s) { s.ModifyCustomColumn(CustomColumnInfo()); }, 1},
        {"RemoveCustomColumn", [](auto& s) { s.RemoveCustomColumn(1); }, 1},
        {"UpdateAccountCustomColumnValues", [](auto& s) { s.UpdateAccountCustomColumnValues(1, {{1, "a"}}); }, 1},
        {"GetLocationInfoByName", [](auto& s) { s.GetLocationInfoByName("a"); }, 2},
        {"EnumerateRegions", [](auto& s) { s.EnumerateRegions(); }, 2},
        {"GetJobById", [](auto& s) { s.GetJobById(1); }, 2},
        {"GetAccountCustomColumnValues", [](auto& s) { s.GetAccountCustomColumnValues(1); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing both lists keeps cases independent. After a change, the unused success entry
        // would otherwise answer the next case.
        m_shared->bodies.clear();
        m_shared->script.clear();
        // The first attempt fails with code 201 and "timed out"; only a repeat would reach the
        // reply queued after it.
        m_shared->script.push_back(FailWith<NoConnectionException>("timed out", 201));
        m_shared->script.push_back(ServeJson(R"({"result":{}})"));
        if (c.requests == 1) {
            EXPECT_THROW(c.run(m_session), NoConnectionException);
        } else {
            EXPECT_NO_THROW(c.run(m_session));
        }
        EXPECT_EQ(m_shared->bodies.size(), c.requests);
    }
}

}  // namespace
