#pragma once

#include <memory>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/util/IForwardIterator.h"
#include "persistency/interfaces/IViewDeliveryPersistency.h"

// View deliveries in the table "view_delivery", recipients as a JSON memo.
// Open converts the older structure without the dashboard-summary flag.
class ViewDeliveryPersistencyCodeBase : public IViewDeliveryPersistency {
public:
    explicit ViewDeliveryPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~ViewDeliveryPersistencyCodeBase() override;
    ViewDeliveryPersistencyCodeBase(const ViewDeliveryPersistencyCodeBase&) = delete;
    ViewDeliveryPersistencyCodeBase& operator=(const ViewDeliveryPersistencyCodeBase&) = delete;

    int32_t AddViewDelivery(const ViewDeliveryInfo& delivery) override;
    void ModifyViewDelivery(const ViewDeliveryInfo& delivery) override;
    void RemoveViewDelivery(int32_t id) override;
    ViewDeliveryInfo GetViewDelivery(int32_t id) override;
    ViewDeliveryIterator EnumerateUserViewDeliveries(int32_t userId) override;
    ViewDeliveryIterator EnumerateViewDeliveriesByView(int32_t viewId) override;
    ViewDeliveryIterator EnumerateActiveViewDeliveries() override;
    // Converts with the class's own history; the argument is not used.
    virtual void Open(std::unique_ptr<TableStructureHistory> history);
    // Every delivery, ascending Id.
    ViewDeliveryIterator EnumerateAllViewDeliveries();

private:
    void EnsureOpen();
    void SeekViewDelivery(int32_t id);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};

// The stored recipients memo: {"user_ids":[...]} and a line feed, null for
// an empty set.
std::string WriteRecipientsMemo(const std::set<int32_t>& recipients);
// Absent for an empty memo. A memo that is no JSON fails with Exception 101
// naming the delivery and the table; "user_ids" must be an array or null.
OptionalValue<std::set<int32_t>> ReadRecipientsMemo(const std::string& text, int32_t deliveryId);
