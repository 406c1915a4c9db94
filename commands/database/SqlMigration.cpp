/*
 * Defines the command-line interface of the CodeBase-to-SQL migration and hands the parsed record
 * to RunSqlMigration. The constructor registers every option as optional. The defaults named in
 * the help text come from a freshly constructed SqlMigrationArguments, so the help and the real
 * defaults share the same initialisers. Two helpers wrap the common setup for text and date
 * options. Execute logs a failure and lets it propagate.
 */
#include "commands/database/SqlMigration.h"

#include "commands/database/DatabaseConverters.h"
#include "commands/database/migration/MigrationReporters.h"
#include "commands/database/migration/SqlMigrationRun.h"

namespace cloud {

namespace {

// Wraps text in double quotes, so a default such as /data shows as "/data" in help.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Registers an optional string option and sets its help through a lambda that owns the moved-in
// text. A description built at run time from the defaults therefore outlives this call.
CommandLine::Arguments::ArgumentInfo& AddText(CommandLine::Arguments& arguments, const char* name,
                                              std::string SqlMigrationArguments::*member,
                                              const char* valueName, std::string description) {
    CommandLine::Arguments::ArgumentInfo& info =
        CommandLine::AddStringArgument(arguments, name, member).ValueName(valueName).Optional();
    info.description = [text = std::move(description)] { return text; };
    return info;
}

// Date options are parsed by ConvertMigrationDate into an int64_t member; their description is a
// string literal given to Description.
CommandLine::Arguments::ArgumentInfo& AddDate(CommandLine::Arguments& arguments, const char* name,
                                              int64_t SqlMigrationArguments::*member,
                                              const char* description) {
    return CommandLine::AddMemberArgument<SqlMigrationArguments, int64_t>(
               arguments, name, member, &DatabaseConverters::ConvertMigrationDate)
        .ValueName("<DATE>")
        .Optional()
        .Description(description);
}

}  // namespace

SqlMigration::SqlMigration() {
    // Help texts name the defaults of a fresh record.
    const SqlMigrationArguments defaults;
    AddText(m_arguments, "codebase-db-path", &SqlMigrationArguments::codebaseDbPath, "<PATH>",
            "Path to directory where codebase DB files are located. Default is " +
                Quoted(defaults.codebaseDbPath));
    AddText(m_arguments, "codebase-statdb-path", &SqlMigrationArguments::codebaseStatdbPath,
            "<PATH>",
            "Path to directory where codebase statistics DB files are located. Default is " +
                Quoted(defaults.codebaseStatdbPath) + ".");
    AddText(m_arguments, "codebase-aggrdb-path", &SqlMigrationArguments::codebaseAggrdbPath,
            "<PATH>",
            "Path to directory where codebase aggregated statistics DB files are located. "
            "Default is " +
                Quoted(defaults.codebaseAggrdbPath) + ".");
    AddText(m_arguments, "only-one-table", &SqlMigrationArguments::onlyOneTable, "<STRING>",
            "Migrate only indicated table, available values are: account_node, audit.");
    // Set up directly rather than through AddText because the value is an int32_t converted by
    // ConvertInt32. Its help is built with std::to_string and kept by a capturing lambda, as in
    // AddText.
    CommandLine::AddMemberArgument<SqlMigrationArguments, int32_t>(
        m_arguments, "start-from-id", &SqlMigrationArguments::startFromId,
        &DatabaseConverters::ConvertInt32)
        .ValueName("<NUMBER>")
        .Optional()
        .description = [text = "Record number to start migration from. Default is " +
                               std::to_string(defaults.startFromId) + "."] { return text; };
    AddText(m_arguments, "start-token", &SqlMigrationArguments::startToken, "<STRING>",
            "Full or partial token to start migration from (inclusive). Default is to migrate "
            "from the very first token. Only applicable to migration of *_stat_history tables.");
    AddText(m_arguments, "end-token", &SqlMigrationArguments::endToken, "<STRING>",
            "Full or partial token to stop migration at (exclusive). Default is to migrate till "
            "the very last token. Only applicable to migration of *_stat_history tables.");
    AddDate(m_arguments, "start-date", &SqlMigrationArguments::startDate,
            "Date to start migration from (UTC, inclusive). Default is to migrate from the very "
            "beginning. Only applicable to migration of *_stat_history tables.");
    AddDate(m_arguments, "end-date", &SqlMigrationArguments::endDate,
            "Date to stop migration at (UTC, exclusive). Default is to migrate till the very "
            "end. Only applicable to migration of *_stat_history tables.");
    AddText(m_arguments, "audit-db-uri", &SqlMigrationArguments::auditDbUri, "<URI>",
            "Audit database URI. Default is " + Quoted(defaults.auditDbUri) + ".");
    AddText(m_arguments, "management-db-uri", &SqlMigrationArguments::managementDbUri, "<URI>",
            "Management database URI. Default is " + Quoted(defaults.managementDbUri) + ".");
    AddText(m_arguments, "notification-db-uri", &SqlMigrationArguments::notificationDbUri, "<URI>",
            "Notification database URI. Default is " + Quoted(defaults.notificationDbUri) + ".");
    AddText(m_arguments, "aggregation-db-uri", &SqlMigrationArguments::aggregationDbUri, "<URI>",
            "Aggregation database URI. Default is " + Quoted(defaults.aggregationDbUri) + ".");
    AddText(
        m_arguments, "stat-history-db-uri", &SqlMigrationArguments::statHistoryDbUri, "<URI>",
        "Statistics history database URI. Default is " + Quoted(defaults.statHistoryDbUri) + ".");
    // A flag that is set when present on the command line. Its effect is applied by
    // RunSqlMigration, which receives the whole record.
    CommandLine::AddFlagArgument(m_arguments, "disable-foreign-key-checks",
                                 &SqlMigrationArguments::disableForeignKeyChecks)
        .Optional()
        .Description("Disable foreign key checks.");
}

// The short help is the first line of the detailed text; the detailed form adds the URI formats
// accepted by the database options.
std::string SqlMigration::Description(bool detailed) const {
    if (!detailed) {
        return "Codebase to SQL migration.";
    }
    return "Codebase to SQL migration.\n"
           "\n"
           "Supported database URI schemes are sqlite:// and mysql://.\n"
           "\n"
           "All database URIs default to in-memory SQLite database. To specify local path to "
           "SQLite database, use \n"
           "    \"sqlite:///path/to/local/file.db\" on *NIX, or\n"
           "    \"sqlite:///C:/path/to/local/file.db\" on Windows.\n"
           "(Note the additional forward slash after the scheme.)\n"
           "\n"
           "For MySQL databases, URIs take the form of \n"
           "    \"mysql://[username[:password]@]host[:port]/database\".\n"
           "At least host and database are required.";
}

void SqlMigration::Execute(bool, const SqlMigrationArguments& record) {
    try {
        RunSqlMigration(record);
    } catch (const std::exception& error) {
        // The failure also goes to the log and the console beside the
        // progress lines; the dispatcher then reports it as usual.
        LogAndPrintLine(error.what(), 2);
        // A plain throw rethrows the original exception object, so the dispatcher sees its real
        // type and message.
        throw;
    }
}

}  // namespace cloud
