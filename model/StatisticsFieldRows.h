#pragma once

#include <cstdint>

#include "model/StatisticsEnumerations.h"

// The literal rows of the statistics field table, split by section so that
// each part compiles quickly. Only StatisticsFields.cpp reads them.
namespace statistics_rows {

struct Row {
    const char* ShortName;
    const char* Name;
    const char* Description;
    int32_t Field;
    StatisticsFieldType::Enum Type;
};

constexpr int32_t CommonRowCount = 77;
constexpr int32_t PluginSectionRowCount = 440;
constexpr int32_t FreeTextRowCount = 10;

extern const Row CommonRows[CommonRowCount];
extern const Row BackupRows[PluginSectionRowCount];
extern const Row RestoreRows[PluginSectionRowCount];
extern const Row FreeTextRows[FreeTextRowCount];

}  // namespace statistics_rows
