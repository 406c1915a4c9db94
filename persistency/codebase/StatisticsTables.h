#pragma once

#include "codebase/TableStructure.h"
#include "codebase/TableStructureHistory.h"

// The four statistics tables: "common_stat" (one record per token and
// installation), "plugin_stat" (per token, statistics type, data source and
// installation) and their dated histories. Structures and histories are
// built once per process; the converters that number records start afresh
// for every file they convert.

const TableStructure& CommonStatisticsStructure();
const TableStructure& CommonStatisticsHistoryStructure();
const TableStructure& PluginStatisticsStructure();
const TableStructure& PluginStatisticsHistoryStructure();

const TableStructureHistory& CommonStatisticsHistory();
const TableStructureHistory& CommonStatisticsHistoryTableHistory();
const TableStructureHistory& PluginStatisticsHistory();
const TableStructureHistory& PluginStatisticsHistoryTableHistory();

// Positions the persistency addresses directly.
namespace CommonStatisticsField {
enum : int { Id = 0, Token = 1, Timestamp = 2, PartnerId = 3, Flags = 4, InstId = 33, InstMode = 34 };
}  // namespace CommonStatisticsField

namespace PluginStatisticsField {
enum : int { Id = 0, Token = 1, Timestamp = 2, Plugin = 3, PartnerId = 4, InstId = 24, StatType = 25 };
}  // namespace PluginStatisticsField
