/*
 * Opens and prepares the target databases of a migration and wraps their writes. A URI's scheme
 * picks SQLite or MySQL. Either way the database is described on the console and in the log, the
 * schema for its kind is created and foreign-key checks are set as asked. MigrationTransaction
 * holds one transaction per database: it commits only when told the database was used, and says so
 * when an exception unwinds through it. TableSelection decides which tables a run migrates.
 */
#include "commands/database/migration/MigrationDatabases.h"

#include <exception>

#include "base/Exception.h"
#include "commands/database/migration/MigrationReporters.h"
#include "core/logging/AssertionHook.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/SqliteForeignKeys.h"
#include "db/Statement.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/schema/NotificationDatabaseSchema.h"
#include "persistency/schema/SqliteSchema.h"
#include "persistency/schema/StatisticsDatabaseSchemas.h"

namespace {

constexpr int32_t kDatabaseLineLevel = 3;

void WriteDatabaseLine(const std::string& text) { LogAndPrintLine(text, kDatabaseLineLevel); }

[[noreturn]] void ThrowUnknownDatabaseKind(int32_t kind) {
    throw Exception("Unknown database type " + std::to_string(kind), 101);
}

// Pages of the tables and indexes being filled stay in memory (the default
// cache of 2 MB rereads and rewrites them all the time), and the journals of
// single statements are kept in memory. The transaction's own journal stays
// on disk: a killed run leaves the database as it was before. All five
// target connections stay open for the whole run, so their caches add up:
// 16 MiB each loads a million rows as fast as 256 MiB did and keeps the
// whole run's memory small.
constexpr int64_t kSqliteBulkCacheKilobytes = 16384;

void SizeSqliteForBulkLoad(db::Connection& connection) {
    // SQLite reads a negative cache_size as kibibytes rather than pages, so -16384 asks for 16
    // MiB.
    db::PrepareSqlText(connection, "PRAGMA cache_size = -" + std::to_string(kSqliteBulkCacheKilobytes))->Execute();
    db::PrepareSqlText(connection, "PRAGMA temp_store = MEMORY")->Execute();
}

std::unique_ptr<db::Connection> OpenSqliteMigrationDatabase(const std::string& path, int32_t kind,
                                                            bool foreignKeyChecks) {
    WriteDatabaseLine("Database \"" + GetMigrationDatabaseName(kind) + "\" (SQLite):");
    WriteDatabaseLine("  Path:     " + path);
    db::ConnectionParameters parameters;
    parameters.database = path;
    std::unique_ptr<db::Connection> connection = db::SqliteConnectionFactory().CreateConnection(parameters);
    // The cache is sized before the schema is created, so creating the tables and indexes already
    // runs with the larger cache.
    connection->Connect();
    SizeSqliteForBulkLoad(*connection);
    const SchemaDefinition schema = GetMigrationDatabaseSchema(kind);
    CreateSqliteSchema(schema, *connection, true);
    CreateSqliteIndexes(schema, *connection);
    db::SetSqliteForeignKeys(*connection, foreignKeyChecks);
    return connection;
}

std::unique_ptr<db::Connection> OpenMySqlMigrationDatabase(const db::MySqlConnectionParameters& parameters,
                                                           int32_t kind, bool foreignKeyChecks) {
    WriteDatabaseLine("Database \"" + GetMigrationDatabaseName(kind) + "\" (MySQL):");
    WriteDatabaseLine("  Server:   " + parameters.host);
    WriteDatabaseLine("  User:     " + parameters.user);
    // The password is never printed; the same stars are shown whatever its length.
    WriteDatabaseLine("  Password: ********");
    WriteDatabaseLine("  Name:     " + parameters.database);
    // The schema is set up through its own call with the same parameters; the connection returned
    // is a separate one, made with the requested foreign-key setting.
    OpenMySqlDatabaseWithSchema(parameters, GetMigrationDatabaseSchema(kind));
    std::unique_ptr<db::Connection> connection =
        db::MySqlConnectionFactory(foreignKeyChecks).CreateConnection(parameters);
    connection->Connect();
    return connection;
}

}  // namespace

