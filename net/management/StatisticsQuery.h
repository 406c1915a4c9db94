#pragma once

#include "core/util/Uri.h"
#include "model/StatisticsValues.h"

// A copy of the URI with one query parameter per defined value of a valid
// statistics field: the field's short name and the value's text. Short
// names are upper-case, so they come before every lower-case parameter.
Uri MakeUriWithStatistics(const Uri& uri, const StatisticsValues& statistics);

inline Uri AddStatisticsQueryParameters(const Uri& uri, const StatisticsValues& statistics) {
    return MakeUriWithStatistics(uri, statistics);
}
