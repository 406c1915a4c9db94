#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/base/Exception.h"
#include "core/util/OtherExceptions.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonRpcWire.h"
#include "service/serialization/AuditJson.h"
#include "service/serialization/NotificationJson.h"
#include "service/serialization/ViewDeliveryJson.h"
#include "tests/service/json/ScriptedHttpRequest.h"

namespace {

std::string NotificationCompactText(const Json::Value& json) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, json);
}

struct NotificationCase {
    const char* method;
    const char* result;
    std::function<void(JsonManagementServiceSession&)> run;
    // "RECORD" stands for the compact form of the case's record.
    const char* params;
    std::string record;
};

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
            std::string params = c.params;
            if (const size_t at = params.find("RECORD"); at != std::string::npos) params.replace(at, 6, c.record);
            EXPECT_EQ(LastSent(), std::make_pair(std::string(c.method), params));
        }
    }

    std::shared_ptr<ScriptedHttpRequest::Shared> m_shared = std::make_shared<ScriptedHttpRequest::Shared>();
    JsonManagementServiceSession m_session;
};

template <typename T>
std::vector<T> NotificationItems(IForwardIterator<T>& items) {
    std::vector<T> all;
    for (T item; items.Next(item);) all.push_back(item);
    return all;
}

TEST_F(JsonNotificationOperationsTest, NotificationOperationsSendTheirParamsAndReadTheirResults) {
    NotificationTemplate notificationTemplate;
    notificationTemplate.Id = 6;
    notificationTemplate.PartnerId = 2;
    NotificationRule rule;
    rule.Id = 4;
    rule.TransportType = NotificationTransportType::Smtp;
    NotificationTransport transport;
    transport.Id = 8;
    transport.Type = NotificationTransportType::AmazonSes;
    transport.Parameters = "region=eu";
    Json::Value form;
    NotificationTemplateJson::Write(notificationTemplate, form);
    const std::string templateText = NotificationCompactText(form);
    form = Json::Value();
    NotificationRuleJson::Write(rule, form);
    const std::string ruleText = NotificationCompactText(form);
    form = Json::Value();
    NotificationTransportJson::Write(transport, form);
    const std::string transportText = NotificationCompactText(form);

    const std::vector<NotificationCase> cases = {
        {"AddNotificationTemplate", R"({"result":61})",
         [&](auto& s) { EXPECT_EQ(s.AddNotificationTemplate(notificationTemplate), 61); },
         R"({"notificationTemplate":RECORD})", templateText},
        {"ModifyNotificationTemplate", R"({"result":"ignored"})",
         [&](auto& s) { s.ModifyNotificationTemplate(notificationTemplate); }, R"({"notificationTemplate":RECORD})",
         templateText},
        {"RemoveNotificationTemplate", "{}", [](auto& s) { s.RemoveNotificationTemplate(6); }, R"({"id":6})", ""},
        {"GetNotificationTemplate", R"({"result":{"Id":6,"TemplateId":3,"Body":"hello"}})",
         [](auto& s) {
             const NotificationTemplate got = s.GetNotificationTemplate(6);
             EXPECT_EQ(got.TemplateId, 3);
             EXPECT_EQ(got.Body, OptionalNonEmptyString("hello"));
         },
         R"({"id":6})", ""},
        {"GetPartnerNotificationTemplate", R"({"result":{"Id":7,"PartnerId":9}})",
         [](auto& s) { EXPECT_EQ(s.GetPartnerNotificationTemplate(3, 9).PartnerId, 9); },
         R"({"partnerId":9,"templateId":3})", ""},
        {"EnumerateTemplates", R"({"result":[{"Id":1},{"Id":2}]})",
         [](auto& s) { EXPECT_EQ(NotificationItems(*s.EnumerateTemplates(7, true)).size(), 2u); },
         R"({"partnerId":7,"partnerOnly":true})", ""},
        {"AddNotificationRule", R"({"result":40})", [&](auto& s) { EXPECT_EQ(s.AddNotificationRule(rule), 40); },
         R"({"rule":RECORD})", ruleText},
        {"RemoveNotificationRule", "{}", [](auto& s) { s.RemoveNotificationRule(4); }, R"({"id":4})", ""},
        {"ModifyNotificationRule", "{}", [&](auto& s) { s.ModifyNotificationRule(rule); }, R"({"rule":RECORD})",
         ruleText},
        {"GetNotificationRule", R"({"result":{"Id":4,"Entity":"Storage","TransportType":"AmazonSes"}})",
         [](auto& s) {
             const NotificationRule got = s.GetNotificationRule(4);
             EXPECT_EQ(got.Entity, NotificationRuleEntity::Storage);
             EXPECT_EQ(got.TransportType, NotificationTransportType::AmazonSes);
         },
         R"({"id":4})", ""},
        {"EnableNotificationRule", R"({"result":{"x":1}})", [](auto& s) { s.EnableNotificationRule(4, 9, false); },
         R"({"enable":false,"partnerId":9,"ruleId":4})", ""},
        {"GetPartnersRuleAppliedTo", R"({"result":[5,2]})",
         [](auto& s) { EXPECT_EQ(s.GetPartnersRuleAppliedTo(4), (std::set<int32_t>{2, 5})); }, R"({"ruleId":4})",
         ""},
        {"GetPartnersRuleInactiveFor", R"({"result":[3]})",
         [](auto& s) { EXPECT_EQ(s.GetPartnersRuleInactiveFor(4), (std::set<int32_t>{3})); }, R"({"ruleId":4})",
         ""},
        {"EnumerateNotificationRules", R"({"result":[{"Id":1}]})",
         [](auto& s) { EXPECT_EQ(NotificationItems(*s.EnumerateNotificationRules(2)).size(), 1u); },
         R"({"partnerId":2})", ""},
        {"EnumerateAllNotificationRules", R"({"result":[{"Id":3},{"Id":1},{"Id":2}]})",
         [](auto& s) {
             const auto rules = NotificationItems(*s.EnumerateAllNotificationRules());
             ASSERT_EQ(rules.size(), 3u);
             EXPECT_EQ(rules[0].Id, 3);
             EXPECT_EQ(rules[2].Id, 2);
         },
         "null", ""},
        {"EnumerateAllActiveNotificationRules", R"({"result":[]})",
         [](auto& s) { EXPECT_TRUE(NotificationItems(*s.EnumerateAllActiveNotificationRules()).empty()); }, "null",
         ""},
        {"EnumerateAllInactiveNotificationRules", R"({"result":[{"Id":1,"RuleId":4,"PartnerId":9}]})",
         [](auto& s) {
             const auto inactive = NotificationItems(*s.EnumerateAllInactiveNotificationRules());
             ASSERT_EQ(inactive.size(), 1u);
             EXPECT_EQ(inactive[0], (NotificationInactiveRule{1, 4, 9}));
         },
         "null", ""},
        {"AddNotificationTransport", R"({"result":80})",
         [&](auto& s) { EXPECT_EQ(s.AddNotificationTransport(transport), 80); }, R"({"transport":RECORD})",
         transportText},
        {"RemoveNotificationTransport", "{}", [](auto& s) { s.RemoveNotificationTransport(8); }, R"({"id":8})", ""},
        {"ModifyNotificationTransport", "{}", [&](auto& s) { s.ModifyNotificationTransport(transport); },
         R"({"transport":RECORD})", transportText},
        {"GetNotificationTransport", R"({"result":{"Id":8,"Type":"Smtp","Parameters":"host=mx"}})",
         [](auto& s) {
             const NotificationTransport got = s.GetNotificationTransport(8);
             EXPECT_EQ(got.Type, NotificationTransportType::Smtp);
             EXPECT_EQ(got.Parameters, "host=mx");
         },
         R"({"id":8})", ""},
        {"EnumerateNotificationTransports", R"({"result":null})",
         [](auto& s) { EXPECT_TRUE(NotificationItems(*s.EnumerateNotificationTransports(2)).empty()); },
         R"({"partnerId":2})", ""},
        {"EnumerateAllNotificationTransports", R"({"result":[{"Id":1},{"Id":2}]})",
         [](auto& s) { EXPECT_EQ(NotificationItems(*s.EnumerateAllNotificationTransports()).size(), 2u); }, "null",
         ""},
        {"LookupTransport", R"({"result":{"Id":5,"PartnerId":3,"Type":"AmazonSes"}})",
         [](auto& s) { EXPECT_EQ(s.LookupTransport(3, NotificationTransportType::AmazonSes).Id, 5); },
         R"({"partnerId":3,"transportType":"AmazonSes"})", ""},
        {"GetAmazonEndpointForEmail", R"({"result":"https://ses.test/a"})",
         [](auto& s) { EXPECT_EQ(s.GetAmazonEndpointForEmail("a@b.test"), "https://ses.test/a"); },
         R"({"email":"a@b.test"})", ""},
        {"RegisterEmail", "{}", [](auto& s) { s.RegisterEmail("a@b.test"); }, R"({"email":"a@b.test"})", ""},
        {"UnregisterEmail", "null", [](auto& s) { s.UnregisterEmail("a@b.test"); }, R"({"email":"a@b.test"})", ""},
    };
    RunCases(cases);
}

