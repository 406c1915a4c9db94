#pragma once

#include <cstdint>
#include <string>

#include "model/StatisticsBookkeeping.h"
#include "model/StatisticsValues.h"

// Current statistics of one installation at a time. Next moves on and fills
// the key and the bookkeeping (false at the end); ReadValues fills the
// caller's container with the values of the entry Next returned last.
class ICommonStatisticsEnumerator {
public:
    virtual bool Next(std::string& token, std::string& installationId,
                      StatisticsBookkeeping& bookkeeping) = 0;
    virtual void ReadValues(StatisticsValues& values) = 0;
    // Where the entry Next returned last is stored: its record number in
    // the source table, 0 for a source that numbers no records.
    virtual uint64_t RecordNumber() const { return 0; }
    virtual ~ICommonStatisticsEnumerator() = default;

    void GetValues(StatisticsValues& values) { ReadValues(values); }
};

// The same for the per-data-source statistics; the bookkeeping's Flags stay 0.
class IPluginStatisticsEnumerator {
public:
    virtual bool Next(std::string& token, std::string& installationId, int32_t& statisticsType,
                      int32_t& dataSource, StatisticsBookkeeping& bookkeeping) = 0;
    virtual void ReadValues(StatisticsValues& values) = 0;
    // As ICommonStatisticsEnumerator::RecordNumber.
    virtual uint64_t RecordNumber() const { return 0; }
    virtual ~IPluginStatisticsEnumerator() = default;

    void GetValues(StatisticsValues& values) { ReadValues(values); }
};

// Dated history entries, each token's newest first; the installation
// identifier is always empty.
class ICommonStatisticsHistoryEnumerator : public ICommonStatisticsEnumerator {
public:
    // The next Next returns the first entry after every entry of the token.
    virtual void SkipToken(const std::string& token) = 0;
};

class IPluginStatisticsHistoryEnumerator : public IPluginStatisticsEnumerator {
public:
    // The next Next returns the first entry of a later data source of the
    // token, or of a later token.
    virtual void SkipDataSource(const std::string& token, int32_t dataSource) = 0;
};
