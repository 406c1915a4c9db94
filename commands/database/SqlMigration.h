#pragma once

#include <cstdint>
#include <string>

#include "cli/Command.h"
#include "commands/database/DatabaseConstants.h"

namespace cloud {

struct SqlMigrationArguments {
    std::string codebaseDbPath = "db";
    std::string codebaseStatdbPath = "statdb";
    std::string codebaseAggrdbPath = "aggrdb";
    std::string onlyOneTable;
    int32_t startFromId = 0;
    std::string startToken;
    std::string endToken;
    // Seconds since 1970-01-01 UTC; the end is the largest 32-bit count.
    int64_t startDate = 0;
    int64_t endDate = 2147483647;
    std::string auditDbUri = DefaultDatabaseUri;
    std::string managementDbUri = DefaultDatabaseUri;
    std::string notificationDbUri = DefaultDatabaseUri;
    std::string aggregationDbUri = DefaultDatabaseUri;
    std::string statHistoryDbUri = DefaultDatabaseUri;
    bool disableForeignKeyChecks = false;
};

// "cloud.sql.migration": moves the service database from its CodeBase
// tables into five SQL databases.
class SqlMigration : public CommandLine::Command<SqlMigrationArguments> {
public:
    SqlMigration();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const SqlMigrationArguments& record) override;
};

}  // namespace cloud