std::string GetMigrationDatabaseName(int32_t kind) {
    // Kinds outside these five throw; ThrowUnknownDatabaseKind is noreturn, so no value is needed
    // after the switch.
    switch (kind) {
        case MigrationAuditDatabase: return "audit";
        case MigrationManagementDatabase: return "management";
        case MigrationNotificationDatabase: return "notification";
        case MigrationAggregationDatabase: return "aggregation";
        case MigrationStatisticsHistoryDatabase: return "statistics history";
        default: ThrowUnknownDatabaseKind(kind);
    }
}

SchemaDefinition GetMigrationDatabaseSchema(int32_t kind) {
    switch (kind) {
        case MigrationAuditDatabase: return DeclareAuditDatabaseSchema();
        case MigrationManagementDatabase: return DeclareManagementDatabaseSchema();
        case MigrationNotificationDatabase: return DeclareNotificationDatabaseSchema();
        case MigrationAggregationDatabase: return DeclareAggregationDatabaseSchema();
        case MigrationStatisticsHistoryDatabase: return DeclareStatisticsHistoryDatabaseSchema();
        default: ThrowUnknownDatabaseKind(kind);
    }
}

bool IsInMemoryMigrationUri(const std::string& uri) {
    const db::DatabaseUri parsed = db::DatabaseUri::Parse(uri);
    // Both "sqlite" with no path and "sqlite" with ":memory:" count as in memory; any other scheme
    // does not.
    return parsed.scheme == "sqlite" && (parsed.path.empty() || parsed.path == ":memory:");
}

std::unique_ptr<db::Connection> OpenMigrationDatabase(const std::string& uri, int32_t kind, bool foreignKeyChecks) {
    const db::DatabaseUri parsed = db::DatabaseUri::Parse(uri);
    if (parsed.scheme == "sqlite") {
        return OpenSqliteMigrationDatabase(db::ConnectionParameters::FromSqliteUri(parsed).database, kind,
                                           foreignKeyChecks);
    }
    if (parsed.scheme == "mysql") {
        return OpenMySqlMigrationDatabase(db::MySqlConnectionParameters::FromUri(parsed), kind, foreignKeyChecks);
    }
    // The assertion hook is triggered first; then the error is thrown, with the password masked
    // out of the URI.
    QUINDLE_ASSERT_TEXT("!\"Unknown SQL provider\"");
    throw Exception("Can't determine SQL server info from URI \"" + db::MaskUriPassword(uri) + "\".", 101);
}

MigrationTransaction::MigrationTransaction(db::Connection& connection, int32_t kind)
    : m_name("Database \"" + GetMigrationDatabaseName(kind) + "\" migration transaction"),
      m_transaction(connection, m_name),
      m_failuresAtStart(std::uncaught_exceptions()) {}

MigrationTransaction::~MigrationTransaction() {
    // A normal scope exit, or one during an exception already in flight at construction, prints
    // nothing.
    if (std::uncaught_exceptions() <= m_failuresAtStart) return;
    // The print is wrapped because an exception escaping a destructor during unwinding would call
    // std::terminate.
    try {
        WriteDatabaseLine(m_name + " is rolled back: nothing of this run is kept in the database");
    } catch (...) {
        // The failure that ends the run is reported anyway.
    }
}

void MigrationTransaction::CommitIfUsed(bool used) {
    // When the database was not used, nothing is committed and nothing is printed.
    if (!used) return;
    WriteDatabaseLine(m_name + " is being committed...");
    m_transaction.Commit();
    WriteDatabaseLine(m_name + " has been committed");
}

void ReleaseMigrationDatabaseCache(db::Connection& connection) {
    if (connection.GetBackend() != db::Backend::Sqlite) return;
    db::PrepareSqlText(connection, "PRAGMA shrink_memory")->Execute();
}

bool TableSelection::IsRequested(const std::string& key) {
    // An empty key requests every table; otherwise only the exact key matches, e.g. key "User"
    // requests only "User".
    if (!m_key.empty() && m_key != key) return false;
    WriteDatabaseLine("Table \"" + key + "\" migration is requested");
    // m_requested stays false as long as no table has matched the key.
    m_requested = true;
    return true;
}
