#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/Exception.h"
#include "core/config/NotImplementedException.h"
#include "service/json/JsonManagementServiceSession.h"
#include "tests/service/json/ScriptedHttpRequest.h"

namespace {

// The session over a scripted request object: each call is answered with
// the canned "result" object of its case, and every request body is kept.
class JsonSessionListingOperationsTest : public testing::Test {
protected:
    JsonSessionListingOperationsTest()
        : m_session(std::make_unique<JsonRpcClient>("https://mgmt.test/jsonapi",
                                                    std::make_unique<ScriptedHttpRequest>(m_shared), 0),
                    "visa-1", nullptr) {}

    void Answer(const std::string& result) {
        m_shared->script.push_back(ServeJson(R"({"jsonrpc":"2.0","id":1,"visa":"visa-1","result":)" + result + "}"));
    }

    // The method and compact params of the last request.
    std::pair<std::string, std::string> LastSent() const {
        Json::Value request;
        Json::Reader().parse(m_shared->bodies.back(), request);
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return {request["method"].asString(), Json::writeString(builder, request["params"])};
    }

    size_t Sent() const { return m_shared->bodies.size(); }

    std::shared_ptr<ScriptedHttpRequest::Shared> m_shared = std::make_shared<ScriptedHttpRequest::Shared>();
    JsonManagementServiceSession m_session;
};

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

void ExpectListingFailure(const std::function<void()>& run, const std::string& text) {
    try {
        run();
        ADD_FAILURE() << "no failure, expected: " << text;
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 105);
        EXPECT_NE(std::string(failure.what()).find(text), std::string::npos) << failure.what();
    }
}

PartnerFieldSet ListingFields(std::initializer_list<int> numbers) {
    PartnerFieldSet fields;
    for (int number : numbers) fields.Set(static_cast<PartnerFieldType::Enum>(number));
    return fields;
}

