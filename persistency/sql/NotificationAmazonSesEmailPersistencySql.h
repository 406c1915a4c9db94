#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/INotificationAmazonSesEmailPersistency.h"

// The sender-address traits in the table "AmazonSesVerification", one row
// per address (compared without letter case on MySQL). The connection is
// borrowed.
class NotificationAmazonSesEmailPersistencySql : public INotificationAmazonSesEmailPersistency {
public:
    explicit NotificationAmazonSesEmailPersistencySql(db::Connection& connection);

    int32_t AddEmailTraits(const NotificationAmazonSesEmailTraits& traits) override;
    // Reads the stored row, takes the set members and writes it back: two
    // statements, so a change made between them by another writer is lost.
    void UpdateEmailTraits(const NotificationAmazonSesEmailTraits& traits) override;
    void DeleteEmailTraits(int32_t id) override;
    NotificationAmazonSesEmailTraits GetEmailTraitsByEmail(const std::string& address) override;
    NotificationAmazonSesEmailTraits GetEmailTraitsById(int32_t id) override;
    // In ascending Id order.
    std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>> EnumerateEmailTraitsByEndpoint(
        const std::string& endpoint) override;
    std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>> EnumerateEmailTraits() override;

private:
    db::Connection* m_connection;
};