TEST_F(JsonNotificationOperationsTest, AuditRemoteInstallationAndViewDeliveryOperations) {
    AuditActionInfo filter;
    filter.PartnerId = 12;
    Json::Value form;
    AuditActionInfoJson::Write(filter, form);
    const std::string filterText = NotificationCompactText(form);
    ViewDeliveryInfo delivery;
    delivery.Id = 14;
    delivery.Recipients = std::set<int32_t>{9, 3};
    form = Json::Value();
    ViewDeliveryInfoJson::Write(delivery, form);
    const std::string deliveryText = NotificationCompactText(form);

    const std::vector<NotificationCase> cases = {
        {"EnumerateRemoteInstallationLocations", R"({"result":[{"Id":1,"PuppetDeviceId":5,"PuppetLocation":"C:"}]})",
         [](auto& s) {
             const auto locations = NotificationItems(*s.EnumerateRemoteInstallationLocations({5, 2, 9}));
             ASSERT_EQ(locations.size(), 1u);
             EXPECT_EQ(locations[0].PuppetLocation, "C:");
         },
         R"({"puppetDeviceIds":[2,5,9]})", ""},
        {"EnumerateRemoteInstallationLocations", "{}",
         [](auto& s) { EXPECT_TRUE(NotificationItems(*s.EnumerateRemoteInstallationLocations({})).empty()); },
         R"({"puppetDeviceIds":null})", ""},
        {"EnumerateAuditActions",
         R"({"result":[{"AuditActionInfo":{"PartnerId":7,"Result":"Restricted"},"PartnerName":"Acme",
             "UserName":"ann","EntityName":"Account","OperationName":"Remove","ResultName":"Restricted"},
             {"AuditActionInfo":{"PartnerId":6}}]})",
         [&](auto& s) {
             // The service's order stands; the names come with each action.
             const auto actions = NotificationItems(*s.EnumerateAuditActions(
                 filter, UnixTime::FromSeconds(100), UnixTime::FromSeconds(200), 50, true, false));
             ASSERT_EQ(actions.size(), 2u);
             EXPECT_EQ(actions[0].PartnerId, 7);
             EXPECT_EQ(actions[0].Result, AuditActionResult::Restricted);
             EXPECT_EQ(actions[0].EntityPartnerName, "Acme");
             EXPECT_EQ(actions[0].UserName, "ann");
             EXPECT_EQ(actions[0].OperationName, "Remove");
             EXPECT_EQ(actions[1].PartnerId, 6);
             EXPECT_EQ(actions[1].UserName, "");
         },
         R"({"actionInfo":RECORD,"countLimit":50,"from":100,)"
         R"("includeAllSubPartners":true,"reverseOrder":false,"to":200})",
         filterText},
        {"EnumerateAuditActionEntityTypes", R"({"result":[{"Id":3,"Name":"Account"}]})",
         [](auto& s) {
             EXPECT_EQ(NotificationItems(*s.EnumerateAuditActionEntityTypes()),
                       (std::vector<AuditActionEntityTypeInfo>{{3, "Account"}}));
         },
         "null", ""},
        {"EnumerateAuditActionEntityTypes", R"({"result":null})",
         [](auto& s) { EXPECT_TRUE(NotificationItems(*s.EnumerateAuditActionEntityTypes()).empty()); }, "null", ""},
        {"EnumerateAuditActionOperationTypes", R"({"result":[{"Name":"Add"}]})",
         [](auto& s) {
             EXPECT_EQ(NotificationItems(*s.EnumerateAuditActionOperationTypes()),
                       (std::vector<AuditActionOperationTypeInfo>{{0, "Add"}}));
         },
         "null", ""},
        {"EnumerateAuditActionResultTypes", R"({"result":[{"Id":"Restricted","Name":"Refused"}]})",
         [](auto& s) {
             EXPECT_EQ(NotificationItems(*s.EnumerateAuditActionResultTypes()),
                       (std::vector<AuditActionResultTypeInfo>{{AuditActionResult::Restricted, "Refused"}}));
         },
         "null", ""},
        {"AddViewDelivery", R"({"result":140})", [&](auto& s) { EXPECT_EQ(s.AddViewDelivery(delivery), 140); },
         R"({"viewDeliveryInfo":RECORD})", deliveryText},
        {"ModifyViewDelivery", R"({"result":[1]})", [&](auto& s) { s.ModifyViewDelivery(delivery); },
         R"({"viewDeliveryInfo":RECORD})", deliveryText},
        {"RemoveViewDelivery", "{}", [](auto& s) { s.RemoveViewDelivery(14); }, R"({"viewDeliveryId":14})", ""},
        {"GetViewDeliveryInfoById", R"({"result":{}})",
         [](auto& s) { EXPECT_EQ(s.GetViewDeliveryInfoById(14), ViewDeliveryInfo()); }, R"({"viewDeliveryId":14})",
         ""},
        {"GetViewDeliveryInfoById", R"({"result":{"Id":14,"Subject":"weekly","Recipients":[9,3]}})",
         [](auto& s) {
             const ViewDeliveryInfo got = s.GetViewDeliveryInfoById(14);
             EXPECT_EQ(got.Subject.Value(), "weekly");
             EXPECT_EQ(got.Recipients.Value(), (std::set<int32_t>{3, 9}));
             EXPECT_FALSE(got.UserId.IsPresent());
         },
         R"({"viewDeliveryId":14})", ""},
        {"EnumerateViewDeliveries", R"({"result":[]})",
         [](auto& s) { EXPECT_TRUE(NotificationItems(*s.EnumerateViewDeliveries(3)).empty()); }, R"({"userId":3})",
         ""},
        {"EnumerateViewDeliveries", R"({"result":[{"Id":1},{"Id":2}]})",
         [](auto& s) { EXPECT_EQ(NotificationItems(*s.EnumerateViewDeliveries(3)).size(), 2u); }, R"({"userId":3})",
         ""},
        {"ExecuteViewDelivery", R"({"result":"anything"})", [&](auto& s) { s.ExecuteViewDelivery(delivery); },
         R"({"viewDeliveryInfo":RECORD})", deliveryText},
        {"IsViewDeliveryEnabled", R"({"result":true})",
         [](auto& s) { EXPECT_TRUE(s.IsViewDeliveryEnabled(2)); }, R"({"partnerId":2})", ""},
        {"IsViewDeliveryEnabled", R"({"result":null})",
         [](auto& s) { EXPECT_FALSE(s.IsViewDeliveryEnabled(2)); }, R"({"partnerId":2})", ""},
    };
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

// An Add whose reply names no new record is an error, never record 0; a
// flag or text the reply leaves out is false or empty.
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
            EXPECT_STREQ(failure.what(), "Protocol error: Malformed result");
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
