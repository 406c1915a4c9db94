#pragma once

#include <cstdint>

#include "model/NotificationRecords.h"

// Notifications waiting to be sent. An object remembers the items it has
// handed out and not yet removed, and never hands one out twice; that
// memory is its own, not stored.
class INotificationQueuePersistency {
public:
    virtual ~INotificationQueuePersistency() = default;

    // Stores the item (its Id is ignored) and returns the new Id.
    virtual int32_t AddQueueItem(const NotificationQueueItem& item) = 0;
    // The transport's next item this object has not handed out yet, lowest
    // Priority first, then earliest SentTimestamp; false (item untouched)
    // when there is none.
    virtual bool GetNextQueueItem(int32_t transportId, NotificationQueueItem& item) = 0;
    // Deletes the item; an unknown Id is no error.
    virtual void RemoveQueueItem(int32_t id) = 0;

    int32_t EnqueueNotification(const NotificationQueueEntry& entry) { return AddQueueItem(entry); }
    bool GetNextNotification(int32_t transportId, NotificationQueueEntry& entry) {
        return GetNextQueueItem(transportId, entry);
    }
    void RemoveNotification(int32_t id) { RemoveQueueItem(id); }
};
