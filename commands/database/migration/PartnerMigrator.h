#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "commands/database/ConsoleLogRecord.h"
#include "commands/database/migration/MigrationErrorCollector.h"
#include "commands/database/migration/PartnerRecordConversion.h"

class PartnerPersistencyCodeBaseToBeInherited;
class PartnerPersistencySql;
class RegionPersistencySql;

// Moves every version of every partner, and the property definitions, from
// the CodeBase partner tables to the SQL ones. All CodeBase rows are read
// first: a version's validity ends where the next version of its partner
// begins, so a partner's rows are converted together. Options come from the
// section "PartnerSqlMigration" of "config.ini" and are read once, here.
// The source has no region table: a region that versions name and the
// target lacks is made under its id as "Region <id>", with a warning.
class PartnerMigrator {
public:
    PartnerMigrator(PartnerPersistencyCodeBaseToBeInherited& source, PartnerPersistencySql& target,
                    RegionPersistencySql& regions);
    PartnerMigrator(const PartnerMigrator&) = delete;
    PartnerMigrator& operator=(const PartnerMigrator&) = delete;

    void Run();

private:
    void SelectCodeBaseRecords();
    // Nothing is written when a row is invalid or names a missing parent.
    void ValidateCodeBaseRecords();
    void MigratePartnerProperties();
    void MigratePartnerIds();
    void CreateMissingRegions();
    void MigratePartnerVersions();

    ConsoleLogRecord Line() const;

    PartnerPersistencyCodeBaseToBeInherited& m_source;
    PartnerPersistencySql& m_target;
    RegionPersistencySql& m_regions;
    ConsoleTimePoint m_start;
    std::map<int32_t, std::vector<PartnerRecordCodeBase>> m_rowsByPartner;
    PartnerConversionContext m_context;
    bool m_validate = false;
    MigrationErrorCollector m_collector;
};

// The table step "PARTNER".
void MigratePartners(PartnerPersistencyCodeBaseToBeInherited& source, PartnerPersistencySql& target,
                     RegionPersistencySql& regions);
