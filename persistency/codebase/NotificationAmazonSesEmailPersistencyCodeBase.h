/*
 * Declares the table-backed store of sender addresses for the e-mail service transport. The object
 * owns its environment and its table, and opens the table at the start of each call. Open is the
 * only method that checks the thread guard.
 */
#pragma once

#include <memory>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/logging/ThreadGuard.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/INotificationAmazonSesEmailPersistency.h"

// Sender addresses of the e-mail service transport in the table
// "notification_amazon_ses_email". Thread-bound: the object and its
// enumerators stay on the thread that created it (Open checks it).
class NotificationAmazonSesEmailPersistencyCodeBase : public INotificationAmazonSesEmailPersistency,
                                                      public ICodeBaseTableOpener {
public:
    explicit NotificationAmazonSesEmailPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~NotificationAmazonSesEmailPersistencyCodeBase() override;
    NotificationAmazonSesEmailPersistencyCodeBase(const NotificationAmazonSesEmailPersistencyCodeBase&) = delete;
    NotificationAmazonSesEmailPersistencyCodeBase& operator=(const NotificationAmazonSesEmailPersistencyCodeBase&) =
        delete;

    // Converts with the history when one is given.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    // Returns the id the table assigned; traits.Id is ignored.
    int32_t AddEmailTraits(const NotificationAmazonSesEmailTraits& traits) override;
    // Finds the record by traits.EmailAddress and writes only the members that are set. Throws
    // not-found when no record has that address.
    void UpdateEmailTraits(const NotificationAmazonSesEmailTraits& traits) override;
    // Throws not-found for an unknown id.
    void DeleteEmailTraits(int32_t id) override;
    NotificationAmazonSesEmailTraits GetEmailTraitsByEmail(const std::string& address) override;
    NotificationAmazonSesEmailTraits GetEmailTraitsById(int32_t id) override;
    // Yields records in "Endp_tag" order for as long as their endpoint equals the argument.
    std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>> EnumerateEmailTraitsByEndpoint(
        const std::string& endpoint) override;
    std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>> EnumerateEmailTraits() override;

private:
    void EnsureOpen();
    void SeekByAddress(const std::string& address);
    void SeekById(int32_t id);

    // m_table is declared after this field and built on it. The destructor resets m_table before
    // destroying this environment.
    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
    // Records the thread that created the object; Open asserts that it is running on that thread.
    ThreadGuard m_threadGuard;
};
