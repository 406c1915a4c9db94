/*
 * Carries notification management over JSON: templates, rules, transports and email registration,
 * each a single JsonStub::Call named after the method. Records go out under one member and come
 * back through their serializers. Adds return the new id, gets return a record, and enumerations
 * return an iterator. Two paths add local rules: a rule's partner lists are folded into a set, and
 * a transport lookup refuses a type with no transport before sending.
 */
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "model/json/JsonMembers.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/NotificationJson.h"

using JsonSerialization::WriteMember;

namespace {

// One-id params under the caller's key, so ("ruleId", 4) gives {"ruleId": 4}. Callers add further
// members to the returned object.
Json::Value NotificationParams(const char* key, int32_t id) {
    Json::Value params;
    WriteMember(id, key, params);
    return params;
}

// Shared by the three email calls, so each one sends {"email": address} and nothing else.
Json::Value NotificationEmailParams(const std::string& email) {
    Json::Value params;
    WriteMember(email, "email", params);
    return params;
}

// The partners of a rule: a repeated id counts once; an absent or null
// "result" is no partner at all.
std::set<int32_t> ReadNotificationPartnerSet(const Json::Value& result) {
    std::set<int32_t> partners;
    JsonSerialization::ReadMemberWith(result, "result", [&](const Json::Value& member) {
        std::vector<int32_t> ids;
        // ReadList fills a vector first. Inserting that vector into the set sorts the ids and
        // drops repeats, so [9, 2, 9] becomes {2, 9}.
        JsonSerialization::ReadList(member, ids);
        partners.insert(ids.begin(), ids.end());
    });
    return partners;
}

// Asking for the "Undefined" transport of a partner answers a question
// nobody asked, so a kind without a transport is refused before sending.
void WriteLookedUpTransportType(int32_t transportType, Json::Value& json) {
    // Only these two kinds pass. Any other number throws Exception code 101, so LookupTransport
    // sends nothing.
    if (transportType != NotificationTransportType::Smtp && transportType != NotificationTransportType::AmazonSes) {
        throw Exception("LookupTransport: " + std::to_string(transportType) + " is no notification transport type",
                        101);
    }
    // The cast happens only after the check, so WriteNotificationTransportType always receives one
    // of the two listed values.
    JsonSerialization::WriteNotificationTransportType(static_cast<NotificationTransportType::Enum>(transportType),
                                                      json);
}

}  // namespace

int32_t JsonManagementServiceSession::AddNotificationTemplate(const NotificationTemplate& notificationTemplate) {
    Json::Value params;
    NotificationTemplateJson::Write(notificationTemplate, params["notificationTemplate"]);
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddNotificationTemplate", params));
}

void JsonManagementServiceSession::ModifyNotificationTemplate(const NotificationTemplate& notificationTemplate) {
    Json::Value params;
    NotificationTemplateJson::Write(notificationTemplate, params["notificationTemplate"]);
    JsonStub::Call(*this, "ModifyNotificationTemplate", params);
}

void JsonManagementServiceSession::RemoveNotificationTemplate(int32_t id) {
    JsonStub::Call(*this, "RemoveNotificationTemplate", NotificationParams("id", id));
}

NotificationTemplate JsonManagementServiceSession::GetNotificationTemplate(int32_t id) {
    return JsonStub::ReadRecord<NotificationTemplate>(
        JsonStub::Call(*this, "GetNotificationTemplate", NotificationParams("id", id)),
        &NotificationTemplateJson::Read);
}

NotificationTemplate JsonManagementServiceSession::GetPartnerNotificationTemplate(int32_t templateId,
                                                                                  int32_t partnerId) {
    // Reads a template as it applies to one partner: {"templateId": t, "partnerId": p}.
    Json::Value params = NotificationParams("templateId", templateId);
    WriteMember(partnerId, "partnerId", params);
    return JsonStub::ReadRecord<NotificationTemplate>(
        JsonStub::Call(*this, "GetPartnerNotificationTemplate", params), &NotificationTemplateJson::Read);
}

std::unique_ptr<IForwardIterator<NotificationTemplate>> JsonManagementServiceSession::EnumerateTemplates(
    int32_t partnerId, bool partnerOnly) {
    Json::Value params = NotificationParams("partnerId", partnerId);
    // When partnerOnly is false the member is still written, as false, rather than left out.
    WriteMember(partnerOnly, "partnerOnly", params);
    return JsonStub::ReadList<NotificationTemplate>(JsonStub::Call(*this, "EnumerateTemplates", params),
                                                    &NotificationTemplateJson::Read);
}

int32_t JsonManagementServiceSession::AddNotificationRule(const NotificationRule& rule) {
    Json::Value params;
    NotificationRuleJson::Write(rule, params["rule"]);
    // The rule goes under "rule", and the reply yields the new rule's id.
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddNotificationRule", params));
}

void JsonManagementServiceSession::RemoveNotificationRule(int32_t id) {
    JsonStub::Call(*this, "RemoveNotificationRule", NotificationParams("id", id));
}

void JsonManagementServiceSession::ModifyNotificationRule(const NotificationRule& rule) {
    Json::Value params;
    NotificationRuleJson::Write(rule, params["rule"]);
    JsonStub::Call(*this, "ModifyNotificationRule", params);
}

NotificationRule JsonManagementServiceSession::GetNotificationRule(int32_t id) {
    return JsonStub::ReadRecord<NotificationRule>(
        JsonStub::Call(*this, "GetNotificationRule", NotificationParams("id", id)), &NotificationRuleJson::Read);
}

