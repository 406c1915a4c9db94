#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

int32_t SoapManagementServiceSession::AddNotificationTemplate(const NotificationTemplate& /*notificationTemplate*/) {
    throw NotImplementedException("SoapManagementServiceSession::AddNotificationTemplate");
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
    int32_t /*partnerId*/, bool /*partnerOnly*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateTemplates");
}

int32_t SoapManagementServiceSession::AddNotificationRule(const NotificationRule& /*rule*/) {
    throw NotImplementedException("SoapManagementServiceSession::AddNotificationRule");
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

void SoapManagementServiceSession::EnableNotificationRule(int32_t /*ruleId*/, int32_t /*partnerId*/, bool /*enable*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnableNotificationRule");
}

std::set<int32_t> SoapManagementServiceSession::GetPartnersRuleAppliedTo(int32_t /*ruleId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnersRuleAppliedTo");
}

std::set<int32_t> SoapManagementServiceSession::GetPartnersRuleInactiveFor(int32_t /*ruleId*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetPartnersRuleInactiveFor");
}

std::unique_ptr<IForwardIterator<NotificationRule>> SoapManagementServiceSession::EnumerateNotificationRules(
    int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateNotificationRules");
}

std::unique_ptr<IForwardIterator<NotificationRule>> SoapManagementServiceSession::EnumerateAllNotificationRules() {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAllNotificationRules");
}

std::unique_ptr<IForwardIterator<NotificationRule>>
SoapManagementServiceSession::EnumerateAllActiveNotificationRules() {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAllActiveNotificationRules");
}

std::unique_ptr<IForwardIterator<NotificationInactiveRule>>
SoapManagementServiceSession::EnumerateAllInactiveNotificationRules() {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAllInactiveNotificationRules");
}

int32_t SoapManagementServiceSession::AddNotificationTransport(const NotificationTransport& /*transport*/) {
    throw NotImplementedException("SoapManagementServiceSession::AddNotificationTransport");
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
    int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateNotificationTransports");
}

std::unique_ptr<IForwardIterator<NotificationTransport>>
SoapManagementServiceSession::EnumerateAllNotificationTransports() {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAllNotificationTransports");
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
