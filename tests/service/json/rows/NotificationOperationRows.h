/*
 * Builds two tables, the notification rows and the audit rows. The record a call sends is written
 * through its own JSON serializer and compacted, so a row's expected params can hold RECORD and
 * carry the text that replaces it. NotificationCompactText produces that text, and
 * NotificationItems drains an enumerator by calling Next until it reports no more. Rows without a
 * record pass an empty text. The checks show which reply values pass through, which come back as
 * sets, and that changes, removals and registrations read nothing from their replies.
 */
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/util/OtherExceptions.h"
#include "service/json/JsonRpcWire.h"
#include "service/serialization/AuditJson.h"
#include "service/serialization/NotificationJson.h"
#include "service/serialization/ViewDeliveryJson.h"
#include "tests/service/json/OperationRow.h"

// An empty indentation makes the writer emit the whole value on one line with no spaces, matching
// the compact params text the rows are written in.
inline std::string NotificationCompactText(const Json::Value& json) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, json);
}

// "RECORD" in a case's params stands for the compact form of its record.
using NotificationCase = OperationRow;

// Pushes a copy of the item after each Next that returns true, so items come out in the
// enumerator's order.
template <typename T>
std::vector<T> NotificationItems(IForwardIterator<T>& items) {
    std::vector<T> all;
    for (T item; items.Next(item);) all.push_back(item);
    return all;
}

