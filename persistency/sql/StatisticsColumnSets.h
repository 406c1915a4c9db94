#pragma once

#include <array>
#include <cstdint>

#include "core/logging/Variant.h"
#include "model/StatisticsValues.h"
#include "persistency/schema/EntityColumnVisitor.h"

// Which column stores which statistics value, shared by the statistics
// history and the current statistics tables. Every statistics value passes
// through its column as a Variant: undefined is NULL, numbers are 64-bit
// integers, texts are texts, whatever the column's declared type.

struct StatisticsColumn {
    const char* Name;
    int32_t Slot;  // the statistics field, or the slot within a data source
};

// The 38 common columns, in table order.
const std::array<StatisticsColumn, 38>& CommonStatisticsColumns();
// The 18 per-data-source columns, in table order.
const std::array<StatisticsColumn, 18>& PluginStatisticsColumns();

void VisitStatisticsValue(EntityColumnVisitor& visitor, const char* column, Variant& cell);

void VisitCommonStatisticsColumns(EntityColumnVisitor& visitor, StatisticsValues& values);

// The cells of one data source (1 to 20) and kind inside a container; an
// invalid data source reads and binds a scratch cell instead.
class PluginStatisticsView {
public:
    PluginStatisticsView(StatisticsValues& values, int32_t dataSource, bool restore)
        : m_values(&values), m_dataSource(dataSource), m_restore(restore) {}

    Variant& At(int32_t slot);

private:
    StatisticsValues* m_values;
    int32_t m_dataSource;
    bool m_restore;
    Variant m_scratch;
};

void VisitPluginStatisticsColumns(EntityColumnVisitor& visitor, PluginStatisticsView& view);

// Copies the cells the column sets store from one container to another.
void CopyCommonStatisticsCells(const StatisticsValues& from, StatisticsValues& to);
void CopyPluginStatisticsCells(const StatisticsValues& from, StatisticsValues& to, int32_t dataSource, bool restore);
