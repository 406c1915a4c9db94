// Audit records written through ManagementAuditPersistencySql::BulkInsert
// (100 rows a statement, in one transaction) on SQLite and on MariaDB, side
// by side with each back-end's own loader of the same rows (the sqlite3
// shell's ".import", MariaDB's "LOAD DATA LOCAL INFILE"); then a one-day
// search over them through EnumerateAuditActions.
//
// The rows are generated once, before any timing; every load starts from an
// empty table with the schema applied; each load is checked by counting.
//
//   QUINDLE_BENCH_ROWS      rows to load (default 1000000)
//   QUINDLE_TEST_MYSQL_URI  the MariaDB server (scripts/test-peers start DIR
//                           bench); without it the MariaDB pair is skipped
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/MySqlSession.h"
#include "db/SQLiteInitializer.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/schema/SqliteSchema.h"
#include "persistency/schema/StatisticsDatabaseSchemas.h"
#include "persistency/sql/ManagementAuditPersistencySql.h"

namespace {

// The records cover 100 days from this time, one every 8.64 seconds for a
// million rows: one day is a hundredth of them.
constexpr int64_t kAuditBenchStart = 1700000000;
constexpr int64_t kAuditBenchSpan = 100 * 86400;

int64_t AuditBenchRows() {
    const char* text = std::getenv("QUINDLE_BENCH_ROWS");
    const int64_t rows = text != nullptr && std::atoll(text) > 0 ? std::atoll(text) : 1000000;
    return rows / 100 * 100;
}

std::vector<AuditActionInfo> MakeAuditRows(int64_t count) {
    std::vector<AuditActionInfo> rows(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        AuditActionInfo& row = rows[static_cast<size_t>(i)];
        row.Timestamp = UnixTime::FromSeconds(kAuditBenchStart + i * kAuditBenchSpan / count);
        row.EntityPartnerId = static_cast<int32_t>(1 + i % 1000);
        row.Entity = static_cast<AuditActionEntity::Enum>(1 + i % 161);
        row.PartnerId = static_cast<int32_t>(1 + i % 997);
        row.UserId = static_cast<int32_t>(1 + i % 5000);
        row.Operation = static_cast<AuditActionOperation::Enum>(1 + i % 61);
        row.Result = static_cast<AuditActionResult::Enum>(1 + i % 2);
        row.ErrorCode = static_cast<int32_t>(i % 7);
        row.Details = "details of action " + std::to_string(i);
    }
    return rows;
}

// One line per row in the persistency's column order, with the Id first
// for .import (which fills every column in table order).
std::string WriteAuditCsv(const std::vector<AuditActionInfo>& rows, const std::filesystem::path& folder,
                          bool withId) {
    const std::string path = (folder / (withId ? "audit-with-id.csv" : "audit.csv")).string();
    std::ofstream out(path);
    int64_t id = 0;
    for (const AuditActionInfo& row : rows) {
        if (withId) out << ++id << ',';
        out << row.Timestamp.Seconds() << ',' << row.EntityPartnerId << ',' << row.Entity << ',' << row.PartnerId
            << ',' << row.UserId << ',' << row.Operation << ',' << row.Result << ',' << row.ErrorCode << ",\""
            << row.Details << "\"\n";
    }
    return path;
}

double AuditSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void AuditReport(const std::string& what, int64_t rows, double seconds) {
    std::printf("%-36s %10lld rows %9.2f s %12.0f rows/s\n", what.c_str(), static_cast<long long>(rows), seconds,
                static_cast<double>(rows) / seconds);
}

int64_t CountAuditRows(db::Connection& connection) {
    auto rows = db::PrepareSqlText(connection, "SELECT COUNT(*) FROM Audit")->Execute();
    return rows->Next() ? rows->GetInt64(0).Value() : -1;
}

void AuditThroughPersistency(const std::string& name, db::Connection& connection,
                             const std::vector<AuditActionInfo>& rows) {
    ManagementAuditPersistencySql audit(connection);
    const auto start = std::chrono::steady_clock::now();
    connection.Begin();
    const std::span<const AuditActionInfo> all(rows);
    for (size_t offset = 0; offset + 100 <= all.size(); offset += 100) audit.BulkInsert(all.subspan(offset, 100));
    connection.Commit();
    AuditReport(name + " bulk insert", CountAuditRows(connection), AuditSeconds(start));
}

// A day in the middle of the range, every criterion open, oldest first.
void AuditSearch(const std::string& name, db::Connection& connection) {
    ManagementAuditPersistencySql audit(connection);
    const UnixTime from = UnixTime::FromSeconds(kAuditBenchStart + kAuditBenchSpan / 2);
    const UnixTime to = UnixTime::FromSeconds(from.Seconds() + 86400);
    const auto start = std::chrono::steady_clock::now();
    auto found = audit.EnumerateAuditActions(AuditActionInfo(), from, to, false);
    int64_t read = 0;
    for (AuditActionInfo action; found->Next(action);) ++read;
    AuditReport(name + " one-day search", read, AuditSeconds(start));
}

void RunAuditShell(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

}  // namespace

int main() {
    const int64_t count = AuditBenchRows();
    ScratchFolder folder("quindle-audit-bench");
    const std::vector<AuditActionInfo> rows = MakeAuditRows(count);
    const SchemaDefinition schema = DeclareAuditDatabaseSchema();
    const std::string columnList =
        "Timestamp, EntityPartnerId, Entity, PartnerId, UserId, Operation, Result, ErrorCode, Details";

    {
        db::SQLiteInitializer initializer(0);
        const std::string file = (folder.Path() / "layer.db").string();
        auto connection = db::OpenConnectionFromUri("sqlite://" + file);
        CreateSqliteSchema(schema, *connection, true);
        CreateSqliteIndexes(schema, *connection);
        AuditThroughPersistency("SQLite", *connection, rows);
        AuditSearch("SQLite", *connection);

        const std::string shellFile = (folder.Path() / "shell.db").string();
        {
            auto shell = db::OpenConnectionFromUri("sqlite://" + shellFile);
            CreateSqliteSchema(schema, *shell, true);
            CreateSqliteIndexes(schema, *shell);
        }
        const std::string csv = WriteAuditCsv(rows, folder.Path(), true);
        const auto start = std::chrono::steady_clock::now();
        RunAuditShell("sqlite3 '" + shellFile + "' '.import --csv " + csv + " Audit'");
        AuditReport("SQLite .import", CountAuditRows(*db::OpenConnectionFromUri("sqlite://" + shellFile)),
                    AuditSeconds(start));
    }

    const char* uri = std::getenv("QUINDLE_TEST_MYSQL_URI");
    if (uri == nullptr || *uri == '\0') {
        std::printf("MariaDB skipped: QUINDLE_TEST_MYSQL_URI is not set\n");
        return 0;
    }
    db::MySqlInitializer initializer;
    auto connection = db::OpenConnectionFromUri(uri);
    db::PrepareSqlText(*connection, "DROP TABLE IF EXISTS Audit")->Execute();
    ApplyMySqlSchema(schema, *connection);
    AuditThroughPersistency("MariaDB", *connection, rows);
    AuditSearch("MariaDB", *connection);

    db::PrepareSqlText(*connection, "DELETE FROM Audit")->Execute();
    const std::string csv = WriteAuditCsv(rows, folder.Path(), false);
    const db::ConnectionParameters p = db::ConnectionParameters::FromUri(uri);
    setenv("MYSQL_PWD", p.password.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    RunAuditShell("mariadb --no-defaults --local-infile=1 -h " + p.host + " -P " + std::to_string(p.port) + " -u " +
                  p.user + " " + p.database + " -e \"LOAD DATA LOCAL INFILE '" + csv +
                  "' INTO TABLE Audit FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\\\"' (" + columnList + ")\"");
    unsetenv("MYSQL_PWD");
    AuditReport("MariaDB LOAD DATA", CountAuditRows(*connection), AuditSeconds(start));
    return 0;
}
