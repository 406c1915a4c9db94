#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/IAccountStatisticsPersistency.h"
#include "persistency/sql/StatisticsHistoryPersistencySql.h"

// A row of "CommonStatistics" or "PluginStatistics": the history record
// without its historical date.
using CommonStatisticsRecord = CommonStatisticsHistoryRecord;
using PluginStatisticsRecord = PluginStatisticsHistoryRecord;

// What a key lookup found: the row's id, when found.
struct ExistingRow {
    int32_t ExistingId = 0;
    bool Found = false;
};

// The current statistics of every installation of every account, in
// "CommonStatistics" and "PluginStatistics" of the management database.
// The upserts look a row up by its key and then update or insert it, each
// step a statement of its own: callers that need them atomic open a
// transaction on the connection. The connection is borrowed.
class AccountStatisticsPersistencySql : public IAccountStatisticsPersistency {
public:
    static constexpr size_t BulkInsertCollectionSize = 100;

    explicit AccountStatisticsPersistencySql(db::Connection& connection);

    CommonEnumerator EnumerateCommonStatistics() override;
    PluginEnumerator EnumeratePluginStatistics() override;
    PluginEnumerator EnumeratePluginStatisticsOfInstallation(const std::string& token,
                                                             const std::string& installationId,
                                                             int32_t statisticsType) override;
    void ModifyAccountPartnerId(const std::string& token, int32_t partnerId) override;
    // Stores the flags as given in every common row of the token.
    void ModifyAccountFlags(const std::string& token, uint32_t flags) override;
    // Nothing to do here: removed accounts keep no separate statistics.
    void ModifyRemovedAccountCommonStatistics(const std::string& token, const StatisticsValues& values) override;
    // A row stored without an installation id is taken over by the first
    // installation of the token that has none of its own.
    void UpdateCommonStatistics(const std::string& token, const std::string& installationId,
                                const StatisticsBookkeeping& bookkeeping, const StatisticsValues& values,
                                StatisticsBookkeeping* oldBookkeeping, StatisticsValues* oldValues) override;
    // An invalid data source without a row is Exception 105 "Plugin field
    // {…} is invalid"; the data sources before it stay written.
    void UpdatePluginStatistics(const std::string& token, const std::string& installationId, int32_t statisticsType,
                                const StatisticsBookkeeping& bookkeeping, const PluginValues& values,
                                StatisticsBookkeeping* oldBookkeeping, PluginValues* oldValues) override;
    // Installations in "BackupAndRestore" mode only.
    bool GetLatestCommonStatistics(const std::string& token, StatisticsBookkeeping& bookkeeping,
                                   StatisticsValues* values) override;
    bool GetCommonStatistics(const std::string& token, const std::string& installationId,
                             StatisticsBookkeeping* bookkeeping, StatisticsValues* values) override;
    bool GetLatestPluginStatistics(const std::string& token, int32_t dataSource, StatisticsBookkeeping& bookkeeping,
                                   StatisticsValues& values) override;
    // Backup and restore rows both fill the values; the bookkeeping ends
    // with the backup row's when there is one.
    bool GetPluginStatistics(const std::string& token, const std::string& installationId, int32_t dataSource,
                             StatisticsBookkeeping& bookkeeping, StatisticsValues& values) override;
    void RemoveAccountStatistics(const std::string& token) override;

    // The migration's inserts: exactly BulkInsertCollectionSize records,
    // written as they are.
    void AddCommonStatisticsBulk(std::span<const CommonStatisticsRecord> records);
    void AddPluginStatisticsBulk(std::span<const PluginStatisticsRecord> records);

    ExistingRow FindCommonStatistics(const std::string& token, const std::string& installationId,
                                     StatisticsBookkeeping* bookkeeping, StatisticsValues* values);
    ExistingRow FindPluginStatistics(const std::string& token, const std::string& installationId,
                                     int32_t statisticsType, int32_t plugin, StatisticsBookkeeping* bookkeeping,
                                     StatisticsValues* values);

private:
    db::Connection* m_connection;
};
