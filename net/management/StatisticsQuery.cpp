/*
 * Copies a URI and appends one query parameter for each defined value of a valid statistics field.
 */
#include "net/management/StatisticsQuery.h"

#include "model/StatisticsFields.h"

namespace {
constexpr int32_t kStatisticsFieldCount = 967;
}

Uri MakeUriWithStatistics(const Uri& uri, const StatisticsValues& statistics) {
    Uri result = uri;
    // Field numbers 0 to 966 are checked in turn; numbers that are not valid fields and undefined
    // values are skipped.
    for (int32_t field = 0; field < kStatisticsFieldCount; ++field) {
        if (!IsValidStatisticsField(field)) continue;
        const Variant& value = statistics.Get(field);
        if (value.IsUndefined()) continue;
        result.AddQueryParameter({StatisticsFieldShortName(field), value.ToString()});
    }
    return result;
}
