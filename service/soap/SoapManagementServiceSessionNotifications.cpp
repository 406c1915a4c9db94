/*
 * Manages notification templates, rules and transports, and e-mail registrations, through the
 * management service's SOAP proxy. Single-record methods open a result context and fill a request.
 * They then pass MakeSoapCall a generic lambda that invokes the proxy operation, the call name and
 * whether the call reads or changes, and convert the reply with the matching FromSoap converter.
 * Enumerations instead pass the session, the context, the request, the call lambda, an accessor
 * for the reply's item vector and a per-item converter to SoapSessionList, which returns the
 * iterator. Template and transport converters take no context, while rule converters are handed
 * the call's context.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapWireValueSupport.h"
#include "service/soap/SoapNotificationConverters.h"
#include "service/soap/SoapSessionListSupport.h"

int32_t SoapManagementServiceSession::AddNotificationTemplate(const NotificationTemplate& notificationTemplate) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__AddNotificationTemplateRequest request;
    request.notificationTemplate = NotificationTemplateToSoap(notificationTemplate);
    mansvc__AddNotificationTemplateResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.AddNotificationTemplate(r, s); },
        "AddNotificationTemplate", SoapCallKind::Changing, &request, response);
    return response.id;
}

void SoapManagementServiceSession::ModifyNotificationTemplate(const NotificationTemplate& notificationTemplate) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__ModifyNotificationTemplateRequest request;
    // No separate id is sent, so the template to change can only be identified from the converted
    // record.
    request.notificationTemplate = NotificationTemplateToSoap(notificationTemplate);
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.ModifyNotificationTemplate(r, s); },
        "ModifyNotificationTemplate", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::RemoveNotificationTemplate(int32_t id) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__RemoveNotificationTemplateRequest request;
    // Removal needs only the id, and the empty response gives nothing back, so the method returns
    // once the call completes.
    request.id = id;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.RemoveNotificationTemplate(r, s); },
        "RemoveNotificationTemplate", SoapCallKind::Changing, &request, response);
}

NotificationTemplate SoapManagementServiceSession::GetNotificationTemplate(int32_t id) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetNotificationTemplateRequest request;
    request.id = id;
    mansvc__GetNotificationTemplateResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetNotificationTemplate(r, s); },
        "GetNotificationTemplate", SoapCallKind::Reading, &request, response);
    return NotificationTemplateFromSoap(response.notificationTemplate);
}

NotificationTemplate SoapManagementServiceSession::GetPartnerNotificationTemplate(int32_t templateId,
                                                                                  int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetPartnerNotificationTemplateRequest request;
    // Both ids are sent; the reply holds one template, converted like GetNotificationTemplate's.
    request.templateId = templateId;
    request.partnerId = partnerId;
    mansvc__GetPartnerNotificationTemplateResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetPartnerNotificationTemplate(r, s); },
        "GetPartnerNotificationTemplate", SoapCallKind::Reading, &request, response);
    return NotificationTemplateFromSoap(response.notificationTemplate);
}

std::unique_ptr<IForwardIterator<NotificationTemplate>> SoapManagementServiceSession::EnumerateTemplates(
    int32_t partnerId, bool partnerOnly) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateTemplatesRequest request;
    // partnerOnly is sent to the service as given; this client applies no filtering of its own.
    request.partnerId = partnerId;
    request.partnerOnly = partnerOnly;
    // Context and request go to SoapSessionList rather than to MakeSoapCall, and the accessor
    // returns the reply's template vector by reference for the per-item converter.
    return SoapSessionList<NotificationTemplate, mansvc__EnumerateTemplatesResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateTemplates(r, s); },
        "EnumerateTemplates",
        [](const mansvc__EnumerateTemplatesResponse& r) -> const auto& {
            return r.notificationTemplates.notificationTemplates;
        },
        &NotificationTemplateFromSoap);
}

int32_t SoapManagementServiceSession::AddNotificationRule(const NotificationRule& rule) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_0_1__AddNotificationRuleRequest request;
    // The rule converter is handed the context created above, so the context must exist before
    // conversion.
    request.rule = NotificationRuleToSoap(rule, context.get());
    mansvc__AddNotificationRuleResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.AddNotificationRule(r, s); },
        "AddNotificationRule", SoapCallKind::Changing, &request, response);
    return response.id;
}

void SoapManagementServiceSession::RemoveNotificationRule(int32_t id) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__RemoveNotificationRuleRequest request;
    request.id = id;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.RemoveNotificationRule(r, s); },
        "RemoveNotificationRule", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::ModifyNotificationRule(const NotificationRule& rule) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_0_1__ModifyNotificationRuleRequest request;
    // As in AddNotificationRule, the context must be created before the converter that receives
    // it.
    request.rule = NotificationRuleToSoap(rule, context.get());
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.ModifyNotificationRule(r, s); },
        "ModifyNotificationRule", SoapCallKind::Changing, &request, response);
}

NotificationRule SoapManagementServiceSession::GetNotificationRule(int32_t id) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetNotificationRuleRequest request;
    request.id = id;
    mansvc_15_0_1__GetNotificationRuleResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetNotificationRule(r, s); },
        "GetNotificationRule", SoapCallKind::Reading, &request, response);
    return NotificationRuleFromSoap(response.rule);
}

void SoapManagementServiceSession::EnableNotificationRule(int32_t ruleId, int32_t partnerId, bool enable) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnableNotificationRuleRequest request;
    // The rule id travels in the request's id field, next to the partner it is enabled or disabled
    // for.
    request.id = ruleId;
    request.partnerId = partnerId;
    request.enable = enable;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnableNotificationRule(r, s); },
        "EnableNotificationRule", SoapCallKind::Changing, &request, response);
}

std::set<int32_t> SoapManagementServiceSession::GetPartnersRuleAppliedTo(int32_t ruleId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetPartnersRuleAppliedToRequest request;
    request.ruleId = ruleId;
    mansvc__GetPartnersRuleAppliedToResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetPartnersRuleAppliedTo(r, s); },
        "GetPartnersRuleAppliedTo", SoapCallKind::Reading, &request, response);
    // Building a std::set sorts the ids and drops repeats: partners 5, 3, 5 in the reply yield {3,
    // 5}.
    return std::set<int32_t>(response.partnerSet.partners.begin(), response.partnerSet.partners.end());
}

std::set<int32_t> SoapManagementServiceSession::GetPartnersRuleInactiveFor(int32_t /*ruleId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnersRuleInactiveFor");
}

namespace {

// Shared item accessor for both rule enumerations, which decode into the same versioned response
// type.
const std::vector<mansvc_15_0_1__NotificationRule>& NotificationRuleItems(
    const mansvc_15_0_1__EnumerateNotificationRulesResponse& response) {
    return response.rules.notificationRules;
}

}  // namespace

std::unique_ptr<IForwardIterator<NotificationRule>> SoapManagementServiceSession::EnumerateNotificationRules(
    int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateNotificationRulesRequest request;
    request.partnerId = partnerId;
    // Rules for one partner; the shared accessor and NotificationRuleFromSoap turn each wire entry
    // into a model rule.
    return SoapSessionList<NotificationRule, mansvc_15_0_1__EnumerateNotificationRulesResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateNotificationRules(r, s); },
        "EnumerateNotificationRules", &NotificationRuleItems, &NotificationRuleFromSoap);
}

std::unique_ptr<IForwardIterator<NotificationRule>> SoapManagementServiceSession::EnumerateAllNotificationRules() {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAllNotificationRules");
}

std::unique_ptr<IForwardIterator<NotificationRule>>
SoapManagementServiceSession::EnumerateAllActiveNotificationRules() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EmptyRequest request;
    // Takes an empty request and calls EnumerateActiveNotificationRules, whose reply has the same
    // type as the per-partner enumeration, so the same accessor and converter serve it.
    return SoapSessionList<NotificationRule, mansvc_15_0_1__EnumerateNotificationRulesResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateActiveNotificationRules(r, s); },
        "EnumerateActiveNotificationRules", &NotificationRuleItems, &NotificationRuleFromSoap);
}

std::unique_ptr<IForwardIterator<NotificationInactiveRule>>
SoapManagementServiceSession::EnumerateAllInactiveNotificationRules() {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAllInactiveNotificationRules");
}

int32_t SoapManagementServiceSession::AddNotificationTransport(const NotificationTransport& transport) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__AddNotificationTransportRequest request;
    // Converted without the context, like templates.
    request.transport = NotificationTransportToSoap(transport);
    mansvc__AddNotificationTransportResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.AddNotificationTransport(r, s); },
        "AddNotificationTransport", SoapCallKind::Changing, &request, response);
    return response.id;
}

void SoapManagementServiceSession::RemoveNotificationTransport(int32_t id) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__RemoveNotificationTransportRequest request;
    request.id = id;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.RemoveNotificationTransport(r, s); },
        "RemoveNotificationTransport", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::ModifyNotificationTransport(const NotificationTransport& transport) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__ModifyNotificationTransportRequest request;
    // As with templates, the converted record itself carries what identifies the transport to
    // modify.
    request.transport = NotificationTransportToSoap(transport);
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.ModifyNotificationTransport(r, s); },
        "ModifyNotificationTransport", SoapCallKind::Changing, &request, response);
}

NotificationTransport SoapManagementServiceSession::GetNotificationTransport(int32_t id) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__GetNotificationTransportRequest request;
    request.id = id;
    mansvc__GetNotificationTransportResponse response;
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.GetNotificationTransport(r, s); },
        "GetNotificationTransport", SoapCallKind::Reading, &request, response);
    return NotificationTransportFromSoap(response.transport);
}

std::unique_ptr<IForwardIterator<NotificationTransport>> SoapManagementServiceSession::EnumerateNotificationTransports(
    int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateNotificationTransportsRequest request;
    request.partnerId = partnerId;
    // Transports for one partner; the accessor exposes transports.notificationTransports by
    // reference.
    return SoapSessionList<NotificationTransport, mansvc__EnumerateNotificationTransportsResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateNotificationTransports(r, s); },
        "EnumerateNotificationTransports",
        [](const mansvc__EnumerateNotificationTransportsResponse& r) -> const auto& {
            return r.transports.notificationTransports;
        },
        &NotificationTransportFromSoap);
}

std::unique_ptr<IForwardIterator<NotificationTransport>>
SoapManagementServiceSession::EnumerateAllNotificationTransports() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EmptyRequest request;
    // This response type differs from the per-partner list's, but both keep their items under
    // transports.notificationTransports and share the converter.
    return SoapSessionList<NotificationTransport, mansvc__EnumerateAllNotificationTransportsResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateAllNotificationTransports(r, s); },
        "EnumerateAllNotificationTransports",
        [](const mansvc__EnumerateAllNotificationTransportsResponse& r) -> const auto& {
            return r.transports.notificationTransports;
        },
        &NotificationTransportFromSoap);
}

NotificationTransport SoapManagementServiceSession::LookupTransport(int32_t partnerId, int32_t transportType) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__LookupTransportRequest request;
    request.partnerId = partnerId;
    // The integer is mapped onto the wire enum by SoapWireEnumToSoap, which is given Smtp and
    // AmazonSes as the ends of the accepted span and a label naming the value.
    request.type = SoapWireEnumToSoap<mansvc__NotificationTransportType>(
        transportType, NotificationTransportType::Smtp, NotificationTransportType::AmazonSes,
        "notification transport type");
    mansvc__LookupTransportResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.LookupTransport(r, s); },
        "LookupTransport", SoapCallKind::Reading, &request, response);
    // The reply's transport record is converted as in GetNotificationTransport.
    return NotificationTransportFromSoap(response.transport);
}

void SoapManagementServiceSession::RegisterEmail(const std::string& email) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_7_0__RegisterEmailRequest request;
    // The address is sent unchanged and the call is marked Changing; the empty reply carries
    // nothing to return.
    request.email = email;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.RegisterEmail(r, s); },
        "RegisterEmail", SoapCallKind::Changing, &request, response);
}

void SoapManagementServiceSession::UnregisterEmail(const std::string& email) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_7_0__UnregisterEmailRequest request;
    // Mirrors RegisterEmail, using its own versioned request type.
    request.email = email;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.UnregisterEmail(r, s); },
        "UnregisterEmail", SoapCallKind::Changing, &request, response);
}
