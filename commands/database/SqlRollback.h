#pragma once

#include <string>

#include "cli/Command.h"

namespace cloud {

struct SqlRollbackArguments {
    std::string codebaseDbPath;
    std::string onlyOneTable;
    std::string serverUri;
};

// "cloud.sql.rollback": copies one table back from the MySQL management
// database into the CodeBase tables.
class SqlRollback : public CommandLine::Command<SqlRollbackArguments> {
public:
    SqlRollback();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const SqlRollbackArguments& record) override;
};

}  // namespace cloud
