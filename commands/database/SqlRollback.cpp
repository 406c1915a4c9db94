#include "commands/database/SqlRollback.h"

namespace cloud {

SqlRollback::SqlRollback() {
    CommandLine::AddStringArgument(m_arguments, "codebase-db-path",
                                   &SqlRollbackArguments::codebaseDbPath)
        .ValueName("<STRING>")
        .Description("Path to directory where codebase DB files will be located.");
    CommandLine::AddStringArgument(m_arguments, "only-one-table",
                                   &SqlRollbackArguments::onlyOneTable)
        .ValueName("<STRING>")
        .Description(
            "Rollback only indicated table, available values are: account_node, user, "
            "storage_node. Only one table can be rolled back at a time.");
    CommandLine::AddStringArgument(m_arguments, "server-uri", &SqlRollbackArguments::serverUri)
        .ValueName("<STRING>")
        .Description("SQL server URI.");
}

std::string SqlRollback::Description(bool) const {
    return "SQL to codebase rollback. Only MySQL backend is supported.";
}

void SqlRollback::Execute(bool, const SqlRollbackArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
