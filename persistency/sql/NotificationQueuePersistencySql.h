#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "db/Connection.h"
#include "persistency/interfaces/INotificationQueuePersistency.h"
#include "persistency/sql/StatementRecords.h"

// The queue in the table "NotificationQueue" of the notification database.
// The item's Timestamp, Recipients and SentTimestamp are the columns
// "CreationTime", "Recipient" and "SentTime"; EntityId is stored too.
// The object remembers what it has handed out (not stored); next-item and
// removal of one object are serialised by its own mutex.
class NotificationQueuePersistencySql : public INotificationQueuePersistency {
public:
    // rowLimit: how many of a transport's items, in queue order, the
    // next-item query considers.
    NotificationQueuePersistencySql(db::Connection& connection, int32_t rowLimit);
    ~NotificationQueuePersistencySql() override;

    int32_t AddQueueItem(const NotificationQueueItem& item) override;
    bool GetNextQueueItem(int32_t transportId, NotificationQueueItem& item) override;
    void RemoveQueueItem(int32_t id) override;

private:
    db::Connection* m_connection;
    std::set<int32_t> m_handedOut;
    std::mutex m_mutex;
    int32_t m_rowLimit;
    // Built with this object's row limit.
    std::unique_ptr<SelectStatement<NotificationQueueItem>> m_next;
};
