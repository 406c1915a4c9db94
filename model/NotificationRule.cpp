#include "model/NotificationRule.h"

#include "model/EnumText.h"

const std::string RuleFlags::SelectedForRegistrationName = "SelectedForRegistration";
const std::string RuleFlags::EventBasedName = "EventBased";

std::string NotificationRuleEntityToString(NotificationRuleEntity::Enum entity) {
    static const EnumText<NotificationRuleEntity::Enum> table{
        {NotificationRuleEntity::Undefined, "Undefined"},
        {NotificationRuleEntity::Account, "Account"},
        {NotificationRuleEntity::Partner, "Partner"},
        {NotificationRuleEntity::Storage, "Storage"},
        {NotificationRuleEntity::User, "User"},
        {NotificationRuleEntity::PartnerWithAccounts, "PartnerWithAccounts"},
    };
    return table.ToText(entity, "!\"Unknown notification rule entity\"");
}

std::string NotificationRulePredicateToString(NotificationRulePredicate::Enum predicate) {
    static const EnumText<NotificationRulePredicate::Enum> table{
        {NotificationRulePredicate::Undefined, "Undefined"},
        {NotificationRulePredicate::New, "New"},
        {NotificationRulePredicate::Deleted, "Deleted"},
        {NotificationRulePredicate::True, "True"},
        {NotificationRulePredicate::False, "False"},
        {NotificationRulePredicate::Changed, "Changed"},
        {NotificationRulePredicate::TrueToFalse, "TrueToFalse"},
        {NotificationRulePredicate::FalseToTrue, "FalseToTrue"},
    };
    return table.ToText(predicate, "!\"Unknown notification rule predicate\"");
}

std::string NotificationTransportTypeToString(NotificationTransportType::Enum type) {
    static const EnumText<NotificationTransportType::Enum> table{
        {NotificationTransportType::Smtp, "Smtp"},
        {NotificationTransportType::AmazonSes, "Amazon SES"},
    };
    return table.ToText(type, "false");
}
