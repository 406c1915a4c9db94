#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/NotificationRecords.h"

// The notification engine's last value of each rule's expression, per entity.
class INotificationExpressionValuePersistency {
public:
    virtual ~INotificationExpressionValuePersistency() = default;

    // The rule's values; none is an empty sequence.
    virtual std::unique_ptr<IForwardIterator<NotificationExpressionValue>> EnumerateExpressionValues(
        int32_t ruleId) = 0;
    // Stores the value, creating the pair's record when it has none.
    virtual void SetExpressionValue(int32_t ruleId, int32_t entityId, bool value) = 0;
    // Deletes the pair's record; a pair without one is an error.
    virtual void RemoveExpressionValue(int32_t ruleId, int32_t entityId) = 0;

    void DeleteExpressionValue(int32_t ruleId, int32_t entityId) { RemoveExpressionValue(ruleId, entityId); }
};
