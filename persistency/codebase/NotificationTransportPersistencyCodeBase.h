#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/INotificationTransportPersistency.h"

// The partners' notification transports in the table
// "notification_transport". Only Open takes the environment's mutex; the
// caller keeps the object on one thread. Parameters may hold credentials:
// they are stored as given and never put into a message.
class NotificationTransportPersistencyCodeBase : public INotificationTransportPersistency,
                                                 public ICodeBaseTableOpener {
public:
    explicit NotificationTransportPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~NotificationTransportPersistencyCodeBase() override;
    NotificationTransportPersistencyCodeBase(const NotificationTransportPersistencyCodeBase&) = delete;
    NotificationTransportPersistencyCodeBase& operator=(const NotificationTransportPersistencyCodeBase&) = delete;

    // The argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddNotificationTransport(const NotificationTransport& transport) override;
    void RemoveNotificationTransport(int32_t id) override;
    void ModifyNotificationTransport(const NotificationTransport& transport) override;
    NotificationTransport GetNotificationTransport(int32_t id) override;
    std::unique_ptr<IForwardIterator<NotificationTransport>> EnumerateNotificationTransports(
        int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<NotificationTransport>> EnumerateAllNotificationTransports() override;

private:
    void EnsureOpen();
    // Stands on the transport's record or throws code 1800.
    void SeekTransport(int32_t id);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};
