#pragma once

#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "commands/database/migration/DroppedRecordList.h"
#include "commands/database/migration/MigrationProgressTracker.h"
#include "persistency/interfaces/IAccountStatisticsPersistency.h"
#include "persistency/sql/AccountStatisticsPersistencySql.h"

// The current statistics of every installation. Both CodeBase streams come
// ordered by token and installation ID (byte order), so the plugin records
// of an installation are taken while the common stream stands on it. Full
// buffers of 100 go in one statement; the rest one by one at Finish.
class CommonStatisticsMigrator : public MigrationProgressTracker {
public:
    CommonStatisticsMigrator(IAccountStatisticsPersistency& source, AccountStatisticsPersistencySql& target);

    // False when no record is left. A record whose token is no GUID text is
    // dropped (it cannot belong to an account) and listed in Dropped.
    bool MigrateNextAccount(std::string& token, std::string& installationId);
    const DroppedRecordList& Dropped() const { return m_dropped; }

protected:
    void OnStart() override;
    void OnFinish() override;

private:
    IAccountStatisticsPersistency& m_source;
    AccountStatisticsPersistencySql& m_target;
    std::regex m_tokenPattern;
    std::unique_ptr<ICommonStatisticsEnumerator> m_enumerator;
    std::vector<CommonStatisticsRecord> m_slots;
    size_t m_count = 0;
    DroppedRecordList m_dropped;
};

class PluginStatisticsMigrator : public MigrationProgressTracker {
public:
    PluginStatisticsMigrator(IAccountStatisticsPersistency& source, AccountStatisticsPersistencySql& target);

    // Takes the plugin records of the installation; records of
    // installations without common statistics (also those after the last
    // one, found at Finish) are dropped and listed in Dropped.
    void MigrateAccount(const std::string& token, const std::string& installationId);
    const DroppedRecordList& Dropped() const { return m_dropped; }

protected:
    void OnStart() override;
    void OnFinish() override;

private:
    void DropRecord(const PluginStatisticsRecord& record);

    IAccountStatisticsPersistency& m_source;
    AccountStatisticsPersistencySql& m_target;
    std::unique_ptr<IPluginStatisticsEnumerator> m_enumerator;
    bool m_pending = false;
    std::vector<PluginStatisticsRecord> m_slots;
    size_t m_count = 0;
    DroppedRecordList m_dropped;
};

// The table step "STAT".
void MigrateAccountStatistics(IAccountStatisticsPersistency& source, AccountStatisticsPersistencySql& target);
