#pragma once

#include <cstdint>
#include <set>

#include "commands/database/ConsoleLogRecord.h"

class INotificationAmazonSesEmailPersistency;

// Copies the verification records of sender e-mail addresses. Records named
// by "RecordsToSkip" of the section "NotificationAmazonSesEmailSqlMigration"
// are left behind; any other failure stops the step, as these few records
// are either all there or the step failed.
class SenderEmailMigrator {
public:
    SenderEmailMigrator(INotificationAmazonSesEmailPersistency& source, INotificationAmazonSesEmailPersistency& target);
    SenderEmailMigrator(const SenderEmailMigrator&) = delete;
    SenderEmailMigrator& operator=(const SenderEmailMigrator&) = delete;

    void Run();

private:
    ConsoleLogRecord Line() const;

    INotificationAmazonSesEmailPersistency& m_source;
    INotificationAmazonSesEmailPersistency& m_target;
    std::set<int32_t> m_recordsToSkip;
    ConsoleTimePoint m_start;
};

// The table step "NOTIFICATION_AMAZON_SES_EMAIL".
void MigrateNotificationAmazonSesEmails(INotificationAmazonSesEmailPersistency& source,
                                        INotificationAmazonSesEmailPersistency& target);
