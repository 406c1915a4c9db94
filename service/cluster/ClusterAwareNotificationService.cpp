/*
 * Sends the notification operations of ClusterAwareSoapManagementServiceSession through
 * CallOnNodes. They cover templates, rules, transports and email registration. Every method passes
 * its own qualified name, a SoapCallKind and a lambda that views the node session as
 * INotificationService and repeats the call with the same arguments. The node's value is returned
 * unchanged, whether it is a record, an id, a std::set or an owning iterator. Each Add and Remove
 * method passes SoapCallKind::Changing, and no method here checks its arguments before forwarding
 * them.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// INotificationService: every operation forwarded to the current node.

int32_t ClusterAwareSoapManagementServiceSession::AddNotificationTemplate(
    const NotificationTemplate& notificationTemplate) {
    // The int32_t the node returns for the new template is handed straight back to the caller.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::AddNotificationTemplate", SoapCallKind::Changing,
        [&](ISoapManagementServiceSession& node) {
            return static_cast<INotificationService&>(node).AddNotificationTemplate(notificationTemplate);
        });
}

void ClusterAwareSoapManagementServiceSession::ModifyNotificationTemplate(
    const NotificationTemplate& notificationTemplate) {
    // notificationTemplate is captured by reference, so the lambda holds no copy of the template,
    // and the void result simply propagates.
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::ModifyNotificationTemplate", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) {
            return static_cast<INotificationService&>(node).ModifyNotificationTemplate(notificationTemplate);
        });
}

void ClusterAwareSoapManagementServiceSession::RemoveNotificationTemplate(int32_t id) {
    // Nothing here checks whether id exists before it is forwarded.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveNotificationTemplate", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).RemoveNotificationTemplate(id);
                       });
}

NotificationTemplate ClusterAwareSoapManagementServiceSession::GetNotificationTemplate(int32_t id) {
    // The NotificationTemplate is returned by value exactly as the node produced it.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetNotificationTemplate", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).GetNotificationTemplate(id);
                       });
}

NotificationTemplate ClusterAwareSoapManagementServiceSession::GetPartnerNotificationTemplate(int32_t templateId,
                                                                                              int32_t partnerId) {
    // templateId and partnerId keep their order when forwarded; swapping them here would query a
    // different template with no error at this layer.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnerNotificationTemplate",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).GetPartnerNotificationTemplate(templateId,
                                                                                                          partnerId);
                       });
}

std::unique_ptr<IForwardIterator<NotificationTemplate>> ClusterAwareSoapManagementServiceSession::EnumerateTemplates(
    int32_t partnerId, bool partnerOnly) {
    // partnerOnly is only passed through, and this layer does not filter the returned iterator by
    // partner.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateTemplates", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).EnumerateTemplates(partnerId, partnerOnly);
                       });
}

int32_t ClusterAwareSoapManagementServiceSession::AddNotificationRule(const NotificationRule& rule) {
    // Rules follow the same create pattern as templates: the node's int32_t is returned unchanged.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddNotificationRule", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).AddNotificationRule(rule);
                       });
}

void ClusterAwareSoapManagementServiceSession::RemoveNotificationRule(int32_t id) {
    // As with RemoveNotificationTemplate, the id goes to the node with no existence check here.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveNotificationRule", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).RemoveNotificationRule(id);
                       });
}

void ClusterAwareSoapManagementServiceSession::ModifyNotificationRule(const NotificationRule& rule) {
    // rule is captured by reference and reaches the node as the caller's object, and the void
    // result propagates through the return statement.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ModifyNotificationRule", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).ModifyNotificationRule(rule);
                       });
}

NotificationRule ClusterAwareSoapManagementServiceSession::GetNotificationRule(int32_t id) {
    // The NotificationRule comes back by value from the node.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetNotificationRule", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).GetNotificationRule(id);
                       });
}

void ClusterAwareSoapManagementServiceSession::EnableNotificationRule(int32_t ruleId, int32_t partnerId, bool enable) {
    // ruleId, partnerId and enable are captured by reference and passed in the order received, and
    // both true and false for enable go through the same path.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnableNotificationRule", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).EnableNotificationRule(ruleId, partnerId,
                                                                                                  enable);
                       });
}

std::set<int32_t> ClusterAwareSoapManagementServiceSession::GetPartnersRuleAppliedTo(int32_t ruleId) {
    // GetPartnersRuleAppliedTo and GetPartnersRuleInactiveFor both return a std::set<int32_t>
    // built by the node; an empty set is passed back as is, since nothing here inspects it.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnersRuleAppliedTo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).GetPartnersRuleAppliedTo(ruleId);
                       });
}

std::set<int32_t> ClusterAwareSoapManagementServiceSession::GetPartnersRuleInactiveFor(int32_t ruleId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnersRuleInactiveFor", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).GetPartnersRuleInactiveFor(ruleId);
                       });
}

std::unique_ptr<IForwardIterator<NotificationRule>>
ClusterAwareSoapManagementServiceSession::EnumerateNotificationRules(int32_t partnerId) {
    // This enumeration takes one partnerId, unlike EnumerateAllNotificationRules below, which
    // takes no argument.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateNotificationRules", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).EnumerateNotificationRules(partnerId);
                       });
}

std::unique_ptr<IForwardIterator<NotificationRule>>
ClusterAwareSoapManagementServiceSession::EnumerateAllNotificationRules() {
    // With no arguments, the lambda uses no captured variable, and the node's iterator is returned
    // as an owning std::unique_ptr.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAllNotificationRules", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).EnumerateAllNotificationRules();
                       });
}

std::unique_ptr<IForwardIterator<NotificationRule>>
ClusterAwareSoapManagementServiceSession::EnumerateAllActiveNotificationRules() {
    // The node's iterator over active rules is returned untouched, and this layer does no
    // filtering by state.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAllActiveNotificationRules",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).EnumerateAllActiveNotificationRules();
                       });
}

std::unique_ptr<IForwardIterator<NotificationInactiveRule>>
ClusterAwareSoapManagementServiceSession::EnumerateAllInactiveNotificationRules() {
    // The inactive enumeration yields NotificationInactiveRule items rather than NotificationRule,
    // so callers cannot treat the two iterators as one type.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAllInactiveNotificationRules",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).EnumerateAllInactiveNotificationRules();
                       });
}

int32_t ClusterAwareSoapManagementServiceSession::AddNotificationTransport(const NotificationTransport& transport) {
    // Transports repeat the template and rule pattern: the new int32_t from the node is returned
    // unchanged.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::AddNotificationTransport", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).AddNotificationTransport(transport);
                       });
}

void ClusterAwareSoapManagementServiceSession::RemoveNotificationTransport(int32_t id) {
    // id is forwarded without any check here.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RemoveNotificationTransport", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).RemoveNotificationTransport(id);
                       });
}

void ClusterAwareSoapManagementServiceSession::ModifyNotificationTransport(const NotificationTransport& transport) {
    // transport is captured by reference, so the NotificationTransport the node sees is the
    // caller's object.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ModifyNotificationTransport", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).ModifyNotificationTransport(transport);
                       });
}

NotificationTransport ClusterAwareSoapManagementServiceSession::GetNotificationTransport(int32_t id) {
    // The NotificationTransport is returned by value as the node produced it.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetNotificationTransport", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).GetNotificationTransport(id);
                       });
}

std::unique_ptr<IForwardIterator<NotificationTransport>>
ClusterAwareSoapManagementServiceSession::EnumerateNotificationTransports(int32_t partnerId) {
    // This enumeration takes a partnerId, while EnumerateAllNotificationTransports below takes
    // none; both return the node's owning iterator.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateNotificationTransports",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).EnumerateNotificationTransports(partnerId);
                       });
}

std::unique_ptr<IForwardIterator<NotificationTransport>>
ClusterAwareSoapManagementServiceSession::EnumerateAllNotificationTransports() {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAllNotificationTransports",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).EnumerateAllNotificationTransports();
                       });
}

NotificationTransport ClusterAwareSoapManagementServiceSession::LookupTransport(int32_t partnerId,
                                                                                int32_t transportType) {
    // partnerId and transportType are forwarded in that order. transportType is a plain int32_t,
    // so any value reaches the node unchecked, including one that matches no transport.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::LookupTransport", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).LookupTransport(partnerId, transportType);
                       });
}

std::string ClusterAwareSoapManagementServiceSession::GetAmazonEndpointForEmail(const std::string& email) {
    // email is forwarded unchanged with no format check here, and the std::string the node returns
    // becomes the result.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAmazonEndpointForEmail", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).GetAmazonEndpointForEmail(email);
                       });
}

void ClusterAwareSoapManagementServiceSession::RegisterEmail(const std::string& email) {
    // RegisterEmail and UnregisterEmail share this shape: email is captured by reference and the
    // void result propagates.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::RegisterEmail", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).RegisterEmail(email);
                       });
}

void ClusterAwareSoapManagementServiceSession::UnregisterEmail(const std::string& email) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::UnregisterEmail", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<INotificationService&>(node).UnregisterEmail(email);
                       });
}
