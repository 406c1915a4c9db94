/*
 * Declares a store for account statistics that implements both the current-statistics interface
 * and the statistics-history interface over four tables reached through a single owned
 * environment. Open receives the table-structure history. Separate private helpers ensure that the
 * current pair and the history pair of tables are open. Updates of current records can report the
 * record they replace, and archive helpers copy a current record into its history table. A final
 * subclass fixes the flush flag to true.
 */
#pragma once

#include <memory>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IAccountStatisticsPersistency.h"
#include "persistency/interfaces/IStatisticsHistoryPersistency.h"

// Account statistics in "common_stat" and "plugin_stat", and their dated
// copies in "common_stat_history" and "plugin_stat_history" (each name
// followed by the suffix). Every operation holds the environment's mutex,
// so the object may be shared between threads. Open converts files of every
// older structure. No operation spans several records atomically: records
// committed before a failure stay.
class AccountStatisticsPersistencyCodeBaseToBeInherited : public ICodeBaseTableOpener,
                                                          public IAccountStatisticsPersistency,
                                                          public IStatisticsHistoryPersistency {
public:
    // The flush argument is kept in m_flush. The final subclass below always passes true, so only
    // further subclasses of this base can choose false.
    AccountStatisticsPersistencyCodeBaseToBeInherited(const CodeBaseTableFactory& factory, bool flush,
                                                      const std::string& suffix);
    ~AccountStatisticsPersistencyCodeBaseToBeInherited() override;
    // Copying is deleted. The object owns its environment through a unique_ptr, so a copy could
    // not share it anyway.
    AccountStatisticsPersistencyCodeBaseToBeInherited(const AccountStatisticsPersistencyCodeBaseToBeInherited&) =
        delete;
    AccountStatisticsPersistencyCodeBaseToBeInherited& operator=(
        const AccountStatisticsPersistencyCodeBaseToBeInherited&) = delete;

    // Takes ownership of the structure history, which describes the older file layouts that
    // opening has to convert.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    // --- Current statistics
    CommonEnumerator EnumerateCommonStatistics() override;
    PluginEnumerator EnumeratePluginStatistics() override;
    // Restricts the plugin records to one token, one installation and one statistics type, unlike
    // the unfiltered enumeration above.
    PluginEnumerator EnumeratePluginStatisticsOfInstallation(const std::string& token,
                                                             const std::string& installationId,
                                                             int32_t statisticsType) override;
    void ModifyAccountPartnerId(const std::string& token, int32_t partnerId) override;
    void ModifyAccountFlags(const std::string& token, uint32_t flags) override;
    void ModifyRemovedAccountCommonStatistics(const std::string& token, const StatisticsValues& values) override;
    // The last two parameters are pointers of the same types that ArchiveCommonStatistics takes,
    // and they carry the record being replaced back to the caller.
    void UpdateCommonStatistics(const std::string& token, const std::string& installationId,
                                const StatisticsBookkeeping& bookkeeping, const StatisticsValues& values,
                                StatisticsBookkeeping* oldBookkeeping, StatisticsValues* oldValues) override;
    // Takes PluginValues, while UpdateOnePluginStatistics works on a single dataSource with plain
    // StatisticsValues. That helper receives its old values by reference rather than by pointer.
    void UpdatePluginStatistics(const std::string& token, const std::string& installationId, int32_t statisticsType,
                                const StatisticsBookkeeping& bookkeeping, const PluginValues& values,
                                StatisticsBookkeeping* oldBookkeeping, PluginValues* oldValues) override;
    // The Latest form needs no installationId. Its bookkeeping is a required reference, while its
    // values are an optional pointer, unlike GetCommonStatistics, where both are pointers.
    bool GetLatestCommonStatistics(const std::string& token, StatisticsBookkeeping& bookkeeping,
                                   StatisticsValues* values) override;
    bool GetCommonStatistics(const std::string& token, const std::string& installationId,
                             StatisticsBookkeeping* bookkeeping, StatisticsValues* values) override;
    bool GetLatestPluginStatistics(const std::string& token, int32_t dataSource, StatisticsBookkeeping& bookkeeping,
                                   StatisticsValues& values) override;
    bool GetPluginStatistics(const std::string& token, const std::string& installationId, int32_t dataSource,
                             StatisticsBookkeeping& bookkeeping, StatisticsValues& values) override;
    // Deletes every current record of the token.
    void RemoveAccountStatistics(const std::string& token) override;

    // --- History
    bool GetCommonStatisticsHistory(const std::string& token, UnixTime time, StatisticsBookkeeping& bookkeeping,
                                    StatisticsValues& values) override;
    // foundDataSource reports the data source of the record that was found, kept apart from the
    // requested dataSource.
    bool GetPluginStatisticsHistory(const std::string& token, int32_t dataSource, UnixTime time,
                                    int32_t& foundDataSource, StatisticsBookkeeping& bookkeeping,
                                    StatisticsValues& values) override;
    void ModifyCommonStatisticsHistory(const std::string& token, const StatisticsValues& values) override;
    // Writes the entries produced by the enumerator under the given historicalDate.
    void UpdateCommonStatisticsHistory(UnixTime historicalDate, CommonHistoryEnumerator entries) override;
    void UpdatePluginStatisticsHistory(UnixTime historicalDate, PluginHistoryEnumerator entries) override;
    CommonHistoryEnumerator EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(
        UnixTime historicalDate, const OptionalValue<int32_t>& partnerId) override;
    PluginHistoryEnumerator EnumerateBackupPluginStatisticsHistoryOrderedByTokenAndTimestampDesc(
        UnixTime historicalDate, int32_t dataSource, const OptionalValue<int32_t>& partnerId) override;
    // Maps an arbitrary date to a historical date stored in the history tables.
    UnixTime GetClosestStatisticsHistoricalDate(UnixTime date) override;

    // The history of the tokens from `startToken` up to (not including)
    // `endToken` (empty: to the end), each token's entries newest first.
    CommonHistoryEnumerator EnumerateCommonStatisticsHistory(const std::string& startToken,
                                                             const std::string& endToken);
    // Uses the same token range and newest-first order as the common variant above, over the
    // plugin history table.
    PluginHistoryEnumerator EnumeratePluginStatisticsHistory(const std::string& startToken,
                                                             const std::string& endToken);

private:
    // Kept separate from EnsureHistoryOpen, so current and history operations each check only
    // their own pair of tables.
    void EnsureCurrentOpen();
    void EnsureHistoryOpen();
    // Copies the current common / plugin record into its history table.
    void ArchiveCommonStatistics(StatisticsBookkeeping* oldBookkeeping, StatisticsValues* oldValues);
    void ArchivePluginStatistics(StatisticsBookkeeping* oldBookkeeping, StatisticsValues* oldValues);
    // The dataSource parameter selects one plugin record, which is why the plugin values arrive as
    // plain StatisticsValues.
    void UpdateOnePluginStatistics(const std::string& token, const std::string& installationId,
                                   int32_t statisticsType, const StatisticsBookkeeping& bookkeeping,
                                   int32_t dataSource, const StatisticsValues& values,
                                   StatisticsBookkeeping* oldBookkeeping, StatisticsValues& oldValues);

    // Owned exclusively; the four table handles below are opened through it.
    std::unique_ptr<CodeBaseEnvironment> m_environment;
    // The table handles are shared_ptr, so they can outlive a single call that uses them.
    std::shared_ptr<CodeBaseTable> m_common;
    std::shared_ptr<CodeBaseTable> m_plugin;
    std::shared_ptr<CodeBaseTable> m_commonHistory;
    std::shared_ptr<CodeBaseTable> m_pluginHistory;
    // Set once in the constructor and passed on to table writes.
    bool m_flush;
};

// Fixes flush to true. The default suffix is "", so the table names are used without an added
// suffix.
class AccountStatisticsPersistencyCodeBase final : public AccountStatisticsPersistencyCodeBaseToBeInherited {
public:
    AccountStatisticsPersistencyCodeBase(const CodeBaseTableFactory& factory, const std::string& suffix = "")
        : AccountStatisticsPersistencyCodeBaseToBeInherited(factory, true, suffix) {}
};

// Statistics of the same UTC calendar day (year included).
bool IsSameStatisticsDay(UnixTime a, UnixTime b);
