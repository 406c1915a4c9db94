#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/util/OtherExceptions.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonRpcWire.h"
#include "service/serialization/AuditJson.h"
#include "service/serialization/NotificationJson.h"
#include "service/serialization/ViewDeliveryJson.h"
#include "tests/service/json/ScriptedHttpRequest.h"
#include "tests/service/json/rows/NotificationOperationRows.h"

namespace {

// The session over a request object that answers each call with the
// canned "result" object of a case and keeps every request body.
class JsonNotificationOperationsTest : public testing::Test {
protected:
    JsonNotificationOperationsTest()
        : m_session(std::make_unique<JsonRpcClient>("https://mgmt.test/jsonapi",
                                                    std::make_unique<ScriptedHttpRequest>(m_shared), 0),
                    "visa-1", nullptr) {}

    void Answer(const std::string& result) {
        m_shared->script.push_back(ServeJson(R"({"jsonrpc":"2.0","id":1,"visa":"visa-1","result":)" + result + "}"));
    }

    Json::Value LastRequest() const {
        Json::Value request;
        Json::Reader().parse(m_shared->bodies.back(), request);
        return request;
    }

    // The method and compact params of the last request.
    std::pair<std::string, std::string> LastSent() const {
        const Json::Value request = LastRequest();
        return {request["method"].asString(), NotificationCompactText(request["params"])};
    }

    // Each case's params checked on what was sent, its canned reply read.
    void RunCases(const std::vector<NotificationCase>& cases) {
        for (const NotificationCase& c : cases) {
            SCOPED_TRACE(c.method);
            Answer(c.result);
            c.run(m_session);
            EXPECT_EQ(LastSent(), std::make_pair(std::string(c.method), c.ExpectedParams()));
        }
    }

    std::shared_ptr<ScriptedHttpRequest::Shared> m_shared = std::make_shared<ScriptedHttpRequest::Shared>();
    JsonManagementServiceSession m_session;
};

TEST_F(JsonNotificationOperationsTest, NotificationOperationsSendTheirParamsAndReadTheirResults) {
    const std::vector<OperationRow> cases = NotificationOperationRows();
    RunCases(cases);
}

TEST_F(JsonNotificationOperationsTest, AuditRemoteInstallationAndViewDeliveryOperations) {
    const std::vector<OperationRow> cases = AuditOperationRows();
    RunCases(cases);
}

// The partners a rule applies to: duplicates fold, nothing reads as none,
// anything but a list fails naming the member.
TEST_F(JsonNotificationOperationsTest, PartnerSetsOfARule) {
    struct Case {
        const char* result;
        std::set<int32_t> partners;
        const char* failure;
    };
    const std::vector<Case> cases = {
        {R"({"result":[5,2,5]})", {2, 5}, nullptr},
        {R"({"result":null})", {}, nullptr},
        {"{}", {}, nullptr},
        {"null", {}, nullptr},
        {R"({"result":5})", {}, "JsonRpc: Key \"result\" was not parsed: JsonRpc: Array value is expected."},
        {R"({"result":[1,"two"]})", {}, "JsonRpc: Key \"result\" was not parsed: "},
        {R"({"result":[4294967296]})", {}, "JsonRpc: Key \"result\" was not parsed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Answer(c.result);
        if (c.failure == nullptr) {
            EXPECT_EQ(m_session.GetPartnersRuleInactiveFor(4), c.partners);
            continue;
        }
        try {
            m_session.GetPartnersRuleAppliedTo(4);
            ADD_FAILURE() << "read a set from a reply that holds none";
        } catch (const SpecificException<105>& failure) {
            EXPECT_EQ(std::string(failure.what()).rfind(c.failure, 0), 0u) << failure.what();
        }
    }
}

// An Add whose reply names no new record is an error, never record 0, and
// the addition may have been made; a flag or text the reply leaves out is
// false or empty.
TEST_F(JsonNotificationOperationsTest, RepliesWithoutAResult) {
    const std::vector<std::pair<const char*, std::function<int32_t(JsonManagementServiceSession&)>>> additions = {
        {"AddNotificationTemplate", [](auto& s) { return s.AddNotificationTemplate(NotificationTemplate()); }},
        {"AddNotificationRule", [](auto& s) { return s.AddNotificationRule(NotificationRule()); }},
        {"AddNotificationTransport", [](auto& s) { return s.AddNotificationTransport(NotificationTransport()); }},
        {"AddViewDelivery", [](auto& s) { return s.AddViewDelivery(ViewDeliveryInfo()); }},
    };
    for (const auto& [method, add] : additions) {
        SCOPED_TRACE(method);
        Answer("{}");
        try {
            add(m_session);
            ADD_FAILURE() << "an id the service did not send";
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), 211);
            EXPECT_EQ(failure.what(), std::string("JSON-RPC call ") + method +
                                          ": Protocol error: Malformed result; the request may have been carried "
                                          "out, so it is not sent again.");
        }
        EXPECT_EQ(LastSent().first, method);
    }
    Answer("{}");
    EXPECT_FALSE(m_session.IsViewDeliveryEnabled(1));
    Answer("{}");
    EXPECT_EQ(m_session.GetAmazonEndpointForEmail("a@b.test"), "");
    Answer("{}");
    EXPECT_EQ(m_session.GetNotificationRule(4), NotificationRule());
    Answer("{}");
    EXPECT_TRUE(NotificationItems(*m_session.EnumerateAuditActionResultTypes()).empty());
    Answer(R"({"result":"yes"})");
    EXPECT_THROW(m_session.IsViewDeliveryEnabled(1), SpecificException<105>);
    Answer(R"({"result":{}})");
    EXPECT_THROW(m_session.EnumerateViewDeliveries(1), SpecificException<105>);
}

