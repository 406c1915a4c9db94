/*
 * Collects the records a migration leaves out. Add counts each one, keeps only the first few
 * record numbers and logs each one at level Debug. Summary turns the count and the kept numbers
 * into the text of one warning line, worded by whether the default logger is at level Debug.
 */
#include "commands/database/migration/DroppedRecordList.h"

#include "core/logging/ILogger.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

void DroppedRecordList::Add(uint64_t recordNumber, const std::string& reason) {
    ++m_count;
    // Only the first kNumbersShown numbers are kept, so memory stays the same however many records
    // are dropped; m_count still counts every one.
    if (m_first.size() < kNumbersShown) m_first.push_back(recordNumber);
    LogRecordStart(LogLevel::Debug) << "[" << m_topic << "] Record number " << recordNumber
                                    << " is not migrated: " << reason;
}

std::string DroppedRecordList::Summary(const std::string& what) const {
    std::string text = what + " (record number" + (m_first.size() == 1 ? " " : "s ");
    for (size_t i = 0; i < m_first.size(); ++i) {
        if (i != 0) text += ", ";
        text += std::to_string(m_first[i]);
    }
    // With 12 drops and 5 kept numbers this appends " and 7 more"; nothing is appended when every
    // number fits.
    if (m_count > m_first.size()) text += " and " + std::to_string(m_count - m_first.size()) + " more";
    // Each record is logged at level Debug: say so only when the log lets
    // such lines through, else how to get them.
    if (DefaultLogger().GetLevel() <= LogLevel::Debug) return text + "; each one is in the log at level Debug)";
    return text + "; they were not written to the log, which is not at level Debug: with LoggingLevel=Debug in "
                  "the Logging section of config.ini the migration logs each one)";
}
