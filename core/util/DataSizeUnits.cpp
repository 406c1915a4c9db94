#include "core/util/DataSizeUnits.h"

#include "core/logging/AssertionHook.h"

namespace {

constexpr DataSizeUnit kLargestUnit = 9;
constexpr const char* kSuffixes[] = {"B", "K", "M", "G", "T", "P", "E", "Z", "Y"};

}  // namespace

DataSizeUnit GetLargestDataSizeUnit() { return kLargestUnit; }

DataSizeUnit GetNextDataSizeUnit(DataSizeUnit unit) {
    return unit >= kLargestUnit ? kLargestUnit : unit + 1;
}

std::string GetDataSizeUnitSuffix(DataSizeUnit unit, bool noSuffix) {
    if (noSuffix) return std::string();
    if (unit < 1 || unit > kLargestUnit) {
        QUINDLE_ASSERT_TEXT("!\"Unknown data size unit\"");
        return std::string();
    }
    return kSuffixes[unit - 1];
}
