#pragma once

#include <cstdint>
#include <string>

#include "model/RecordBasics.h"
#include "model/StatisticsEnumerations.h"

// The kind of entity a notification rule watches.
namespace NotificationRuleEntity {
enum Enum : int32_t {
    Undefined = 0,
    Account = 1,
    Partner = 2,
    Storage = 3,
    User = 4,
    PartnerWithAccounts = 5,
};
}  // namespace NotificationRuleEntity

// The condition on the value of a rule's expression.
namespace NotificationRulePredicate {
enum Enum : int32_t {
    Undefined = 0,
    New = 1,
    Deleted = 2,
    True = 3,
    False = 4,
    Changed = 5,
    TrueToFalse = 6,
    FalseToTrue = 7,
};
}  // namespace NotificationRulePredicate

namespace NotificationTransportType {
enum Enum : int32_t { Undefined = 0, Smtp = 1, AmazonSes = 2 };
}  // namespace NotificationTransportType

// Positions of a rule's flag set; position 0 has no name of its own.
namespace RuleFlags {
enum Enum : int32_t { Undefined = 0, SelectedForRegistration = 1, EventBased = 2, Count = 3 };

extern const std::string SelectedForRegistrationName;
extern const std::string EventBasedName;
}  // namespace RuleFlags

using RuleFlagSet = EnumBitSet<RuleFlags::Enum, RuleFlags::Count>;

// None of the three throws: values outside the enumeration report to the
// assertion hook and yield "Undefined".
std::string NotificationRuleEntityToString(NotificationRuleEntity::Enum entity);
std::string NotificationRulePredicateToString(NotificationRulePredicate::Enum predicate);
// "Smtp" or "Amazon SES"; 0 asserts too.
std::string NotificationTransportTypeToString(NotificationTransportType::Enum type);

struct NotificationRule {
    int32_t Id = 0;
    OptionalNonEmptyString Name;
    NotificationRuleEntity::Enum Entity = NotificationRuleEntity::Undefined;
    int32_t PartnerId = 0;
    // Evaluated on each entity.
    OptionalNonEmptyString Expression;
    NotificationRulePredicate::Enum Predicate = NotificationRulePredicate::Undefined;
    OptionalNonEmptyString Schedule;
    NotificationTransportType::Enum TransportType = NotificationTransportType::Undefined;
    int32_t TemplateId = 0;
    OptionalNonEmptyString Recipients;
    OptionalValue<int32_t> Revision = 0;
    bool Enabled = true;
    // Bit 0 is set by default.
    OptionalValue<RuleFlagSet> Flags = RuleFlagSet::FromRaw(1);
    // The kind of statistics the expression reads.
    StatisticsType::Enum StatType = StatisticsType::Undefined;

    friend bool operator==(const NotificationRule&, const NotificationRule&) = default;
};

struct NotificationTemplate {
    int32_t Id = 0;
    int32_t TemplateId = 0;
    OptionalNonEmptyString Name;
    int32_t PartnerId = 0;
    // The message body.
    OptionalNonEmptyString Body;

    friend bool operator==(const NotificationTemplate&, const NotificationTemplate&) = default;
};

struct NotificationTransport {
    int32_t Id = 0;
    int32_t PartnerId = 0;
    NotificationTransportType::Enum Type = NotificationTransportType::Undefined;
    // The transport's parameters as the management service defines them.
    std::string Parameters;

    friend bool operator==(const NotificationTransport&, const NotificationTransport&) = default;
};

// The rule RuleId is not applied to the partner PartnerId.
struct NotificationInactiveRule {
    int32_t Id = 0;
    int32_t RuleId = 0;
    int32_t PartnerId = 0;

    friend bool operator==(const NotificationInactiveRule&,
                           const NotificationInactiveRule&) = default;
};
