/*
 * Converts notification rules, templates and transports between the model types and the SOAP wire
 * structs, with one free function per direction. Enumerations pass through SoapWireEnumChecked or
 * SoapWireEnumToSoap, given the first and last accepted value and a label for the error. Optional
 * texts go through OptionalNonEmptyString on the way in and through Get() on the way out. Only the
 * rule conversion to the wire needs the soap context, which holds its revision and flag array.
 */
#include "service/soap/SoapNotificationConverters.h"

#include "core/util/Base64Codec.h"
#include "service/soap/SoapWireValueSupport.h"

NotificationRule NotificationRuleFromSoap(const mansvc_15_0_1__NotificationRule& wire) {
    NotificationRule rule;
    rule.Id = wire.id;
    rule.Name = OptionalNonEmptyString(wire.name);
    // The accepted range runs from Undefined to PartnerWithAccounts. NotificationRuleToSoap uses
    // the same bounds, so both directions must change together.
    rule.Entity = SoapWireEnumChecked<NotificationRuleEntity::Enum>(
        wire.entity, NotificationRuleEntity::Undefined, NotificationRuleEntity::PartnerWithAccounts,
        "notification rule entity");
    rule.PartnerId = wire.partnerId;
    rule.Expression = OptionalNonEmptyString(wire.expression);
    rule.Predicate = SoapWireEnumChecked<NotificationRulePredicate::Enum>(
        wire.predicate, NotificationRulePredicate::Undefined, NotificationRulePredicate::FalseToTrue,
        "notification rule predicate");
    rule.Schedule = OptionalNonEmptyString(wire.schedule);
    rule.TransportType = SoapWireEnumChecked<NotificationTransportType::Enum>(
        wire.transportType, NotificationTransportType::Undefined, NotificationTransportType::AmazonSes,
        "notification transport type");
    rule.TemplateId = wire.templateId;
    rule.Recipients = OptionalNonEmptyString(wire.recipients);
    rule.Enabled = wire.enabled;
    // The revision is reset first, so it stays unset unless SoapWireReadValue fills it from the
    // wire.
    rule.Revision.Reset();
    SoapWireReadValue(wire.revision, rule.Revision);
    // Flags stay unset when the wire has no flag array. A present array with no entries gives a
    // present but empty set, so the two cases remain distinct.
    rule.Flags.Reset();
    if (wire.flags != nullptr) {
        RuleFlagSet flags;
        for (const mansvc_14_1_0__RuleFlags& flag : wire.flags->string) {
            // Each entry is checked against the range SelectedForRegistration to EventBased. The
            // first entry outside that range throws, and no rule is returned.
            flags.Set(SoapWireEnumChecked<RuleFlags::Enum>(flag, RuleFlags::SelectedForRegistration,
                                                          RuleFlags::EventBased, "notification rule flag"));
        }
        rule.Flags = flags;
    }
    // The statistics type is compared as a number, so an unknown wire value falls back to Backup
    // instead of throwing.
    rule.StatType = SoapWireEnumNumber(wire.statType) == StatisticsType::Restore ? StatisticsType::Restore
                                                                                   : StatisticsType::Backup;
    return rule;
}

