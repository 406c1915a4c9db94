// A day of statistics history written through InsertCommonStatisticsHistoryRecords
// (100 rows of 44 columns a statement, in one transaction) on SQLite and on
// MariaDB, side by side with each back-end's own loader of the same rows
// (the sqlite3 shell's ".import", MariaDB's "LOAD DATA LOCAL INFILE"); then
// the peak memory of enumerating the day back.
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
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/MySqlSession.h"
#include "db/SQLiteInitializer.h"
#include "model/StatisticsValues.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/schema/SqliteSchema.h"
#include "persistency/schema/StatisticsDatabaseSchemas.h"
#include "persistency/sql/StatisticsColumnSets.h"
#include "persistency/sql/StatisticsHistoryPersistencySql.h"
#include "persistency/sql/StatisticsHistoryRows.h"
#include "persistency/sql/StatementRecords.h"

namespace {

// Measures writing generated statistics-history rows and reading them back, on SQLite and
// optionally MariaDB, next to each back-end's command-line bulk loader. main generates the rows
// once and gathers the persistency's column names through CommonHistoryRowColumns. For each
// back-end it runs ThroughPersistency, which times batched inserts in one transaction and then an
// enumeration with the peak memory growth measured around it. It then writes a CSV and times the
// external loader into an empty table. Each figure is printed with the row count found afterwards.
// Every row shares kBenchDay as its HistoricalDate, the same day the enumeration asks for.
constexpr int64_t kBenchDay = 4102444800;

// Unset, unparsable, zero and negative values fall back to the default, because atoll returns 0
// for text it cannot read.
int64_t BenchRows() {
    const char* text = std::getenv("QUINDLE_BENCH_ROWS");
    return text != nullptr && std::atoll(text) > 0 ? std::atoll(text) : 1000000;
}

// Timestamps spread over i % 86400 seconds after the day start, partner ids cycle through 1 to
// 1000, and slot 18 takes one of 5000 names. For example, i = 86401 gives Timestamp kBenchDay+1,
// PartnerId 402, slot 14 set to 353898496 and slot 18 set to "machine-1401".
std::vector<CommonStatisticsHistoryRecord> MakeRows(int64_t count) {
    std::vector<CommonStatisticsHistoryRecord> rows(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        CommonStatisticsHistoryRecord& row = rows[static_cast<size_t>(i)];
        row.HistoricalDate = UnixTime::FromSeconds(kBenchDay);
        row.Token = "token-" + std::to_string(i);
        row.InstallationId = "installation";
        row.Bookkeeping.Timestamp = UnixTime::FromSeconds(kBenchDay + i % 86400);
        row.Bookkeeping.PartnerId = static_cast<int32_t>(1 + i % 1000);
        ApplyCommonStatisticsDefaults(row.Values);
        row.Values.At(54) = Variant(int64_t{1});  // no NULL: the loaders read empty fields as texts
        row.Values.At(14) = Variant(i * 4096);
        row.Values.At(18) = Variant("machine-" + std::to_string(i % 5000));
    }
    return rows;
}

// Each cell writes its own leading comma, so the caller writes the fixed fields first with no
// trailing separator. Integers are written bare and every other kind inside double quotes.
void WriteCell(std::ofstream& out, const Variant& cell) {
    out << ',';
    if (cell.GetKind() == Variant::Integer) {
        out << cell.ToInt64();
    } else {
        out << '"' << cell.ToString() << '"';
    }
}

// One line per row. The persistency's column order (for LOAD DATA's column
// list), or the table's own with the Id first (for .import, which fills
// every column in table order: "InstallationId" sits after "MachineModel").
std::string WriteCsv(const std::vector<CommonStatisticsHistoryRecord>& rows, const std::filesystem::path& folder,
                     bool tableOrder) {
    // The two orders use different file names, so both CSVs can sit in the same folder.
    const std::string path = (folder / (tableOrder ? "rows-table-order.csv" : "rows.csv")).string();
    std::ofstream out(path);
    int64_t id = 0;
    for (const CommonStatisticsHistoryRecord& row : rows) {
        // In table order the line starts with an Id numbered from 1.
        if (tableOrder) out << ++id << ',';
        out << row.HistoricalDate.Seconds() << ',' << row.Token << ',';
        if (!tableOrder) out << row.InstallationId << ',';
        out << row.Bookkeeping.Timestamp.Seconds() << ',' << row.Bookkeeping.PartnerId << ',' << row.Bookkeeping.Flags;
        for (const StatisticsColumn& column : CommonStatisticsColumns()) {
            // In table order the installation id is placed just before the InstallationMode
            // column, where the table keeps it.
            if (tableOrder && std::string(column.Name) == "InstallationMode") out << ',' << row.InstallationId;
            WriteCell(out, row.Values.Get(column.Slot));
        }
        out << '\n';
    }
    return path;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const std::string& what, int64_t rows, double seconds) {
    std::printf("%-36s %10lld rows %9.2f s %12.0f rows/s\n", what.c_str(), static_cast<long long>(rows), seconds,
                static_cast<double>(rows) / seconds);
}

// Returns -1 when the query yields no row.
int64_t CountRows(db::Connection& connection) {
    auto rows = db::PrepareSqlText(connection, "SELECT COUNT(*) FROM CommonStatisticsHistory")->Execute();
    return rows->Next() ? rows->GetInt64(0).Value() : -1;
}

// The process's peak resident size in KiB (VmHWM), after resetting it.
int64_t PeakKib() {
    // Reads the VmHWM line. atoll skips the spaces after the label and stops at " kB", and the
    // function returns -1 if no such line exists.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
    }
    return -1;
}

