/*
 * Defines the storage contract for client-reported statistics. Update methods write one token and
 * installation entry and can hand back the entry they replace. Getters read either one
 * installation's entry or the newest one across installations, and the enumerators walk the stored
 * entries. Plugin data travels as PluginValues, a map from an int32_t key to StatisticsValues. The
 * non-virtual members at the end just forward to the virtuals under the names the SQL side uses,
 * so an implementation overrides the virtuals alone.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "model/StatisticsBookkeeping.h"
#include "model/StatisticsValues.h"
#include "persistency/interfaces/StatisticsEnumerators.h"

// The current statistics that backup clients report, per account token and
// installation: the common part, and per data source the backup (statistics
// type 1) and restore (type 2) parts. Superseded entries move into the
// history. Getters report a missing entry by returning false.
class IAccountStatisticsPersistency {
public:
    using CommonEnumerator = std::unique_ptr<ICommonStatisticsEnumerator>;
    using PluginEnumerator = std::unique_ptr<IPluginStatisticsEnumerator>;
    using PluginValues = std::map<int32_t, StatisticsValues>;

    virtual CommonEnumerator EnumerateCommonStatistics() = 0;
    virtual PluginEnumerator EnumeratePluginStatistics() = 0;
    // Narrows the plugin enumeration to one token, one installation and one statistics type, 1 for
    // backup or 2 for restore.
    virtual PluginEnumerator EnumeratePluginStatisticsOfInstallation(const std::string& token,
                                                                     const std::string& installationId,
                                                                     int32_t statisticsType) = 0;
    // Keyed by the token alone, with no installation id, like the flags update below.
    virtual void ModifyAccountPartnerId(const std::string& token, int32_t partnerId) = 0;
    virtual void ModifyAccountFlags(const std::string& token, uint32_t flags) = 0;
    // Rewrites the common statistics of the token's removed entries.
    virtual void ModifyRemovedAccountCommonStatistics(const std::string& token,
                                                      const StatisticsValues& values) = 0;
    // The optional outputs get the entry as it was before.
    virtual void UpdateCommonStatistics(const std::string& token, const std::string& installationId,
                                        const StatisticsBookkeeping& bookkeeping,
                                        const StatisticsValues& values,
                                        StatisticsBookkeeping* oldBookkeeping,
                                        StatisticsValues* oldValues) = 0;
    // Same before-and-after contract as UpdateCommonStatistics, but for one statistics type and
    // with a map of values per call.
    virtual void UpdatePluginStatistics(const std::string& token, const std::string& installationId,
                                        int32_t statisticsType, const StatisticsBookkeeping& bookkeeping,
                                        const PluginValues& values,
                                        StatisticsBookkeeping* oldBookkeeping,
                                        PluginValues* oldValues) = 0;
    // The newest entry of the token over its installations.
    virtual bool GetLatestCommonStatistics(const std::string& token, StatisticsBookkeeping& bookkeeping,
                                           StatisticsValues* values) = 0;
    // Unlike GetLatestCommonStatistics, this reads a single installation's entry, and both outputs
    // are pointers rather than a required bookkeeping reference.
    virtual bool GetCommonStatistics(const std::string& token, const std::string& installationId,
                                     StatisticsBookkeeping* bookkeeping, StatisticsValues* values) = 0;
    // Takes a data source but no statistics type, unlike the update and the per-installation
    // enumeration.
    virtual bool GetLatestPluginStatistics(const std::string& token, int32_t dataSource,
                                           StatisticsBookkeeping& bookkeeping,
                                           StatisticsValues& values) = 0;
    virtual bool GetPluginStatistics(const std::string& token, const std::string& installationId,
                                     int32_t dataSource, StatisticsBookkeeping& bookkeeping,
                                     StatisticsValues& values) = 0;
    virtual void RemoveAccountStatistics(const std::string& token) = 0;
    virtual ~IAccountStatisticsPersistency() = default;

    // Names the SQL side uses for the same operations.
    PluginEnumerator EnumerateInstallationPluginStatistics(const std::string& token,
                                                           const std::string& installationId,
                                                           int32_t statisticsType) {
        return EnumeratePluginStatisticsOfInstallation(token, installationId, statisticsType);
    }
    void UpdateAccountPartnerId(const std::string& token, int32_t partnerId) {
        ModifyAccountPartnerId(token, partnerId);
    }
    // Despite its name, this forwards to ModifyRemovedAccountCommonStatistics, so the token's
    // removed entries are the ones rewritten.
    void UpdateAccountCommonStatistics(const std::string& token, const StatisticsValues& values) {
        ModifyRemovedAccountCommonStatistics(token, values);
    }
    // Passes dataSource straight through; no statistics type is chosen here, whatever the name
    // says about backup.
    bool GetLatestBackupPluginStatistics(const std::string& token, int32_t dataSource,
                                         StatisticsBookkeeping& bookkeeping, StatisticsValues& values) {
        return GetLatestPluginStatistics(token, dataSource, bookkeeping, values);
    }
};
