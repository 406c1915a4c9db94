#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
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

void SoapManagementServiceSession::ModifyNotificationTemplate(const NotificationTemplate& /*notificationTemplate*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyNotificationTemplate");
}

void SoapManagementServiceSession::RemoveNotificationTemplate(int32_t /*id*/) {
    throw NotImplementedException("SoapManagementServiceSession::RemoveNotificationTemplate");
}

NotificationTemplate SoapManagementServiceSession::GetNotificationTemplate(int32_t /*id*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetNotificationTemplate");
}

NotificationTemplate SoapManagementServiceSession::GetPartnerNotificationTemplate(int32_t /*templateId*/,
                                                                                  int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnerNotificationTemplate");
}

std::unique_ptr<IForwardIterator<NotificationTemplate>> SoapManagementServiceSession::EnumerateTemplates(
    int32_t partnerId, bool partnerOnly) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateTemplatesRequest request;
    request.partnerId = partnerId;
    request.partnerOnly = partnerOnly;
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
    request.rule = NotificationRuleToSoap(rule, context.get());
    mansvc__AddNotificationRuleResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.AddNotificationRule(r, s); },
        "AddNotificationRule", SoapCallKind::Changing, &request, response);
    return response.id;
}

void SoapManagementServiceSession::RemoveNotificationRule(int32_t /*id*/) {
    throw NotImplementedException("SoapManagementServiceSession::RemoveNotificationRule");
}

void SoapManagementServiceSession::ModifyNotificationRule(const NotificationRule& /*rule*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyNotificationRule");
}

NotificationRule SoapManagementServiceSession::GetNotificationRule(int32_t /*id*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetNotificationRule");
}

void SoapManagementServiceSession::EnableNotificationRule(int32_t ruleId, int32_t partnerId, bool enable) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnableNotificationRuleRequest request;
    request.id = ruleId;
    request.partnerId = partnerId;
    request.enable = enable;
    mansvc__EmptyResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnableNotificationRule(r, s); },
        "EnableNotificationRule", SoapCallKind::Changing, &request, response);
}

std::set<int32_t> SoapManagementServiceSession::GetPartnersRuleAppliedTo(int32_t /*ruleId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnersRuleAppliedTo");
}

std::set<int32_t> SoapManagementServiceSession::GetPartnersRuleInactiveFor(int32_t /*ruleId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnersRuleInactiveFor");
}

namespace {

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
    request.transport = NotificationTransportToSoap(transport);
    mansvc__AddNotificationTransportResponse response;
    MakeSoapCall(
        *context, [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.AddNotificationTransport(r, s); },
        "AddNotificationTransport", SoapCallKind::Changing, &request, response);
    return response.id;
}

void SoapManagementServiceSession::RemoveNotificationTransport(int32_t /*id*/) {
    throw NotImplementedException("SoapManagementServiceSession::RemoveNotificationTransport");
}

void SoapManagementServiceSession::ModifyNotificationTransport(const NotificationTransport& /*transport*/) {
    throw NotImplementedException("SoapManagementServiceSession::ModifyNotificationTransport");
}

NotificationTransport SoapManagementServiceSession::GetNotificationTransport(int32_t /*id*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetNotificationTransport");
}

std::unique_ptr<IForwardIterator<NotificationTransport>> SoapManagementServiceSession::EnumerateNotificationTransports(
    int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateNotificationTransportsRequest request;
    request.partnerId = partnerId;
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
    return SoapSessionList<NotificationTransport, mansvc__EnumerateAllNotificationTransportsResponse>(
        *this, std::move(context), request,
        [](ManagementServiceProxy& proxy, auto* r, auto& s) { return proxy.EnumerateAllNotificationTransports(r, s); },
        "EnumerateAllNotificationTransports",
        [](const mansvc__EnumerateAllNotificationTransportsResponse& r) -> const auto& {
            return r.transports.notificationTransports;
        },
        &NotificationTransportFromSoap);
}

NotificationTransport SoapManagementServiceSession::LookupTransport(int32_t /*partnerId*/, int32_t /*transportType*/) {
    throw NotImplementedException("SoapManagementServiceSession::LookupTransport");
}

void SoapManagementServiceSession::RegisterEmail(const std::string& /*email*/) {
    throw NotImplementedException("SoapManagementServiceSession::RegisterEmail");
}

void SoapManagementServiceSession::UnregisterEmail(const std::string& /*email*/) {
    throw NotImplementedException("SoapManagementServiceSession::UnregisterEmail");
}
