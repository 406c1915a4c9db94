#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/NotificationRule.h"

// The partners' configured ways of sending notifications. A transport's
// Parameters may hold credentials: stored and returned unchanged, never
// shown in a message.
class INotificationTransportPersistency {
public:
    virtual ~INotificationTransportPersistency() = default;
    // Stores the transport (its Id is ignored) and returns the new Id.
    virtual int32_t AddNotificationTransport(const NotificationTransport& transport) = 0;
    virtual void RemoveNotificationTransport(int32_t id) = 0;
    // The transport's Id names the record.
    virtual void ModifyNotificationTransport(const NotificationTransport& transport) = 0;
    virtual NotificationTransport GetNotificationTransport(int32_t id) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationTransport>> EnumerateNotificationTransports(
        int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationTransport>> EnumerateAllNotificationTransports() = 0;
};