TEST_F(JsonSessionListingOperationsTest, OperationsSendTheirParamsAndReadTheirResults) {
    struct Case {
        const char* method;
        const char* result;
        std::function<void(JsonManagementServiceSession&)> run;
        const char* params;
    };
    const PartnerFieldSet fields = ListingFields({21, 0, 3});
    const std::vector<Case> cases = {
        {"EnumeratePermissions", R"({"result":[{"Entity":"Account","Rights":5}]})",
         [](auto& s) {
             const auto permissions = DrainListing(s.EnumeratePermissions());
             ASSERT_EQ(permissions.size(), 1u);
             EXPECT_EQ(permissions[0], (ActionPermission{1, 5}));
         },
         "null"},
        {"EnumerateUserRoles", R"({"result":[{"Id":3,"Name":"Admin"}]})",
         [](auto& s) { EXPECT_EQ(DrainListing(s.EnumerateUserRoles()), (std::vector<UserRoleInfo>{{3, "Admin"}})); },
         "null"},
        {"GetEffectiveEnvironmentInfo", R"({"result":{"IsDirectDebtorPartner":true,"Permissions":[{"Rights":1}]}})",
         [](auto& s) {
             EffectiveEnvironmentInfo environment;
             s.GetEffectiveEnvironmentInfo(environment);
             EXPECT_TRUE(environment.IsDirectDebtorPartner);
             ASSERT_EQ(environment.Permissions.size(), 1u);
             EXPECT_EQ(environment.Permissions[0].Rights, 1);
         },
         "null"},
        {"EnumeratePartnerStateTransitions",
         R"({"result":[{"OldState":"Expired","Action":"Reject"},{}]})",
         [](auto& s) {
             const auto transitions = DrainListing(s.EnumeratePartnerStateTransitions());
             ASSERT_EQ(transitions.size(), 2u);
             EXPECT_EQ(transitions[0].OldState.Value(), 7);
             EXPECT_EQ(transitions[0].Action.Value(), 1);
             EXPECT_FALSE(transitions[0].NewState.IsPresent());
             EXPECT_EQ(transitions[1], PartnerStateTransitionInfo());
         },
         "null"},
        {"EnumeratePartners", R"({"result":[{"Id":8},{"Id":9}]})",
         [&](auto& s) { EXPECT_EQ(DrainListing(s.EnumeratePartners(5, true, fields)).size(), 2u); },
         R"({"fetchRecursively":true,"fields":[0,3,21],"parentPartnerId":5})"},
        {"EnumeratePartners", "{}",
         [](auto& s) { EXPECT_TRUE(DrainListing(s.EnumeratePartners(5, false, PartnerFieldSet())).empty()); },
         R"({"fetchRecursively":false,"fields":null,"parentPartnerId":5})"},
        {"GetPartnerTree", R"({"result":{"Info":{"Id":5},"ActualChildCount":3,"Children":[{"Info":{"Id":6}}]}})",
         [&](auto& s) {
             const PartnerTreeNode tree = s.GetPartnerTree(5, fields, "", 10, PartnerFilter());
             EXPECT_EQ(tree.Info.Id.Value(), 5);
             EXPECT_EQ(tree.ActualChildCount, 3u);
             ASSERT_EQ(tree.Children.size(), 1u);
             EXPECT_EQ(tree.Children[0].Info.Id.Value(), 6);
         },
         R"({"childrenLimit":10,"fields":[0,3,21],"filter":"","partnerFilter":null,"partnerId":5})"},
        {"EnumerateChildPartners", "{}",
         [](auto& s) {
             EXPECT_EQ(s.EnumerateChildPartners(5, PartnerFieldSet(), ListRange(), PartnerFilter()),
                       PartnerTreeNode());
         },
         R"({"fields":null,"partnerFilter":null,"partnerId":5,"range":null})"},
        {"EnumerateChildPartners", R"({"result":{"ActualChildCount":40}})",
         [](auto& s) {
             PartnerFilter filter;
             filter.NamePattern = "a*";
             EXPECT_EQ(s.EnumerateChildPartners(5, ListingFields({1}), ListRange{20, 10}, filter).ActualChildCount,
                       40u);
         },
         R"({"fields":[1],"partnerFilter":{"NamePattern":"a*"},"partnerId":5,"range":{"Offset":20,"Size":10}})"},
        {"EnumerateChildPartners", "{}",
         [](auto& s) { s.EnumerateChildPartners(5, PartnerFieldSet(), ListRange{0, 25}, PartnerFilter()); },
         R"({"fields":null,"partnerFilter":null,"partnerId":5,"range":{"Size":25}})"},
        {"GetPartnerInfoHistory", R"({"result":[[{"Id":4},{"Timestamp":86400}],[{"Id":4},{}]]})",
         [&](auto& s) {
             const auto history = DrainListing(s.GetPartnerInfoHistory(4, fields));
             ASSERT_EQ(history.size(), 2u);
             EXPECT_EQ(history[0].Partner.Id.Value(), 4);
             EXPECT_EQ(history[0].Timestamp.Value(), UnixTime::FromSeconds(86400));
             EXPECT_FALSE(history[1].Timestamp.IsPresent());
         },
         R"({"fields":[0,3,21],"partnerId":4})"},
        {"EnumerateAggregatedStatisticsHistory",
         R"({"result":{"collectionIndex":[7,3,7],"registry":[[3,[{"timestamp":10,"data":4}]],[7,[]]]}})",
         [](auto& s) {
             const auto history =
                 s.EnumerateAggregatedStatisticsHistory({2, UnixTime::FromSeconds(1), UnixTime::FromSeconds(9), {3}});
             ASSERT_NE(history, nullptr);
             EXPECT_EQ(history->GetAggregateIds(), (std::vector<int32_t>{3, 7}));
             const auto points = DrainListing(history->EnumerateSeries(3));
             ASSERT_EQ(points.size(), 1u);
             EXPECT_EQ(points[0], (TimeSeriesPoint{UnixTime::FromSeconds(10), 4}));
             EXPECT_TRUE(DrainListing(history->EnumerateSeries(7)).empty());
             EXPECT_THROW(history->EnumerateSeries(9), SpecificException<105>);
         },
         R"({"query":{"Aggregates":[3],"From":1,"PartnerId":2,"To":9}})"},
        {"EnumerateAggregatedStatisticsHistory", "{}",
         [](auto& s) {
             const auto history = s.EnumerateAggregatedStatisticsHistory({});
             ASSERT_NE(history, nullptr);
             EXPECT_TRUE(history->GetAggregateIds().empty());
             EXPECT_THROW(history->EnumerateSeries(0), SpecificException<105>);
         },
         nullptr},
        {"EnumerateRecentAggregatedStatisticsHistory",
         R"({"result":[{"PartnerId":2,"AggregateId":3,"AggregatedInfo":{"timestamp":10,"data":-4}}]})",
         [](auto& s) {
             EXPECT_EQ(DrainListing(s.EnumerateRecentAggregatedStatisticsHistory({{2}, {3, 1}})),
                       (std::vector<RecentAggregatedStatisticsHistoryInfo>{{2, 3, UnixTime::FromSeconds(10), -4}}));
         },
         R"({"query":{"Aggregates":[3,1],"Partners":[2]}})"},
        {"EnumerateTrialActivityIndicators", R"({"result":[{"PartnerId":4,"MaxClients":7}]})",
         [](auto& s) {
             const auto indicators = DrainListing(s.EnumerateTrialActivityIndicators({4, 2}));
             ASSERT_EQ(indicators.size(), 1u);
             EXPECT_EQ(indicators[0].PartnerId, 4);
             EXPECT_EQ(indicators[0].MaxClients, 7);
         },
         R"({"query":{"Partners":[4,2]}})"},
        {"EnumerateAllowedUpdatePackageVersions", R"({"result":[{"Platform":"linux"},null,{"Major":2,"Build":5}]})",
         [](auto& s) {
             EXPECT_EQ(DrainListing(s.EnumerateAllowedUpdatePackageVersions(4)),
                       (std::vector<Version>{Version("linux", 0, 0, 0, 0), Version(), Version("", 2, 0, 5, 0)}));
         },
         R"({"partnerId":4})"},
        {"EnumeratePartnerProperties", R"({"result":[{"Id":1,"Name":"Code","Key":"code"},{}]})",
         [](auto& s) {
             const auto properties = DrainListing(s.EnumeratePartnerProperties());
             ASSERT_EQ(properties.size(), 2u);
             EXPECT_EQ(properties[0], (PartnerPropertyInfo{1, std::string("Code"), std::string("code")}));
             EXPECT_EQ(properties[1], PartnerPropertyInfo());
         },
         "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Answer(c.result);
        c.run(m_session);
        EXPECT_EQ(LastSent().first, c.method);
        if (c.params != nullptr) {
            EXPECT_EQ(LastSent().second, c.params);
        }
    }
}

// A listing without "result" is empty; one of the wrong shape fails whole,
// naming the member, never giving part of the list.
TEST_F(JsonSessionListingOperationsTest, MalformedListingsFailNamingTheirMember) {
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
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.result);
        Answer(failure.result);
        ExpectListingFailure([&] { failure.run(m_session); }, failure.text);
    }
}

// The caller's environment changes only when the whole reply was read, and
// then holds what the server sent and nothing of its own.
TEST_F(JsonSessionListingOperationsTest, EnvironmentIsReplacedOnlyByAWholeReply) {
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
    for (const ListRange range : {ListRange{-1, 10}, ListRange{0, -5}}) {
        ExpectListingFailure(
            [&] { m_session.EnumerateChildPartners(5, PartnerFieldSet(), range, PartnerFilter()); }, "negative");
    }
    EXPECT_EQ(Sent(), 0u);
}

// This session signs in at once or fails, so it has no double-check
// approval to push, poll, cancel or abandon; none of these reaches the wire.
TEST_F(JsonSessionListingOperationsTest, DoubleCheckLoginIsNotOfferedAndSendsNothing) {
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