// On Linux, writing 5 to clear_refs resets the process's peak resident size to its current size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Phase one wraps all batches in one Begin/Commit. For example, 1000050 rows give 10000 batches of
// 100 and a last one of 50. Phase two enumerates the day and prints the row count, the time and
// the growth of the peak resident size.
void ThroughPersistency(const std::string& name, db::Connection& connection,
                        const std::vector<CommonStatisticsHistoryRecord>& rows) {
    StatisticsHistoryPersistencySql history(connection);
    const auto start = std::chrono::steady_clock::now();
    connection.Begin();
    const std::span<const CommonStatisticsHistoryRecord> all(rows);
    for (size_t offset = 0; offset < all.size(); offset += 100) {
        history.InsertCommonStatisticsHistoryRecords(all.subspan(offset, std::min<size_t>(100, all.size() - offset)));
    }
    connection.Commit();
    Report(name + " persistency", CountRows(connection), Seconds(start));

    // Resetting before taking the baseline makes the later difference the growth during
    // enumeration alone.
    ResetPeak();
    const int64_t before = PeakKib();
    const auto readStart = std::chrono::steady_clock::now();
    auto entries = history.EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(
        UnixTime::FromSeconds(kBenchDay), OptionalValue<int32_t>());
    std::string token, installation;
    StatisticsBookkeeping bookkeeping;
    int64_t read = 0;
    while (entries->Next(token, installation, bookkeeping)) ++read;
    Report(name + " enumeration", read, Seconds(readStart));
    std::printf("%-36s %10lld KiB more at the peak\n", (name + " enumeration memory").c_str(),
                static_cast<long long>(PeakKib() - before));
}

// A failing command is only reported. The run continues, and the following count shows whatever
// the loader got in.
void RunShell(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

}  // namespace

// Builds the column list for LOAD DATA by visiting a blank record, so it follows the same order
// WriteCsv uses when tableOrder is false.
int main() {
    const int64_t count = BenchRows();
    ScratchFolder folder("quindle-history-bench");
    const std::vector<CommonStatisticsHistoryRecord> rows = MakeRows(count);
    const SchemaDefinition schema = DeclareStatisticsHistoryDatabaseSchema();
    std::vector<std::string> names;
    EntityColumnVisitor collect(std::string(), names);
    CommonStatisticsHistoryRecord blank;
    CommonHistoryRowColumns(collect, blank);
    std::string columnList;
    // Joins the names with ", ", with no separator before the first one.
    for (const std::string& name : names) columnList += (columnList.empty() ? "" : ", ") + name;

    {
        // The SQLite initializer lives only for this block, which covers both SQLite measurements.
        db::SQLiteInitializer initializer(0);
        const std::string file = (folder.Path() / "layer.db").string();
        auto connection = db::OpenConnectionFromUri("sqlite://" + file);
        CreateSqliteSchema(schema, *connection, true);
        CreateSqliteIndexes(schema, *connection);
        ThroughPersistency("SQLite", *connection, rows);

        const std::string shellFile = (folder.Path() / "shell.db").string();
        {
            // This scope closes the schema connection before the sqlite3 shell opens the same
            // file.
            auto shell = db::OpenConnectionFromUri("sqlite://" + shellFile);
            CreateSqliteSchema(schema, *shell, true);
            CreateSqliteIndexes(schema, *shell);
        }
        // Table order is used because .import fills every column in the table's own order.
        const std::string csv = WriteCsv(rows, folder.Path(), true);
        const auto start = std::chrono::steady_clock::now();
        // The time covers starting the sqlite3 process and its whole import.
        RunShell("sqlite3 '" + shellFile + "' '.import --csv " + csv + " CommonStatisticsHistory'");
        Report("SQLite .import", CountRows(*db::OpenConnectionFromUri("sqlite://" + shellFile)), Seconds(start));
    }

    const char* uri = std::getenv("QUINDLE_TEST_MYSQL_URI");
    // A variable set to an empty value is treated as unset, and the MariaDB pair is skipped.
    if (uri == nullptr || *uri == '\0') {
        std::printf("MariaDB skipped: QUINDLE_TEST_MYSQL_URI is not set\n");
        return 0;
    }
    db::MySqlInitializer initializer;
    auto connection = db::OpenConnectionFromUri(uri);
    // Both tables are dropped so ApplyMySqlSchema starts from nothing on every run.
    db::PrepareSqlText(*connection, "DROP TABLE IF EXISTS CommonStatisticsHistory, PluginStatisticsHistory")->Execute();
    ApplyMySqlSchema(schema, *connection);
    ThroughPersistency("MariaDB", *connection, rows);

    // Clears the rows the persistency wrote, so the loader's count stands on its own.
    db::PrepareSqlText(*connection, "DELETE FROM CommonStatisticsHistory")->Execute();
    const std::string csv = WriteCsv(rows, folder.Path(), false);
    const db::ConnectionParameters p = db::ConnectionParameters::FromUri(uri);
    // The password reaches the client through MYSQL_PWD rather than its arguments, and it is
    // removed once the loader has run.
    setenv("MYSQL_PWD", p.password.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    // --no-defaults ignores option files, and --local-infile=1 allows the client to send the local
    // CSV. The explicit column list maps each CSV field to the persistency's column order.
    RunShell("mariadb --no-defaults --local-infile=1 -h " + p.host + " -P " + std::to_string(p.port) + " -u " + p.user +
             " " + p.database + " -e \"LOAD DATA LOCAL INFILE '" + csv +
             "' INTO TABLE CommonStatisticsHistory FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\\\"' (" +
             columnList + ")\"");
    unsetenv("MYSQL_PWD");
    Report("MariaDB LOAD DATA", CountRows(*connection), Seconds(start));
    return 0;
}