void JsonManagementServiceSession::EnableNotificationRule(int32_t ruleId, int32_t partnerId, bool enable) {
    // One call both enables and disables a rule; enable carries the choice for that pair of rule
    // and partner.
    Json::Value params = NotificationParams("ruleId", ruleId);
    WriteMember(partnerId, "partnerId", params);
    WriteMember(enable, "enable", params);
    JsonStub::Call(*this, "EnableNotificationRule", params);
}

std::set<int32_t> JsonManagementServiceSession::GetPartnersRuleAppliedTo(int32_t ruleId) {
    // Both partner queries go through ReadNotificationPartnerSet, so each returns an ascending set
    // with no repeats.
    return ReadNotificationPartnerSet(
        JsonStub::Call(*this, "GetPartnersRuleAppliedTo", NotificationParams("ruleId", ruleId)));
}

std::set<int32_t> JsonManagementServiceSession::GetPartnersRuleInactiveFor(int32_t ruleId) {
    return ReadNotificationPartnerSet(
        JsonStub::Call(*this, "GetPartnersRuleInactiveFor", NotificationParams("ruleId", ruleId)));
}

std::unique_ptr<IForwardIterator<NotificationRule>> JsonManagementServiceSession::EnumerateNotificationRules(
    int32_t partnerId) {
    return JsonStub::ReadList<NotificationRule>(
        JsonStub::Call(*this, "EnumerateNotificationRules", NotificationParams("partnerId", partnerId)),
        &NotificationRuleJson::Read);
}

std::unique_ptr<IForwardIterator<NotificationRule>> JsonManagementServiceSession::EnumerateAllNotificationRules() {
    // The All* enumerations take no argument and send null params. They differ only in the method
    // name and, for inactive rules, in the record type read.
    return JsonStub::ReadList<NotificationRule>(
        JsonStub::Call(*this, "EnumerateAllNotificationRules", Json::Value()), &NotificationRuleJson::Read);
}

std::unique_ptr<IForwardIterator<NotificationRule>>
JsonManagementServiceSession::EnumerateAllActiveNotificationRules() {
    return JsonStub::ReadList<NotificationRule>(
        JsonStub::Call(*this, "EnumerateAllActiveNotificationRules", Json::Value()), &NotificationRuleJson::Read);
}

std::unique_ptr<IForwardIterator<NotificationInactiveRule>>
JsonManagementServiceSession::EnumerateAllInactiveNotificationRules() {
    // Inactive rules come back as NotificationInactiveRule records, not as NotificationRule.
    return JsonStub::ReadList<NotificationInactiveRule>(
        JsonStub::Call(*this, "EnumerateAllInactiveNotificationRules", Json::Value()),
        &NotificationInactiveRuleJson::Read);
}

int32_t JsonManagementServiceSession::AddNotificationTransport(const NotificationTransport& transport) {
    Json::Value params;
    NotificationTransportJson::Write(transport, params["transport"]);
    // The transport goes under "transport", and the reply yields its new id.
    return JsonStub::ReadNewId(JsonStub::Call(*this, "AddNotificationTransport", params));
}

void JsonManagementServiceSession::RemoveNotificationTransport(int32_t id) {
    JsonStub::Call(*this, "RemoveNotificationTransport", NotificationParams("id", id));
}

void JsonManagementServiceSession::ModifyNotificationTransport(const NotificationTransport& transport) {
    Json::Value params;
    NotificationTransportJson::Write(transport, params["transport"]);
    JsonStub::Call(*this, "ModifyNotificationTransport", params);
}

NotificationTransport JsonManagementServiceSession::GetNotificationTransport(int32_t id) {
    return JsonStub::ReadRecord<NotificationTransport>(
        JsonStub::Call(*this, "GetNotificationTransport", NotificationParams("id", id)),
        &NotificationTransportJson::Read);
}

std::unique_ptr<IForwardIterator<NotificationTransport>> JsonManagementServiceSession::EnumerateNotificationTransports(
    int32_t partnerId) {
    return JsonStub::ReadList<NotificationTransport>(
        JsonStub::Call(*this, "EnumerateNotificationTransports", NotificationParams("partnerId", partnerId)),
        &NotificationTransportJson::Read);
}

std::unique_ptr<IForwardIterator<NotificationTransport>>
JsonManagementServiceSession::EnumerateAllNotificationTransports() {
    return JsonStub::ReadList<NotificationTransport>(
        JsonStub::Call(*this, "EnumerateAllNotificationTransports", Json::Value()), &NotificationTransportJson::Read);
}

NotificationTransport JsonManagementServiceSession::LookupTransport(int32_t partnerId, int32_t transportType) {
    Json::Value params = NotificationParams("partnerId", partnerId);
    // The type is checked while the params are built, so a refused type throws before
    // JsonStub::Call is reached.
    WriteLookedUpTransportType(transportType, params["transportType"]);
    return JsonStub::ReadRecord<NotificationTransport>(JsonStub::Call(*this, "LookupTransport", params),
                                                       &NotificationTransportJson::Read);
}

std::string JsonManagementServiceSession::GetAmazonEndpointForEmail(const std::string& email) {
    // The endpoint is the reply's plain string value, read with ReadValue.
    return JsonStub::ReadValue<std::string>(
        JsonStub::Call(*this, "GetAmazonEndpointForEmail", NotificationEmailParams(email)));
}

void JsonManagementServiceSession::RegisterEmail(const std::string& email) {
    // Registration and unregistration send the same params and return nothing, so any reply body
    // is ignored.
    JsonStub::Call(*this, "RegisterEmail", NotificationEmailParams(email));
}

void JsonManagementServiceSession::UnregisterEmail(const std::string& email) {
    JsonStub::Call(*this, "UnregisterEmail", NotificationEmailParams(email));
}
