#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/ViewDeliveryInfo.h"

// Scheduled e-mail deliveries of users' views. A missing delivery is
// reported by DatabaseEntityNotFoundException.
class IViewDeliveryPersistency {
public:
    using ViewDeliveryIterator = std::unique_ptr<IForwardIterator<ViewDeliveryInfo>>;

    // The record's own Id is ignored; returns the new Id.
    virtual int32_t AddViewDelivery(const ViewDeliveryInfo& delivery) = 0;
    // Writes the specified members into the delivery with the record's Id.
    virtual void ModifyViewDelivery(const ViewDeliveryInfo& delivery) = 0;
    virtual void RemoveViewDelivery(int32_t id) = 0;
    virtual ViewDeliveryInfo GetViewDelivery(int32_t id) = 0;
    virtual ViewDeliveryIterator EnumerateUserViewDeliveries(int32_t userId) = 0;
    virtual ViewDeliveryIterator EnumerateViewDeliveriesByView(int32_t viewId) = 0;
    // Active deliveries, ascending next sending time.
    virtual ViewDeliveryIterator EnumerateActiveViewDeliveries() = 0;
    virtual ~IViewDeliveryPersistency() = default;

    // Other names callers use for the operations above.
    ViewDeliveryInfo GetViewDeliveryInfoById(int32_t id) { return GetViewDelivery(id); }
    ViewDeliveryIterator EnumerateViewDeliveriesByUserId(int32_t userId) { return EnumerateUserViewDeliveries(userId); }
    ViewDeliveryIterator EnumerateViewDeliveriesByViewId(int32_t viewId) { return EnumerateViewDeliveriesByView(viewId); }
};
