#pragma once

#include <cstdint>
#include <string>

// Steps of 1024 bytes: 1 "B", 2 "K", 3 "M", ... 9 "Y".
using DataSizeUnit = int32_t;

DataSizeUnit GetLargestDataSizeUnit();
// The next larger unit; the largest stays as it is.
DataSizeUnit GetNextDataSizeUnit(DataSizeUnit unit);
// Empty with noSuffix; an unknown unit reports an assertion and gives "".
std::string GetDataSizeUnitSuffix(DataSizeUnit unit, bool noSuffix);
