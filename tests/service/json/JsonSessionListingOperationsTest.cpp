/*
 * Tests listing operations of `JsonManagementServiceSession` over a `JsonRpcClient` whose requests
 * go to a `ScriptedHttpRequest`. That request answers from, and records bodies into, the `Shared`
 * object it holds with the fixture. `Answer` queues a full reply envelope and `LastSent` reads
 * back the last body. `DrainListing` empties an enumerator into a vector, and
 * `ExpectListingFailure` requires code 105 and a message fragment. The tests cover params and
 * reading, listings that fail whole, an environment replaced only by a complete reply, negative
 * windows refused unsent, and double-check login calls that throw `NotImplementedException`
 * without sending.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/config/NotImplementedException.h"
#include "service/json/JsonManagementServiceSession.h"
#include "tests/service/json/ScriptedHttpRequest.h"
#include "tests/service/json/rows/ListingOperationRows.h"

namespace {

// The session over a scripted request object: each call is answered with
// the canned "result" object of its case, and every request body is kept.
class JsonSessionListingOperationsTest : public testing::Test {
protected:
    // The session gets the visa "visa-1", which `Answer` echoes back in every reply.
    JsonSessionListingOperationsTest()
        : m_session(std::make_unique<JsonRpcClient>("https://mgmt.test/jsonapi",
                                                    std::make_unique<ScriptedHttpRequest>(m_shared), 0),
                    "visa-1", nullptr) {}

    // The argument is placed verbatim as the value of the envelope's `result`, so "{}" gives an
    // empty result object and a text with its own `result` key nests one level in.
    void Answer(const std::string& result) {
        m_shared->script.push_back(ServeJson(R"({"jsonrpc":"2.0","id":1,"visa":"visa-1","result":)" + result + "}"));
    }

    // The method and compact params of the last request.
    std::pair<std::string, std::string> LastSent() const {
        Json::Value request;
        // Reads the newest recorded body, so at least one request must have been sent before
        // calling.
        Json::Reader().parse(m_shared->bodies.back(), request);
        Json::StreamWriterBuilder builder;
        // Empty indentation gives single-line output that can be compared with `ExpectedParams`.
        builder["indentation"] = "";
        return {request["method"].asString(), Json::writeString(builder, request["params"])};
    }

    size_t Sent() const { return m_shared->bodies.size(); }

    // Declared before `m_session`, so it is built first and the constructor can hand it to the
    // scripted request.
    std::shared_ptr<ScriptedHttpRequest::Shared> m_shared = std::make_shared<ScriptedHttpRequest::Shared>();
    JsonManagementServiceSession m_session;
};

// A null enumerator is recorded as a failure and gives an empty vector. Otherwise `Next` fills one
// reused item until it returns false.
template <typename T>
std::vector<T> DrainListing(std::unique_ptr<IForwardIterator<T>> items) {
    std::vector<T> all;
    if (items == nullptr) {
        ADD_FAILURE() << "no enumerator";
        return all;
    }
    for (T item; items->Next(item);) all.push_back(item);
    return all;
}

// Only a fragment of the message is matched, but the code must be exactly 105. A call that returns
// normally is itself a failure.
void ExpectListingFailure(const std::function<void()>& run, const std::string& text) {
    try {
        run();
        ADD_FAILURE() << "no failure, expected: " << text;
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 105);
        EXPECT_NE(std::string(failure.what()).find(text), std::string::npos) << failure.what();
    }
}


// Params are compared only for rows that list some; the method name is always checked.
TEST_F(JsonSessionListingOperationsTest, OperationsSendTheirParamsAndReadTheirResults) {
    for (const OperationRow& row : ListingOperationRows()) {
        SCOPED_TRACE(row.method);
        Answer(row.result);
        row.run(m_session);
        EXPECT_EQ(LastSent().first, row.method);
        if (!row.params.empty()) {
            EXPECT_EQ(LastSent().second, row.ExpectedParams());
        }
    }
}

// A listing without "result" is empty; one of the wrong shape fails whole,
// naming the member, never giving part of the list.
TEST_F(JsonSessionListingOperationsTest, MalformedListingsFailNamingTheirMember) {
    // Reply "{}" carries no inner result, so both listings come out empty rather than failing.
    Answer("{}");
    EXPECT_TRUE(DrainListing(m_session.EnumerateUserRoles()).empty());
    Answer("{}");
    EXPECT_TRUE(DrainListing(m_session.GetPartnerInfoHistory(4, PartnerFieldSet())).empty());

    const struct {
        const char* result;
        std::function<void(JsonManagementServiceSession&)> run;
        const char* text;
    } failures[] = {
        {R"({"result":[{"Platform":"linux"},7]})", [](auto& s) { s.EnumerateAllowedUpdatePackageVersions(4); },
         R"(Key "result" was not parsed)"},
        {R"({"result":["1.2.3.4"]})", [](auto& s) { s.EnumerateAllowedUpdatePackageVersions(4); },
         R"(Key "result" was not parsed)"},
        {R"({"result":[[{"Id":4}]]})", [](auto& s) { s.GetPartnerInfoHistory(4, PartnerFieldSet()); },
         "Wrong array size"},
        {R"({"result":{}})", [](auto& s) { s.EnumeratePermissions(); }, "Array value is expected."},
        {R"({"result":[3]})", [](auto& s) { s.EnumeratePermissions(); }, R"(Key "result" was not parsed)"},
        {R"({"result":[{"Id":"three"}]})", [](auto& s) { s.EnumerateUserRoles(); }, R"(Key "result" was not parsed)"},
        {R"({"result":[1]})", [](auto& s) { s.GetPartnerTree(1, PartnerFieldSet(), "", 0, PartnerFilter()); },
         R"(Key "result" was not parsed)"},
        {R"({"result":{"collectionIndex":[1],"registry":[[1]]}})",
         [](auto& s) { s.EnumerateAggregatedStatisticsHistory({}); }, R"(Key "result" was not parsed)"},
        {R"({"result":[{"AggregatedInfo":[]}]})", [](auto& s) { s.EnumerateRecentAggregatedStatisticsHistory({}); },
         R"(Key "result" was not parsed)"},
        {R"({"result":[{"Key":4}]})", [](auto& s) { s.EnumeratePartnerProperties(); },
         R"(Key "result" was not parsed)"},
    };
    // Each case gets a fresh reply; any bad element fails the whole call, and no partial list is
    // returned.
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.result);
        Answer(failure.result);
        ExpectListingFailure([&] { failure.run(m_session); }, failure.text);
    }
}

// The caller's environment changes only when the whole reply was read, and
// then holds what the server sent and nothing of its own.
TEST_F(JsonSessionListingOperationsTest, EnvironmentIsReplacedOnlyByAWholeReply) {
    // `held` starts with non-default values. A reply whose `Users` is an object fails with 105 and
    // must leave them as they were. A good reply replaces everything, which resets
    // `IsDirectDebtorPartner` to false because the reply leaves it out. "{}" resets `held` to a
    // default-constructed value.
    EffectiveEnvironmentInfo held;
    held.IsDirectDebtorPartner = true;
    held.Regions.resize(2);
    Answer(R"({"result":{"Regions":[{}],"Users":{}}})");
    EXPECT_THROW(m_session.GetEffectiveEnvironmentInfo(held), SpecificException<105>);
    EXPECT_TRUE(held.IsDirectDebtorPartner);
    EXPECT_EQ(held.Regions.size(), 2u);

    Answer(R"({"result":{"Regions":[{}]}})");
    m_session.GetEffectiveEnvironmentInfo(held);
    EXPECT_FALSE(held.IsDirectDebtorPartner);
    EXPECT_EQ(held.Regions.size(), 1u);

    Answer("{}");
    m_session.GetEffectiveEnvironmentInfo(held);
    EXPECT_EQ(held, EffectiveEnvironmentInfo());
}

// A negative window would go out as a huge unsigned one: refused, unsent.
TEST_F(JsonSessionListingOperationsTest, NegativeChildWindowIsRefusedBeforeSending) {
    // A negative start and a negative count are each refused with a message containing "negative".
    for (const ListRange range : {ListRange{-1, 10}, ListRange{0, -5}}) {
        ExpectListingFailure(
            [&] { m_session.EnumerateChildPartners(5, PartnerFieldSet(), range, PartnerFilter()); }, "negative");
    }
    EXPECT_EQ(Sent(), 0u);
}

// This session signs in at once or fails, so it has no double-check
// approval to push, poll, cancel or abandon; none of these reaches the wire.
TEST_F(JsonSessionListingOperationsTest, DoubleCheckLoginIsNotOfferedAndSendsNothing) {
    // Each of the five methods must throw `NotImplementedException` whose message names
    // "JsonManagementServiceSession::" and the method.
    UserInfo user;
    const struct {
        const char* name;
        std::function<void()> run;
    } operations[] = {
        {"LoginWithAuthId", [&] { m_session.LoginWithAuthId("auth-1", user); }},
        {"PushDoubleCheckNotification", [&] { m_session.PushDoubleCheckNotification("task-1"); }},
        {"CancelAuthentication", [&] { m_session.CancelAuthentication("task-1"); }},
        {"GetDoubleCheckAuthenticationStatus", [&] { m_session.GetDoubleCheckAuthenticationStatus("task-1", user); }},
        {"LoginAbort", [&] { m_session.LoginAbort(); }},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        try {
            operation.run();
            ADD_FAILURE() << "offered";
        } catch (const NotImplementedException& failure) {
            EXPECT_NE(std::string(failure.what()).find(std::string("JsonManagementServiceSession::") + operation.name),
                      std::string::npos)
                << failure.what();
        }
    }
    EXPECT_EQ(Sent(), 0u);
}

}  // namespace
