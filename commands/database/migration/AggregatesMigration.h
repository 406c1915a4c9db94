#pragma once

class CodeBaseTableFactory;

namespace db {
class Connection;
}

// The aggregate descriptors of the aggregated-statistics folder and the
// values of each, written into the aggregation database: full batches of
// 1000 at once, the rest of an aggregate one by one. A value with a
// negative partner id is dropped with a warning line wherever it would
// land, never counted, and the dropped values are totalled in one more
// warning line at the end.
void MigrateAggregates(const CodeBaseTableFactory& aggregatesFolder, db::Connection& aggregation);
