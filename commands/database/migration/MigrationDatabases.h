#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/Connection.h"
#include "db/Transaction.h"
#include "persistency/schema/SchemaDefinition.h"

// The five target databases, always handled in this order.
enum MigrationDatabaseKind : int32_t {
    MigrationAuditDatabase = 0,
    MigrationManagementDatabase = 1,
    MigrationNotificationDatabase = 2,
    MigrationAggregationDatabase = 3,
    MigrationStatisticsHistoryDatabase = 4,
};
inline constexpr int32_t kMigrationDatabaseCount = 5;

// Both throw Exception 101 "Unknown database type N" for another kind.
std::string GetMigrationDatabaseName(int32_t kind);
SchemaDefinition GetMigrationDatabaseSchema(int32_t kind);

// A connected connection with the kind's schema in place, from a "sqlite://"
// or "mysql://" URI; writes where it goes (never the password). Another
// scheme is refused naming the URI with its password masked.
std::unique_ptr<db::Connection> OpenMigrationDatabase(const std::string& uri, int32_t kind, bool foreignKeyChecks);

// True for "sqlite://" alone: a private in-memory database that is gone
// when the command ends.
bool IsInMemoryMigrationUri(const std::string& uri);

// The one transaction that spans all steps of a target database. A
// transaction that is not committed is rolled back when it ends.
class MigrationTransaction {
public:
    MigrationTransaction(db::Connection& connection, int32_t kind);
    // Left by a failure: says that the tables migrated so far into the
    // database are not kept.
    ~MigrationTransaction();
    MigrationTransaction(const MigrationTransaction&) = delete;
    MigrationTransaction& operator=(const MigrationTransaction&) = delete;
    // Commits, with a line before and after, when a step ran.
    void CommitIfUsed(bool used);

private:
    std::string m_name;
    db::Transaction m_transaction;
    int m_failuresAtStart;
};

// Frees the page cache of a SQLite target whose tables are committed (the
// connection stays open for later steps, which fill it again as they read);
// nothing for MySQL.
void ReleaseMigrationDatabaseCache(db::Connection& connection);

// The table key of "only-one-table" (upper case), and whether a table of the
// current database was requested.
class TableSelection {
public:
    explicit TableSelection(std::string key) : m_key(std::move(key)) {}
    // Writes "Table "KEY" migration is requested" when it is.
    bool IsRequested(const std::string& key);
    void ClearRequested() { m_requested = false; }
    bool WasRequested() const { return m_requested; }
    const std::string& Key() const { return m_key; }

private:
    std::string m_key;
    bool m_requested = false;
};
