#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "commands/database/migration/MigrationErrorCollector.h"
#include "commands/database/migration/MigrationReporters.h"
#include "core/util/IForwardIterator.h"

inline constexpr uint64_t kMigrationProgressStep = 10000;

// One table moved record by record, inside the transaction the command holds
// on the target. `write` stores one record; a member's own skip rule (a
// missing partner, say) is handled inside it with a warning line and does
// not count as an error. A record that `filter` rejects is neither counted
// nor written. Returns the record count.
template <typename Record>
uint64_t MigrateRecordByRecord(const std::string& topic, bool reportProgress,
                               const std::function<std::unique_ptr<IForwardIterator<Record>>()>& enumerate,
                               const std::function<void(Record&)>& write,
                               const std::function<bool(const Record&)>& filter = {}) {
    ReportMigrationPreparing(topic);
    const ConsoleTimePoint start = UniversalTimeNow();
    std::unique_ptr<IForwardIterator<Record>> enumeration = enumerate();
    MigrationErrorCollector collector(topic);
    ReportMigrationStarted(topic);
    uint64_t count = 0;
    Record record{};
    while (enumeration->Next(record)) {
        if (filter && !filter(record)) continue;
        ++count;
        if (reportProgress && count % kMigrationProgressStep == 0) ReportMigrationProgress(topic, count, start);
        try {
            write(record);
        } catch (const std::exception& error) {
            collector.ReportError(error, record);
        }
    }
    collector.Finish();
    ReportMigrationFinished(topic, count, start);
    return count;
}
