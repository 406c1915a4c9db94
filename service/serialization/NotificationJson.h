#pragma once

#include <json/value.h>

#include "model/NotificationRule.h"
#include "model/json/EnumNameMap.h"

// 0 "Undefined", 1 "Account" ... 5 "PartnerWithAccounts", 6 "Count".
const EnumNameMap& NotificationRuleEntityNames();
// 0 "Undefined", 1 "New", 2 "Deleted_Deprecated" ... 7 "FalseToTrue", 8 "Count".
const EnumNameMap& NotificationRulePredicateNames();
// 0 "Undefined", 1 "Smtp", 2 "AmazonSes", 3 "Count".
const EnumNameMap& NotificationTransportTypeNames();
// 0 "Undefined", 1 "SelectedForRegistration", 2 "EventBased", 3 "Count".
const EnumNameMap& RuleFlagsNames();

// Fourteen keys; "Revision" and "Flags" are optional (reset when absent),
// the others always written and left as they were when absent. Position 0
// of the flags has no meaning and is neither written nor read.
namespace NotificationRuleJson {
void Read(const Json::Value& json, NotificationRule& rule);
void Write(const NotificationRule& rule, Json::Value& json);
}  // namespace NotificationRuleJson

namespace NotificationTemplateJson {
void Read(const Json::Value& json, NotificationTemplate& notificationTemplate);
void Write(const NotificationTemplate& notificationTemplate, Json::Value& json);
}  // namespace NotificationTemplateJson

namespace NotificationTransportJson {
void Read(const Json::Value& json, NotificationTransport& transport);
void Write(const NotificationTransport& transport, Json::Value& json);
}  // namespace NotificationTransportJson

namespace NotificationInactiveRuleJson {
void Read(const Json::Value& json, NotificationInactiveRule& rule);
}  // namespace NotificationInactiveRuleJson

// The transport type as a parameter: its name.
namespace JsonSerialization {
void WriteNotificationTransportType(NotificationTransportType::Enum type, Json::Value& json);
}  // namespace JsonSerialization

// The same forms under the names of the JSON session's member helpers.
namespace JsonSerialization {
inline void ReadNotificationRule(const Json::Value& json, NotificationRule& rule) {
    NotificationRuleJson::Read(json, rule);
}
inline void WriteNotificationRule(const NotificationRule& rule, Json::Value& json) {
    NotificationRuleJson::Write(rule, json);
}
inline void ReadNotificationTemplate(const Json::Value& json, NotificationTemplate& notificationTemplate) {
    NotificationTemplateJson::Read(json, notificationTemplate);
}
inline void WriteNotificationTemplate(const NotificationTemplate& notificationTemplate, Json::Value& json) {
    NotificationTemplateJson::Write(notificationTemplate, json);
}
inline void ReadNotificationTransport(const Json::Value& json, NotificationTransport& transport) {
    NotificationTransportJson::Read(json, transport);
}
inline void WriteNotificationTransport(const NotificationTransport& transport, Json::Value& json) {
    NotificationTransportJson::Write(transport, json);
}
inline void ReadNotificationInactiveRule(const Json::Value& json, NotificationInactiveRule& rule) {
    NotificationInactiveRuleJson::Read(json, rule);
}
}  // namespace JsonSerialization