// Only the two kinds of transport can be looked up; anything else would
// ask the service for the "Undefined" transport.
TEST_F(JsonNotificationOperationsTest, ALookUpOfAKindWithoutTransportSendsNothing) {
    for (int32_t kind : {static_cast<int32_t>(NotificationTransportType::Undefined), 3, -1, 77}) {
        SCOPED_TRACE(kind);
        try {
            m_session.LookupTransport(3, kind);
            ADD_FAILURE() << "looked up a kind without transport";
        } catch (const Exception& failure) {
            EXPECT_NE(std::string(failure.what()).find(std::to_string(kind)), std::string::npos) << failure.what();
        }
    }
    EXPECT_TRUE(m_shared->bodies.empty());
}

// A transport's parameters hold its credentials: the request carries them,
// the log line made from it does not. Other records keep their texts.
TEST_F(JsonNotificationOperationsTest, LoggedRequestsHideTransportParameters) {
    NotificationTransport transport;
    transport.Type = NotificationTransportType::Smtp;
    transport.Parameters = "host=mx;user=u;password=hunter2";
    const std::vector<std::pair<const char*, std::function<void(JsonManagementServiceSession&)>>> senders = {
        {"AddNotificationTransport", [&](auto& s) { s.AddNotificationTransport(transport); }},
        {"ModifyNotificationTransport", [&](auto& s) { s.ModifyNotificationTransport(transport); }},
    };
    for (const auto& [method, send] : senders) {
        SCOPED_TRACE(method);
        Answer(R"({"result":1})");
        send(m_session);
        EXPECT_NE(m_shared->bodies.back().find("hunter2"), std::string::npos);
        const Json::Value logged = RedactJsonRpcBody(LastRequest());
        EXPECT_EQ(logged["params"]["transport"]["Parameters"].asString(), "***");
        EXPECT_EQ(logged["params"]["transport"]["Type"].asString(), "Smtp");
        EXPECT_EQ(NotificationCompactText(logged).find("hunter2"), std::string::npos);
    }
    NotificationTemplate notificationTemplate;
    notificationTemplate.Body = OptionalNonEmptyString("Parameters of the week");
    Answer(R"({"result":1})");
    m_session.AddNotificationTemplate(notificationTemplate);
    EXPECT_EQ(RedactJsonRpcBody(LastRequest())["params"]["notificationTemplate"]["Body"].asString(),
              "Parameters of the week");
}

// A changing operation whose reply was lost may have run: it is not sent
// again, so a delivery goes out once and a rule is not added twice.
TEST_F(JsonNotificationOperationsTest, ChangingOperationsAreNotSentAgainAfterAnUnclearFailure) {
    const std::vector<std::pair<const char*, std::function<void(JsonManagementServiceSession&)>>> changes = {
        {"ExecuteViewDelivery", [](auto& s) { s.ExecuteViewDelivery(ViewDeliveryInfo()); }},
        {"AddNotificationRule", [](auto& s) { s.AddNotificationRule(NotificationRule()); }},
        {"RegisterEmail", [](auto& s) { s.RegisterEmail("a@b.test"); }},
        {"EnableNotificationRule", [](auto& s) { s.EnableNotificationRule(1, 2, true); }},
    };
    for (const auto& [method, change] : changes) {
        SCOPED_TRACE(method);
        m_shared->bodies.clear();
        m_shared->script.clear();
        m_shared->script.push_back(ServeStatus(502));
        Answer(R"({"result":1})");
        EXPECT_THROW(change(m_session), Http::HttpException);
        EXPECT_EQ(m_shared->bodies.size(), 1u);
    }
}

}  // namespace
