/*
 * Records damaged record ranges per table and writes one Error log line for each table. It also
 * turns a caught standard exception into a synchronization exception with code 101.
 */
#include "storage/backupregister/CorruptionCollector.h"

#include <exception>

#include "core/logging/LogRecord.h"
#include "core/util/RetryableActionException.h"

// Ranges for one table accumulate in report order, and the flag stays set once any range is
// reported.
void BackupRegisterCorruptionCollector::Report(const std::string& tableName, const Range& range) {
    m_corruptionSeen = true;
    m_ranges[tableName].push_back(range);
}

std::string BackupRegisterCorruptionCollector::DescribeTable(const std::string& tableName,
                                                             const std::vector<Range>& ranges) {
    std::string text = "Table " + tableName + " is corrupted. Corrupted blocks: (";
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (i != 0) text += ", ";
        // A range (first, count) prints as 1-based inclusive blocks, so (10, 5) gives "11 - 15".
        text += std::to_string(ranges[i].first + 1) + " - " + std::to_string(ranges[i].first + ranges[i].second);
    }
    return text + ")";
}

void BackupRegisterCorruptionCollector::LogAll() const {
    for (const auto& [table, ranges] : m_ranges) {
        LogRecordStart(LogLevel::Error) << "[BackupRegisterCorruptionCollector] " << DescribeTable(table, ranges);
    }
}

void RethrowAsSynchronizationException() {
    // The bare throw rethrows the exception being handled, so this must run inside a catch
    // handler.
    try {
        throw;
    } catch (const NoConnectionException&) {
        throw;
    } catch (const BackupRegisterSynchronizationException&) {
        throw;
    } catch (const std::exception& failure) {
        throw BackupRegisterSynchronizationException(failure.what(), 101);
    }
}
