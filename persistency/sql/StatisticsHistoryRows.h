#pragma once

#include <memory>

#include "core/util/IForwardIterator.h"
#include "persistency/interfaces/StatisticsEnumerators.h"
#include "persistency/schema/EntityColumnVisitor.h"
#include "persistency/sql/StatisticsHistoryPersistencySql.h"

// The column functions of the statistics-history rows and of the partial
// rows the lookups and enumerations read.

// A time column through the 64-bit integer accessors.
void VisitHistoryTime(EntityColumnVisitor& visitor, const char* column, UnixTime& time);
// The entry flags: only the low three bits are read back, and a NULL is
// db::NullValueException.
void VisitHistoryFlags(EntityColumnVisitor& visitor, uint32_t& flags);

// All 44 columns of a common row, the unique key first.
void CommonHistoryRowColumns(EntityColumnVisitor& visitor, CommonStatisticsHistoryRecord& row);
// Token, installation id, time stamp, partner, flags and the 38 values.
void CommonHistoryEntryColumns(EntityColumnVisitor& visitor, CommonStatisticsHistoryRecord& row);
// Time stamp, partner, flags and the 38 values.
void CommonHistoryLookupColumns(EntityColumnVisitor& visitor, CommonStatisticsHistoryRecord& row);

// All 25 columns of a plugin row.
void PluginHistoryRowColumns(EntityColumnVisitor& visitor, PluginStatisticsHistoryRecord& row);
// Token, installation id, plugin, statistics type, time stamp, partner and the 18 values.
void PluginHistoryEntryColumns(EntityColumnVisitor& visitor, PluginStatisticsHistoryRecord& row);

// Hand out rows as statistics entries: Next gives the key and bookkeeping,
// GetValues the row's values. Common entries also carry their time stamp
// as statistics field 6. The skips pass over the rest of a token (or of a
// token's data source), which the row order keeps together.
std::unique_ptr<ICommonStatisticsHistoryEnumerator> MakeCommonStatisticsEnumerator(
    std::unique_ptr<IForwardIterator<CommonStatisticsHistoryRecord>> rows);
std::unique_ptr<IPluginStatisticsHistoryEnumerator> MakePluginStatisticsEnumerator(
    std::unique_ptr<IForwardIterator<PluginStatisticsHistoryRecord>> rows);
