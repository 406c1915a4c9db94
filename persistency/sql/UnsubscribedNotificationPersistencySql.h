#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/IUnsubscribedNotificationPersistency.h"

// The unsubscribed addresses in the table "UnsubscribedNotification". MySQL
// compares the addresses without letter case, SQLite exactly. The
// connection is borrowed.
class UnsubscribedNotificationPersistencySql : public IUnsubscribedNotificationPersistency {
public:
    explicit UnsubscribedNotificationPersistencySql(db::Connection& connection);

    // A pair stored already is skipped. An address over 255 characters is
    // refused before the statement, since the skipping insert would store
    // it cut.
    void Unsubscribe(const std::string& emailAddress, int32_t ruleId) override;
    void RemoveUnsubscription(const std::string& emailAddress, int32_t ruleId) override;
    void RemoveEmailUnsubscription(const std::string& emailAddress) override;
    std::unique_ptr<IForwardIterator<std::string>> EnumerateUnsubscribedEmailAddresses(int32_t ruleId) override;

private:
    db::Connection* m_connection;
};
