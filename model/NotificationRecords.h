#pragma once

#include <cstdint>
#include <string>

#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"

// The order of the notification queue: lower values are sent first.
namespace NotificationPriority {
enum Enum : int32_t { PasswordReset = 100, Dashboard = 200 };
}  // namespace NotificationPriority

// The value a rule's expression had last for one entity.
struct NotificationExpressionValue {
    int32_t RuleId = 0;
    int32_t EntityId = 0;
    bool Value = false;

    friend bool operator==(const NotificationExpressionValue&, const NotificationExpressionValue&) = default;
};

// A notification waiting to be sent through a transport. Times are seconds
// since 1970.
struct NotificationQueueItem {
    int32_t Id = 0;
    OptionalValue<int32_t> RuleId;
    int32_t EntityId = 0;
    int32_t TransportId = 0;
    int64_t Timestamp = 0;
    std::string Body;
    std::string Recipients;
    std::string Sender;
    int64_t SentTimestamp = 0;
    int32_t Priority = NotificationPriority::Dashboard;

    friend bool operator==(const NotificationQueueItem&, const NotificationQueueItem&) = default;
};

// The revision up to which a rule has been processed.
struct NotificationRuleRevision {
    int32_t RuleId = 0;
    int32_t Revision = 0;

    friend bool operator==(const NotificationRuleRevision&, const NotificationRuleRevision&) = default;
};

// The names the SQL side uses for the same records.
using NotificationExpressionValueEntry = NotificationExpressionValue;
using NotificationQueueEntry = NotificationQueueItem;

// The verification state of a sender address at the e-mail service.
namespace AmazonSesVerificationState {
enum Enum : int32_t { NotVerified = 0, Verified = 1 };
}  // namespace AmazonSesVerificationState

// One sender address of the e-mail service transport.
struct NotificationAmazonSesEmailTraits {
    OptionalValue<int32_t> Id;
    OptionalValue<std::string> EmailAddress;
    OptionalValue<std::string> Endpoint;
    OptionalValue<int32_t> State;
    OptionalValue<UnixTime> ModificationTime;

    friend bool operator==(const NotificationAmazonSesEmailTraits&,
                           const NotificationAmazonSesEmailTraits&) = default;
};
