#pragma once

#include <cstdint>

#include "db/Connection.h"
#include "persistency/interfaces/IViewDeliveryPersistency.h"

// The scheduled view deliveries (table "ViewDelivery") and their recipients
// (table "ViewDeliveryRecipient", one row a user). Operations that write
// both tables run in one transaction, the caller's when it holds one. The
// connection is borrowed.
class ViewDeliveryPersistencySql : public IViewDeliveryPersistency {
public:
    explicit ViewDeliveryPersistencySql(db::Connection& connection);

    int32_t AddViewDelivery(const ViewDeliveryInfo& delivery) override;
    // Writes the specified members; specified recipients replace the stored
    // ones, only the changed rows being written.
    void ModifyViewDelivery(const ViewDeliveryInfo& delivery) override;
    void RemoveViewDelivery(int32_t id) override;
    ViewDeliveryInfo GetViewDelivery(int32_t id) override;
    // The deliveries the user owns (not those the user receives).
    ViewDeliveryIterator EnumerateUserViewDeliveries(int32_t userId) override;
    ViewDeliveryIterator EnumerateViewDeliveriesByView(int32_t viewId) override;
    // Every active delivery by next sending time, due or not.
    ViewDeliveryIterator EnumerateActiveViewDeliveries() override;

    // Stores the delivery with its own Id and its recipients.
    void InsertWithId(const ViewDeliveryInfo& delivery);

private:
    db::Connection* m_connection;
};
