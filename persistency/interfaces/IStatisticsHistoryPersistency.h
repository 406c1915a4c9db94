#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "model/StatisticsBookkeeping.h"
#include "model/StatisticsValues.h"
#include "persistency/interfaces/StatisticsEnumerators.h"

// Dated copies of superseded statistics. Lookups report a missing entry by
// returning false and leave the outputs as they were.
class IStatisticsHistoryPersistency {
public:
    using CommonHistoryEnumerator = std::unique_ptr<ICommonStatisticsHistoryEnumerator>;
    using PluginHistoryEnumerator = std::unique_ptr<IPluginStatisticsHistoryEnumerator>;

    // The token's newest entry at or before the time.
    virtual bool GetCommonStatisticsHistory(const std::string& token, UnixTime time,
                                            StatisticsBookkeeping& bookkeeping,
                                            StatisticsValues& values) = 0;
    // The token's newest backup entry of the data source at or before the
    // time; `foundDataSource` tells which data source the outputs hold, and
    // the result whether it is the one asked for.
    virtual bool GetPluginStatisticsHistory(const std::string& token, int32_t dataSource, UnixTime time,
                                            int32_t& foundDataSource, StatisticsBookkeeping& bookkeeping,
                                            StatisticsValues& values) = 0;
    // Writes the defined cells into every history entry of the token; the
    // bookkeeping of each entry stays.
    virtual void ModifyCommonStatisticsHistory(const std::string& token, const StatisticsValues& values) = 0;
    virtual void UpdateCommonStatisticsHistory(UnixTime historicalDate,
                                               CommonHistoryEnumerator entries) = 0;
    virtual void UpdatePluginStatisticsHistory(UnixTime historicalDate,
                                               PluginHistoryEnumerator entries) = 0;
    virtual CommonHistoryEnumerator EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(
        UnixTime historicalDate, const OptionalValue<int32_t>& partnerId) = 0;
    virtual PluginHistoryEnumerator EnumerateBackupPluginStatisticsHistoryOrderedByTokenAndTimestampDesc(
        UnixTime historicalDate, int32_t dataSource, const OptionalValue<int32_t>& partnerId) = 0;
    virtual UnixTime GetClosestStatisticsHistoricalDate(UnixTime date) = 0;
    virtual ~IStatisticsHistoryPersistency() = default;

    // Names the SQL side uses for the same operations.
    bool GetBackupPluginStatisticsHistory(const std::string& token, int32_t dataSource, UnixTime time,
                                          int32_t& foundDataSource, StatisticsBookkeeping& bookkeeping,
                                          StatisticsValues& values) {
        return GetPluginStatisticsHistory(token, dataSource, time, foundDataSource, bookkeeping, values);
    }
    void UpdateCommonStatisticsHistoryMachineInfo(const std::string& token, const StatisticsValues& values) {
        ModifyCommonStatisticsHistory(token, values);
    }
};
