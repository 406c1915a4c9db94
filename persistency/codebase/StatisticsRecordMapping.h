#pragma once

#include <cstdint>
#include <string>

#include "codebase/ICodeBaseTable.h"
#include "model/StatisticsBookkeeping.h"
#include "model/StatisticsValues.h"

// How a record of the statistics tables and a StatisticsValues container
// correspond. Each function works on the table's current record; none seeks
// or locks. "full" covers every field of the current tables, otherwise only
// those the history tables have. Readers set every cell they cover; writers
// leave fields whose cells are undefined as they are.

void ReadCommonStatisticsHeader(const ICodeBaseTable& table, std::string& token, StatisticsBookkeeping& header);
void ReadCommonStatisticsKey(const ICodeBaseTable& table, std::string& token, std::string& installationId,
                             StatisticsBookkeeping& header);
void ReadCommonStatisticsValues(const ICodeBaseTable& table, StatisticsValues& values, bool full);
// Sizes are refused (SpecificException<105> naming the field) when negative
// or beyond what the field can hold; times beyond its Int32 field too.
void WriteCommonStatisticsValues(ICodeBaseTable& table, const StatisticsBookkeeping& header,
                                 const StatisticsValues& values, bool full);

void ReadPluginStatisticsHeader(const ICodeBaseTable& table, std::string& token, int32_t& dataSource,
                                StatisticsBookkeeping& header);
void ReadPluginStatisticsKey(const ICodeBaseTable& table, std::string& token, std::string& installationId,
                             int32_t& statisticsType, int32_t& dataSource, StatisticsBookkeeping& header);
// The block of the record's data source: restore for type 2, else backup.
void ReadPluginStatisticsValues(const ICodeBaseTable& table, StatisticsValues& values, bool full,
                                int32_t statisticsType);
// With zeroFill an undefined size is written as 0.
void WritePluginStatisticsValues(ICodeBaseTable& table, int32_t dataSource, int32_t statisticsType,
                                 const StatisticsBookkeeping& header, const StatisticsValues& values, bool zeroFill,
                                 bool full);

// The two-byte decimal size code, and its reading (0 unless exactly two bytes).
std::string EncodeStatisticsSize(int64_t size, const std::string& fieldName);
int64_t DecodeStatisticsSize(const std::string& raw);
