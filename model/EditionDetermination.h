#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "model/Editions.h"
#include "model/StatisticsValues.h"

// The edition of an account, derived from the statistics its device reported.

// 1 when the text is the display text of edition 1; otherwise 2-6 from the
// used storage, the active data sources and the client platform. A cell that
// holds no number counts as its default, with a warning.
StockKeepingUnit::Enum DetermineStockKeepingUnit(const StatisticsValues& values,
                                                 const std::string& editionText);

bool IsWorkstationDevice(int32_t osType, const std::string& clientVersion, int64_t usedStorage,
                         bool hasServerDataSources, int32_t accountId,
                         const std::string& accountName);

// The platform word of the client version ("Win-x64" of "19.3.0.1 Win-x64");
// empty, with an error record, for a version that does not parse.
std::string GetClientPlatform(const std::string& clientVersion, int32_t accountId,
                              const std::string& accountName);

// The data sources named by the letters; a letter that names none adds 0.
std::set<int32_t> ActiveDataSources(const std::string& letters);
bool ContainsAnyDataSource(const std::set<int32_t>& sources, std::span<const int32_t> wanted);

// Storage above 2^40 bytes of edition 6, rounded up to whole units; 0 otherwise.
int64_t StorageOverage(int32_t edition, int64_t usedStorage, int64_t unit);
// The stored edition text: the display text, and for edition 6 above 2^40
// bytes a blank and the used storage in whole TB rounded up ("Fenmarrow 3TB").
std::string StockKeepingUnitText(int32_t edition, int64_t usedStorage);