// Notification templates, rules, transports and e-mails.
inline std::vector<OperationRow> NotificationOperationRows() {
    // The local records are only what the calls send. The reading rows reply with other values
    // (for example, a transport of type Smtp), so a check passes only if the session parsed the
    // reply.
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
    // form is reset before each Write, so each text holds only that record's fields.
    Json::Value form;
    NotificationTemplateJson::Write(notificationTemplate, form);
    const std::string templateText = NotificationCompactText(form);
    form = Json::Value();
    NotificationRuleJson::Write(rule, form);
    const std::string ruleText = NotificationCompactText(form);
    form = Json::Value();
    NotificationTransportJson::Write(transport, form);
    const std::string transportText = NotificationCompactText(form);

    // The modify, remove, enable, register and unregister rows get replies such as "ignored", an
    // object or null, and their checks read nothing back. A list reply such as [5,2] for
    // GetPartnersRuleAppliedTo comes back as the set {2, 5}.
    std::vector<OperationRow> cases = {
        {"AddNotificationTemplate", R"({"result":61})",
         [=](auto& s) { EXPECT_EQ(s.AddNotificationTemplate(notificationTemplate), 61); },
         R"({"notificationTemplate":RECORD})", templateText},
        {"ModifyNotificationTemplate", R"({"result":"ignored"})",
         [=](auto& s) { s.ModifyNotificationTemplate(notificationTemplate); }, R"({"notificationTemplate":RECORD})",
         templateText},
        {"RemoveNotificationTemplate", "{}", [](auto& s) { s.RemoveNotificationTemplate(6); }, R"({"id":6})", ""},
        {"GetNotificationTemplate", R"({"result":{"Id":6,"TemplateId":3,"Body":"hello"}})",
         [](auto& s) {
             // Only TemplateId and Body are checked; Body is compared as an optional non-empty
             // string.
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
        {"AddNotificationRule", R"({"result":40})", [=](auto& s) { EXPECT_EQ(s.AddNotificationRule(rule), 40); },
         R"({"rule":RECORD})", ruleText},
        {"RemoveNotificationRule", "{}", [](auto& s) { s.RemoveNotificationRule(4); }, R"({"id":4})", ""},
        {"ModifyNotificationRule", "{}", [=](auto& s) { s.ModifyNotificationRule(rule); }, R"({"rule":RECORD})",
         ruleText},
        {"GetNotificationRule", R"({"result":{"Id":4,"Entity":"Storage","TransportType":"AmazonSes"}})",
         [](auto& s) {
             // Entity and TransportType arrive as names and are read into their enum values.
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
             // The reply's order 3, 1, 2 is kept, so checking the first and last ids detects any
             // reordering.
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
             // The three reply fields fill NotificationInactiveRule in the order Id, RuleId,
             // PartnerId.
             const auto inactive = NotificationItems(*s.EnumerateAllInactiveNotificationRules());
             ASSERT_EQ(inactive.size(), 1u);
             EXPECT_EQ(inactive[0], (NotificationInactiveRule{1, 4, 9}));
         },
         "null", ""},
        {"AddNotificationTransport", R"({"result":80})",
         [=](auto& s) { EXPECT_EQ(s.AddNotificationTransport(transport), 80); }, R"({"transport":RECORD})",
         transportText},
        {"RemoveNotificationTransport", "{}", [](auto& s) { s.RemoveNotificationTransport(8); }, R"({"id":8})", ""},
        {"ModifyNotificationTransport", "{}", [=](auto& s) { s.ModifyNotificationTransport(transport); },
         R"({"transport":RECORD})", transportText},
        {"GetNotificationTransport", R"({"result":{"Id":8,"Type":"Smtp","Parameters":"host=mx"}})",
         [](auto& s) {
             // Parameters come from the reply ("host=mx"), not from the local transport's
             // "region=eu".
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
    return cases;
}

// Audit, remote installation and view deliveries.
inline std::vector<OperationRow> AuditOperationRows() {
    // The audit filter has only PartnerId set, and the delivery only an id and recipients. Both
    // are written to compact text the same way as the notification records.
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

    // Device ids {5, 2, 9} go out sorted as [2,5,9], and an empty list goes out as null. In the
    // last rows, IsViewDeliveryEnabled reads a null result as false.
    std::vector<OperationRow> cases = {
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
         [=](auto& s) {
             // The service's order stands; the names come with each action.
             const auto actions = NotificationItems(*s.EnumerateAuditActions(
                 filter, UnixTime::FromSeconds(100), UnixTime::FromSeconds(200), 50, true, false));
             // Each reply item wraps an AuditActionInfo beside the display names. PartnerName
             // lands in EntityPartnerName, and a missing UserName reads as an empty string. The
             // times go out as seconds, 100 and 200.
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
             // Entity types come back as id and name pairs in reply order; a null result in the
             // next row gives an empty list.
             EXPECT_EQ(NotificationItems(*s.EnumerateAuditActionEntityTypes()),
                       (std::vector<AuditActionEntityTypeInfo>{{3, "Account"}}));
         },
         "null", ""},
        {"EnumerateAuditActionEntityTypes", R"({"result":null})",
         [](auto& s) { EXPECT_TRUE(NotificationItems(*s.EnumerateAuditActionEntityTypes()).empty()); }, "null", ""},
        {"EnumerateAuditActionOperationTypes", R"({"result":[{"Name":"Add"}]})",
         [](auto& s) {
             // The reply has no Id, so it reads as 0.
             EXPECT_EQ(NotificationItems(*s.EnumerateAuditActionOperationTypes()),
                       (std::vector<AuditActionOperationTypeInfo>{{0, "Add"}}));
         },
         "null", ""},
        {"EnumerateAuditActionResultTypes", R"({"result":[{"Id":"Restricted","Name":"Refused"}]})",
         [](auto& s) {
             // The Id arrives as the result's name and is read into AuditActionResult.
             EXPECT_EQ(NotificationItems(*s.EnumerateAuditActionResultTypes()),
                       (std::vector<AuditActionResultTypeInfo>{{AuditActionResult::Restricted, "Refused"}}));
         },
         "null", ""},
        {"AddViewDelivery", R"({"result":140})", [=](auto& s) { EXPECT_EQ(s.AddViewDelivery(delivery), 140); },
         R"({"viewDeliveryInfo":RECORD})", deliveryText},
        {"ModifyViewDelivery", R"({"result":[1]})", [=](auto& s) { s.ModifyViewDelivery(delivery); },
         R"({"viewDeliveryInfo":RECORD})", deliveryText},
        {"RemoveViewDelivery", "{}", [](auto& s) { s.RemoveViewDelivery(14); }, R"({"viewDeliveryId":14})", ""},
        {"GetViewDeliveryInfoById", R"({"result":{}})",
         [](auto& s) { EXPECT_EQ(s.GetViewDeliveryInfoById(14), ViewDeliveryInfo()); }, R"({"viewDeliveryId":14})",
         ""},
        {"GetViewDeliveryInfoById", R"({"result":{"Id":14,"Subject":"weekly","Recipients":[9,3]}})",
         [](auto& s) {
             // Recipients [9,3] read back as the set {3, 9}. UserId, absent from the reply, stays
             // not present. In the row before, an empty result object reads as a default record.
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
        {"ExecuteViewDelivery", R"({"result":"anything"})", [=](auto& s) { s.ExecuteViewDelivery(delivery); },
         R"({"viewDeliveryInfo":RECORD})", deliveryText},
        {"IsViewDeliveryEnabled", R"({"result":true})",
         [](auto& s) { EXPECT_TRUE(s.IsViewDeliveryEnabled(2)); }, R"({"partnerId":2})", ""},
        {"IsViewDeliveryEnabled", R"({"result":null})",
         [](auto& s) { EXPECT_FALSE(s.IsViewDeliveryEnabled(2)); }, R"({"partnerId":2})", ""},
    };
    return cases;
}
