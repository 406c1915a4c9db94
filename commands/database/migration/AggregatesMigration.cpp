/*
 * Copies every aggregate descriptor and its values from the file-based aggregated statistics into
 * the SQL aggregation database. Each descriptor is inserted first, then its own value table is
 * opened and streamed in batches. A value with a negative partner ID gets its own warning and is
 * neither written nor counted. The per-aggregate drop counts are summed into one final warning.
 * Any exception is reported through the tracker and rethrown.
 */
#include "commands/database/migration/AggregatesMigration.h"

#include <exception>
#include <string>
#include <vector>

#include "commands/database/migration/MigrationProgressTracker.h"
#include "core/util/TextUtilities.h"
#include "persistency/codebase/AggregatedHistoryStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/AggregatedStatisticsPersistencyCodeBase.h"
#include "persistency/sql/AggregatedStatisticsPersistencySql.h"

namespace {

constexpr size_t kAggregateValueBatch = AggregatedStatisticsPersistencySql::ValuesCollectionSize;

// Copies the values of one aggregate; returns how many were dropped.
uint64_t MigrateAggregateValues(const CodeBaseTableFactory& folder, int32_t aggregateId,
                                AggregatedStatisticsPersistencySql& target, MigrationProgressTracker& tracker) {
    // Each aggregate's values live in a table named by its decimal id; aggregate 42 opens "42".
    AggregatedHistoryStatisticsPersistencyCodeBase values(folder, std::to_string(aggregateId));
    values.Open(nullptr);
    std::unique_ptr<IForwardIterator<AggregatedStatisticsValue>> enumeration = values.EnumerateAllAggregatedValues();
    std::vector<AggregatedStatisticsValue> batch;
    batch.reserve(kAggregateValueBatch);
    uint64_t dropped = 0;
    AggregatedStatisticsValue value;
    while (enumeration->Next(value)) {
        // Stamped with the id of the aggregate being walked before it is checked or written.
        value.AggregateId = aggregateId;
        // Decided before the value joins a batch, so a full batch and the
        // tail treat it alike.
        if (value.PartnerId < 0) {
            tracker.ReportWarning("Record with negative partner ID");
            ++dropped;
            continue;
        }
        batch.push_back(value);
        if (batch.size() == kAggregateValueBatch) {
            target.InsertAggregatedValues(batch);
            batch.clear();
        }
        tracker.CountRecord();
    }
    // Tail: with batch size N, 2N + 5 kept values give two bulk inserts and these five single
    // inserts.
    for (const AggregatedStatisticsValue& rest : batch) {
        target.InsertAggregatedValue(rest.AggregateId, rest.PartnerId, rest.Point, rest.Count);
    }
    return dropped;
}

}  // namespace

void MigrateAggregates(const CodeBaseTableFactory& aggregatesFolder, db::Connection& aggregation) {
    MigrationProgressTracker tracker("Aggregates");
    try {
        AggregatedStatisticsPersistencyCodeBase source(aggregatesFolder);
        source.Open(nullptr);
        AggregatedStatisticsPersistencySql target(aggregation);
        std::unique_ptr<IForwardIterator<StatisticsAggregateDescriptor>> descriptors = source.EnumerateAggregates();
        // Start comes after both stores are open and the descriptors are enumerated; a failure
        // before this point is still reported by the catch below.
        tracker.Start();
        uint64_t dropped = 0;
        StatisticsAggregateDescriptor descriptor;
        while (descriptors->Next(descriptor)) {
            // The descriptor is written before its values.
            target.InsertAggregate(descriptor);
            dropped += MigrateAggregateValues(aggregatesFolder, descriptor.Id, target, tracker);
        }
        if (dropped != 0) {
            tracker.ReportWarning(std::to_string(dropped) + " values with a negative partner ID were not migrated");
        }
        tracker.Finish();
    } catch (const std::exception& error) {
        tracker.ReportError(error.what());
        throw;
    }
}
