#pragma once

#include <cstdint>

#include "db/Connection.h"
#include "persistency/interfaces/INotificationTransportPersistency.h"

// The partners' notification transports in the table
// "NotificationTransport". Partner and type cannot change once stored. The
// parameter text may hold credentials: it is stored and returned as it is
// and never put into a message. The connection is borrowed.
class NotificationTransportPersistencySql : public INotificationTransportPersistency {
public:
    explicit NotificationTransportPersistencySql(db::Connection& connection);

    int32_t AddNotificationTransport(const NotificationTransport& transport) override;
    void RemoveNotificationTransport(int32_t id) override;
    // The record must carry the stored partner and type.
    void ModifyNotificationTransport(const NotificationTransport& transport) override;
    NotificationTransport GetNotificationTransport(int32_t id) override;
    // Both in Id order.
    std::unique_ptr<IForwardIterator<NotificationTransport>> EnumerateNotificationTransports(
        int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<NotificationTransport>> EnumerateAllNotificationTransports() override;

    // Stores the transport with its own Id (the migration keeps ids).
    void InsertWithId(const NotificationTransport& transport);

private:
    db::Connection* m_connection;
};
