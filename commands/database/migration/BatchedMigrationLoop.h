#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "commands/database/migration/BatchInserter.h"
#include "commands/database/migration/MigrationErrorCollector.h"
#include "commands/database/migration/MigrationReporters.h"
#include "commands/database/migration/RecordMigrationLoop.h"
#include "core/util/IForwardIterator.h"

// One table moved in batches of N: `configure` sets the inserter's bulk and
// item writers; `prepare` turns a source record into an element (or returns
// false to drop it before it is counted). The tail after the last full batch
// is written record by record. Returns the record count.
template <typename Record, typename Element, std::size_t N>
uint64_t MigrateInBatches(const std::string& topic,
                          const std::function<std::unique_ptr<IForwardIterator<Record>>()>& enumerate,
                          const std::function<void(BatchInserter<Element, N>&)>& configure,
                          const std::function<bool(const Record&, Element&)>& prepare) {
    ReportMigrationPreparing(topic);
    const ConsoleTimePoint start = UniversalTimeNow();
    std::unique_ptr<IForwardIterator<Record>> enumeration = enumerate();
    ReportMigrationStarted(topic);
    MigrationErrorCollector collector(topic);
    auto inserter = std::make_unique<BatchInserter<Element, N>>(collector);
    configure(*inserter);
    uint64_t count = 0;
    Record record{};
    Element element{};
    while (enumeration->Next(record)) {
        if (!prepare(record, element)) continue;
        ++count;
        if (count % kMigrationProgressStep == 0) ReportMigrationProgress(topic, count, start);
        inserter->Add(element);
    }
    inserter->InsertByItem();
    collector.Finish();
    ReportMigrationFinished(topic, count, start);
    return count;
}
