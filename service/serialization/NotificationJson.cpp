/*
 * Reads and writes the notification records exchanged with the service. Rules, templates and
 * transports go both ways, inactive rules are only read, and a transport type can be written as a
 * bare value. Each record's Write lists the same keys in the same order as its Read, so a new
 * field needs adding in both. Enum fields travel as names from the four tables here and, for
 * rules, from the statistics-type table. Rule flags go through the flags helpers with
 * RuleFlagsNames.
 */
#include "service/serialization/NotificationJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/OptionalFormMembers.h"
#include "service/serialization/StatisticsJson.h"

using namespace JsonSerialization;

// NotificationRule.Entity is read from and written as one of these names.
const EnumNameMap& NotificationRuleEntityNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Account"},
                                       {2, "Partner"},
                                       {3, "Storage"},
                                       {4, "User"},
                                       {5, "PartnerWithAccounts"},
                                       {6, "Count"}});
    return names;
}

// The service names predicate 2 "Deleted_Deprecated"; plain "Deleted" is no name here.
const EnumNameMap& NotificationRulePredicateNames() {
    // Value 2 is written back as "Deleted_Deprecated", so a rule read with that predicate goes out
    // unchanged.
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "New"},
                                       {2, "Deleted_Deprecated"},
                                       {3, "True"},
                                       {4, "False"},
                                       {5, "Changed"},
                                       {6, "TrueToFalse"},
                                       {7, "FalseToTrue"},
                                       {8, "Count"}});
    return names;
}

// Rules, transports and WriteNotificationTransportType all share this table, so a rule's
// TransportType and a transport's Type use one set of names.
const EnumNameMap& NotificationTransportTypeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Smtp"}, {2, "AmazonSes"}, {3, "Count"}});
    return names;
}

// Unlike the location and feature flag tables, this one uses 0, not -1, for "Undefined".
const EnumNameMap& RuleFlagsNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "SelectedForRegistration"}, {2, "EventBased"}, {3, "Count"}});
    return names;
}

namespace NotificationRuleJson {

// Only Revision and Flags use the optional readers; every other member goes through the plain
// helpers. StatType takes its names from the statistics table rather than from a table in this
// file.
void Read(const Json::Value& json, NotificationRule& rule) {
    ReadMember(json, "Id", rule.Id);
    ReadMember(json, "Name", rule.Name);
    ReadEnumMember(json, "Entity", NotificationRuleEntityNames(), rule.Entity);
    ReadMember(json, "PartnerId", rule.PartnerId);
    ReadMember(json, "Expression", rule.Expression);
    ReadEnumMember(json, "Predicate", NotificationRulePredicateNames(), rule.Predicate);
    ReadMember(json, "Schedule", rule.Schedule);
    ReadEnumMember(json, "TransportType", NotificationTransportTypeNames(), rule.TransportType);
    ReadMember(json, "TemplateId", rule.TemplateId);
    ReadMember(json, "Recipients", rule.Recipients);
    ReadOptionalMember(json, "Revision", rule.Revision);
    ReadMember(json, "Enabled", rule.Enabled);
    ReadOptionalFlagsMember(json, "Flags", RuleFlagsNames(), rule.Flags);
    ReadEnumMember(json, "StatType", StatisticsTypeNames(), rule.StatType);
}

// Follows Read key for key and in the same order. Flags are unwrapped and written only when
// present, so an unset value leaves out the key, and Revision uses the optional writer.
void Write(const NotificationRule& rule, Json::Value& json) {
    WriteMember(rule.Id, "Id", json);
    WriteMember(rule.Name, "Name", json);
    WriteEnumMember(rule.Entity, "Entity", NotificationRuleEntityNames(), json);
    WriteMember(rule.PartnerId, "PartnerId", json);
    WriteMember(rule.Expression, "Expression", json);
    WriteEnumMember(rule.Predicate, "Predicate", NotificationRulePredicateNames(), json);
    WriteMember(rule.Schedule, "Schedule", json);
    WriteEnumMember(rule.TransportType, "TransportType", NotificationTransportTypeNames(), json);
    WriteMember(rule.TemplateId, "TemplateId", json);
    WriteMember(rule.Recipients, "Recipients", json);
    WriteOptionalMember(rule.Revision, "Revision", json);
    WriteMember(rule.Enabled, "Enabled", json);
    if (rule.Flags.IsPresent()) WriteFlagsMember(rule.Flags.Value(), "Flags", RuleFlagsNames(), json);
    WriteEnumMember(rule.StatType, "StatType", StatisticsTypeNames(), json);
}

}  // namespace NotificationRuleJson

namespace NotificationTemplateJson {

// Id and TemplateId are separate fields. Both are read here, and Write sends both back.
void Read(const Json::Value& json, NotificationTemplate& notificationTemplate) {
    ReadMember(json, "Id", notificationTemplate.Id);
    ReadMember(json, "TemplateId", notificationTemplate.TemplateId);
    ReadMember(json, "Name", notificationTemplate.Name);
    ReadMember(json, "PartnerId", notificationTemplate.PartnerId);
    ReadMember(json, "Body", notificationTemplate.Body);
}

void Write(const NotificationTemplate& notificationTemplate, Json::Value& json) {
    WriteMember(notificationTemplate.Id, "Id", json);
    WriteMember(notificationTemplate.TemplateId, "TemplateId", json);
    WriteMember(notificationTemplate.Name, "Name", json);
    WriteMember(notificationTemplate.PartnerId, "PartnerId", json);
    WriteMember(notificationTemplate.Body, "Body", json);
}

}  // namespace NotificationTemplateJson

namespace NotificationTransportJson {

// Type uses the same transport names as a rule's TransportType, and Parameters is read as a single
// member.
void Read(const Json::Value& json, NotificationTransport& transport) {
    ReadMember(json, "Id", transport.Id);
    ReadMember(json, "PartnerId", transport.PartnerId);
    ReadEnumMember(json, "Type", NotificationTransportTypeNames(), transport.Type);
    ReadMember(json, "Parameters", transport.Parameters);
}

void Write(const NotificationTransport& transport, Json::Value& json) {
    WriteMember(transport.Id, "Id", json);
    WriteMember(transport.PartnerId, "PartnerId", json);
    WriteEnumMember(transport.Type, "Type", NotificationTransportTypeNames(), json);
    WriteMember(transport.Parameters, "Parameters", json);
}

}  // namespace NotificationTransportJson

namespace NotificationInactiveRuleJson {

// Read only; nothing in this file writes an inactive rule back.
void Read(const Json::Value& json, NotificationInactiveRule& rule) {
    ReadMember(json, "Id", rule.Id);
    ReadMember(json, "RuleId", rule.RuleId);
    ReadMember(json, "PartnerId", rule.PartnerId);
}

}  // namespace NotificationInactiveRuleJson

namespace JsonSerialization {

// WriteEnum gets json itself rather than a key, so the type name is the whole value.
void WriteNotificationTransportType(NotificationTransportType::Enum type, Json::Value& json) {
    WriteEnum(type, NotificationTransportTypeNames(), json);
}

}  // namespace JsonSerialization