mansvc_15_0_1__NotificationRule NotificationRuleToSoap(const NotificationRule& rule, struct soap* context) {
    mansvc_15_0_1__NotificationRule wire;
    wire.id = rule.Id;
    wire.name = rule.Name.Get();
    wire.entity = SoapWireEnumToSoap<mansvc_15_0_1__NotificationRuleEntity>(
        rule.Entity, NotificationRuleEntity::Undefined, NotificationRuleEntity::PartnerWithAccounts,
        "notification rule entity");
    wire.partnerId = rule.PartnerId;
    wire.expression = rule.Expression.Get();
    wire.predicate = SoapWireEnumToSoap<mansvc__NotificationRulePredicate>(
        rule.Predicate, NotificationRulePredicate::Undefined, NotificationRulePredicate::FalseToTrue,
        "notification rule predicate");
    wire.schedule = rule.Schedule.Get();
    wire.transportType = SoapWireEnumToSoap<mansvc__NotificationTransportType>(
        rule.TransportType, NotificationTransportType::Undefined, NotificationTransportType::AmazonSes,
        "notification transport type");
    wire.templateId = rule.TemplateId;
    wire.recipients = rule.Recipients.Get();
    wire.enabled = rule.Enabled;
    // The optional revision is placed in the context, so the returned struct can be used only
    // while that context lives.
    wire.revision = SoapWireOptional<int>(context, rule.Revision);
    if (rule.Flags.IsPresent()) {
        // The array is allocated in the context only when flags are present. Otherwise wire.flags
        // keeps whatever the default-constructed struct holds.
        wire.flags = soap_new_mansvc_14_1_0__ArrayOfRuleFlags(context);
        if (wire.flags == nullptr) throw std::bad_alloc();
        // Only these two flags are examined, and each is cast to the wire enum by number. A flag
        // added to RuleFlags is therefore not sent until it is listed here, and the two numberings
        // must agree.
        for (const RuleFlags::Enum flag : {RuleFlags::SelectedForRegistration, RuleFlags::EventBased}) {
            if (rule.Flags.Value().Test(flag)) wire.flags->string.insert(static_cast<mansvc_14_1_0__RuleFlags>(flag));
        }
    }
    wire.statType = rule.StatType == StatisticsType::Restore ? mansvc_15_0_0__Restore : mansvc_15_0_0__Backup;
    return wire;
}

NotificationTemplate NotificationTemplateFromSoap(const mansvc__NotificationTemplate& wire) {
    NotificationTemplate notificationTemplate;
    notificationTemplate.Id = wire.id;
    notificationTemplate.TemplateId = wire.templateId;
    notificationTemplate.Name = OptionalNonEmptyString(wire.name);
    notificationTemplate.PartnerId = wire.partnerId;
    // Base64 decoding happens before OptionalNonEmptyString, so emptiness is judged on the decoded
    // text.
    notificationTemplate.Body = OptionalNonEmptyString(DecodeBase64IfValid(wire.body));
    return notificationTemplate;
}

mansvc__NotificationTemplate NotificationTemplateToSoap(const NotificationTemplate& notificationTemplate) {
    mansvc__NotificationTemplate wire;
    wire.id = notificationTemplate.Id;
    wire.templateId = notificationTemplate.TemplateId;
    wire.name = notificationTemplate.Name.Get();
    wire.partnerId = notificationTemplate.PartnerId;
    // The body is encoded here so that the decode step in NotificationTemplateFromSoap restores
    // the same text.
    wire.body = GetBase64Codec().Encode(notificationTemplate.Body.Get());
    return wire;
}

NotificationTransport NotificationTransportFromSoap(const mansvc__NotificationTransport& wire) {
    NotificationTransport transport;
    transport.Id = wire.id;
    transport.PartnerId = wire.partnerId;
    transport.Type = SoapWireEnumChecked<NotificationTransportType::Enum>(
        wire.type, NotificationTransportType::Undefined, NotificationTransportType::AmazonSes,
        "notification transport type");
    // The parameters are copied as a whole, without inspection.
    transport.Parameters = wire.parameters;
    return transport;
}

mansvc__NotificationTransport NotificationTransportToSoap(const NotificationTransport& transport) {
    mansvc__NotificationTransport wire;
    wire.id = transport.Id;
    wire.partnerId = transport.PartnerId;
    wire.type = SoapWireEnumToSoap<mansvc__NotificationTransportType>(
        transport.Type, NotificationTransportType::Undefined, NotificationTransportType::AmazonSes,
        "notification transport type");
    wire.parameters = transport.Parameters;
    return wire;
}
