#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/ViewDeliveryInfo.h"

// Scheduled e-mail deliveries of users' views. Only the JSON protocol of
// the management service carries them, so this interface stands beside the
// session interface rather than inside it.
class IViewDeliveryService {
public:
    virtual ~IViewDeliveryService() = default;
    virtual int32_t AddViewDelivery(const ViewDeliveryInfo& viewDeliveryInfo) = 0;
    virtual void ModifyViewDelivery(const ViewDeliveryInfo& viewDeliveryInfo) = 0;
    virtual void RemoveViewDelivery(int32_t viewDeliveryId) = 0;
    virtual ViewDeliveryInfo GetViewDeliveryInfoById(int32_t viewDeliveryId) = 0;
    virtual std::unique_ptr<IForwardIterator<ViewDeliveryInfo>> EnumerateViewDeliveries(int32_t userId) = 0;
    // Sends the delivery now; the whole record goes, not only its id.
    virtual void ExecuteViewDelivery(const ViewDeliveryInfo& viewDeliveryInfo) = 0;
    virtual bool IsViewDeliveryEnabled(int32_t partnerId) = 0;
};
