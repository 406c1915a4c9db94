#pragma once

#include <cstdint>

#include "core/logging/UnixTime.h"

// The bookkeeping part of a statistics entry: when it was reported, the
// partner of the account then, and the account's flags. Plugin entries leave
// Flags 0. A new record is all zero.
struct StatisticsBookkeeping {
    UnixTime Timestamp;
    int32_t PartnerId = 0;
    // Only the low three bits are kept when a record is read.
    uint32_t Flags = 0;

    friend bool operator==(const StatisticsBookkeeping&, const StatisticsBookkeeping&) = default;
};

using CommonStatisticsHeader = StatisticsBookkeeping;
using PluginStatisticsHeader = StatisticsBookkeeping;
