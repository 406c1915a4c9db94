#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "db/Connection.h"
#include "persistency/interfaces/INotificationExpressionValuePersistency.h"

// The expression values in the table "NotificationExpressionValue" of the
// notification database, one row per rule and entity. The connection is
// borrowed and must outlive the object and its iterators.
class NotificationExpressionValuePersistencySql : public INotificationExpressionValuePersistency {
public:
    static constexpr int32_t BulkInsertCollectionSize = 100;

    explicit NotificationExpressionValuePersistencySql(db::Connection& connection);

    std::unique_ptr<IForwardIterator<NotificationExpressionValue>> EnumerateExpressionValues(int32_t ruleId) override;
    void SetExpressionValue(int32_t ruleId, int32_t entityId, bool value) override;
    void RemoveExpressionValue(int32_t ruleId, int32_t entityId) override;

    // Exactly BulkInsertCollectionSize new pairs in one statement; a pair
    // stored already fails the whole statement on the unique index.
    void BulkInsertExpressionValues(std::span<const NotificationExpressionValueEntry> values);

private:
    db::Connection* m_connection;
};
