/*
 * Copies the sender e-mail verification records from one persistency to another in a single pass,
 * leaving out configured record ids and logging start, failure and finish lines timed from
 * construction. The constructor loads the skip list, Run does the copy, and
 * MigrateNotificationAmazonSesEmails builds a migrator and runs it once.
 */
#include "commands/database/migration/SenderEmailMigrator.h"

#include <chrono>
#include <exception>
#include <memory>

#include "commands/database/migration/MigrationOptions.h"
#include "core/util/NumberTexts.h"
#include "persistency/interfaces/INotificationAmazonSesEmailPersistency.h"

namespace {

constexpr const char kSenderEmailTopic[] = "NotificationAmazonSesEmail";

}  // namespace

SenderEmailMigrator::SenderEmailMigrator(INotificationAmazonSesEmailPersistency& source,
                                         INotificationAmazonSesEmailPersistency& target)
    : m_source(source), m_target(target), m_start(UniversalTimeNow()) {
    // m_start is set in the initializer list before this section is read, so every elapsed time on
    // the lines includes reading the options.
    const Settings settings = ReadMigrationOptionSection("NotificationAmazonSesEmailSqlMigration");
    ReadRecordIdListOption(settings, "RecordsToSkip", kRecordIdListFormat, m_recordsToSkip);
}

ConsoleLogRecord SenderEmailMigrator::Line() const {
    ConsoleLogRecord line = StartConsoleLogRecord(kSenderEmailTopic);
    line.AppendElapsed(m_start);
    return line;
}

void SenderEmailMigrator::Run() {
    FinishConsoleLogRecord(std::move(Line().AppendText("Migration started")));
    uint64_t count = 0;
    NotificationAmazonSesEmailTraits record;
    try {
        std::unique_ptr<IForwardIterator<NotificationAmazonSesEmailTraits>> records = m_source.EnumerateEmailTraits();
        while (records->Next(record)) {
            // A record without an id is never skipped; a skipped record is not counted, so count
            // is the number of records written.
            if (record.Id.IsPresent() && m_recordsToSkip.count(record.Id.Value()) != 0) continue;
            m_target.AddEmailTraits(record);
            ++count;
        }
    } catch (const std::exception& error) {
        // record still holds the last record that Next filled, so the id logged belongs to the
        // record whose write failed, or to the one read before an enumeration failure.
        FinishConsoleLogRecord(std::move(Line()
                                             .AppendText("Error on ")
                                             .AppendUInt64(count)
                                             .AppendText(" record. Previous recordId: ")
                                             .AppendInt(record.Id)
                                             .AppendText(" Message: ")
                                             .AppendText(error.what())));
        // Rethrown after logging, so the step's work ends with an exception and RunDatabaseSteps
        // never writes its commit mark.
        throw;
    }
    // The time is taken in microseconds and divided by 1,000,000; for example 2,345,678
    // microseconds is reported from the value 2.345678 seconds.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(UniversalTimeNow() - m_start).count();
    FinishConsoleLogRecord(
        std::move(Line()
                      .AppendText("migration is finished! Records processed ")
                      .AppendUInt64(count)
                      .AppendText(", time elapsed ")
                      .AppendText(DoubleToString(static_cast<double>(micros) / 1000000.0, 4, false, ','))
                      .AppendText("s")));
}

void MigrateNotificationAmazonSesEmails(INotificationAmazonSesEmailPersistency& source,
                                        INotificationAmazonSesEmailPersistency& target) {
    SenderEmailMigrator migrator(source, target);
    migrator.Run();
}
