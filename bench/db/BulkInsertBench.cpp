// Bulk insert of a 10-column table through the database layer (multi-row
// inserts of 100 rows in one transaction), side by side with the bulk
// loaders of each back-end: the sqlite3 shell's ".import" and MariaDB's
// "LOAD DATA LOCAL INFILE", on the same rows.
//
//   QUINDLE_BENCH_ROWS   rows to load (default 1000000)
//   QUINDLE_TEST_MYSQL_URI  the MariaDB server (scripts/test-peers); without
//                        it the MySQL pair is skipped
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/QueryDescription.h"
#include "db/SQLiteInitializer.h"
#include "db/MySqlSession.h"
#include "db/Transaction.h"

namespace {

constexpr int32_t kBatch = 100;
const std::vector<std::string> kColumns = {"Id", "A", "B", "C", "D", "E", "F", "G", "H", "I"};

int64_t RowCount() {
    const char* rows = std::getenv("QUINDLE_BENCH_ROWS");
    return rows != nullptr ? std::atoll(rows) : 1000000;
}

struct Row {
    int64_t id;
    int32_t a;
    int64_t b;
    std::string c;
    std::string d;
    double e;
    int32_t f;
    std::string g;
    int64_t h;
    int32_t i;
};

std::string Numbered(const char* prefix, int64_t n) {
    std::string text(prefix);
    text.append(std::to_string(n));
    return text;
}

Row MakeRow(int64_t n) {
    return Row{n + 1,
               static_cast<int32_t>(n % 1000),
               n * 7919,
               Numbered("name-", n),
               Numbered("some longer text for row number ", n),
               static_cast<double>(n) / 8,
               static_cast<int32_t>(n % 3),
               Numbered("g", n % 97),
               1700000000 + n,
               static_cast<int32_t>(n % 2)};
}

const std::filesystem::path& Folder() {
    static const ScratchFolder folder("quindle-bench-db");
    return folder.Path();
}

// The rows as CSV, written once.
std::string CsvFile() {
    static const std::string path = [] {
        const std::string file = (Folder() / "rows.csv").string();
        std::ofstream out(file);
        for (int64_t n = 0; n < RowCount(); ++n) {
            const Row r = MakeRow(n);
            out << r.id << ',' << r.a << ',' << r.b << ",\"" << r.c << "\",\"" << r.d << "\"," << r.e << ','
                << r.f << ",\"" << r.g << "\"," << r.h << ',' << r.i << '\n';
        }
        return file;
    }();
    return path;
}

const char* kSqliteTable =
    "CREATE TABLE T(Id INTEGER PRIMARY KEY, A INTEGER, B INTEGER, C TEXT, D TEXT, E REAL, F INTEGER, "
    "G TEXT, H INTEGER, I INTEGER)";
const char* kMySqlTable =
    "CREATE TABLE T(Id BIGINT PRIMARY KEY, A INTEGER, B BIGINT, C VARCHAR(40), D VARCHAR(80), E DOUBLE, "
    "F INTEGER, G VARCHAR(10), H BIGINT, I INTEGER) ENGINE=InnoDB";

void BindRow(db::Statement& statement, int32_t first, const Row& r) {
    statement.SetInt64(first, r.id);
    statement.SetInt32(first + 1, r.a);
    statement.SetInt64(first + 2, r.b);
    statement.SetString(first + 3, r.c);
    statement.SetString(first + 4, r.d);
    statement.SetDouble(first + 5, r.e);
    statement.SetInt32(first + 6, r.f);
    statement.SetString(first + 7, r.g);
    statement.SetInt64(first + 8, r.h);
    statement.SetInt32(first + 9, r.i);
}

void LoadThroughLayer(db::Connection& connection) {
    const db::InsertQuery batch(db::InsertMode::Insert, "T", kColumns, kBatch);
    const db::InsertQuery single(db::InsertMode::Insert, "T", kColumns, 1);
    db::Transaction transaction(connection, "bulk insert");
    auto statement = connection.Prepare(batch);
    const int64_t rows = RowCount();
    int64_t n = 0;
    for (; n + kBatch <= rows; n += kBatch) {
        for (int32_t k = 0; k < kBatch; ++k) {
            BindRow(*statement, k * 10 + 1, MakeRow(n + k));
        }
        statement->Execute();
    }
    auto rest = connection.Prepare(single);
    for (; n < rows; ++n) {
        BindRow(*rest, 1, MakeRow(n));
        rest->Execute();
    }
    transaction.Commit();
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

void SqliteLayer(benchmark::State& state) {
    db::SQLiteInitializer initializer(0);
    for (auto _ : state) {
        const std::string file = (Folder() / "layer.db").string();
        std::filesystem::remove(file);
        db::ConnectionParameters parameters;
        parameters.database = file;
        auto connection = db::SqliteConnectionFactory().CreateConnection(parameters);
        connection->Connect();
        db::PrepareSqlText(*connection, kSqliteTable)->Execute();
        LoadThroughLayer(*connection);
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(RowCount()), benchmark::Counter::kIsRate);
}

void SqliteShellImport(benchmark::State& state) {
    const std::string csv = CsvFile();
    for (auto _ : state) {
        const std::string file = (Folder() / "shell.db").string();
        std::filesystem::remove(file);
        Run("sqlite3 '" + file + "' '" + kSqliteTable + "' '.mode csv' '.import " + csv + " T'");
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(RowCount()), benchmark::Counter::kIsRate);
}

std::string MySqlUri() {
    const char* uri = std::getenv("QUINDLE_TEST_MYSQL_URI");
    return uri == nullptr ? std::string() : std::string(uri);
}

void ResetMySqlTable(db::Connection& connection) {
    db::PrepareSqlText(connection, "DROP TABLE IF EXISTS T")->Execute();
    db::PrepareSqlText(connection, kMySqlTable)->Execute();
}

void MySqlLayer(benchmark::State& state) {
    if (MySqlUri().empty()) {
        state.SkipWithError("QUINDLE_TEST_MYSQL_URI is not set");
        return;
    }
    db::MySqlInitializer initializer;
    for (auto _ : state) {
        state.PauseTiming();
        auto connection = db::OpenConnectionFromUri(MySqlUri());
        ResetMySqlTable(*connection);
        state.ResumeTiming();
        LoadThroughLayer(*connection);
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(RowCount()), benchmark::Counter::kIsRate);
}

void MySqlLoadData(benchmark::State& state) {
    if (MySqlUri().empty()) {
        state.SkipWithError("QUINDLE_TEST_MYSQL_URI is not set");
        return;
    }
    db::MySqlInitializer initializer;
    const std::string csv = CsvFile();
    const db::ConnectionParameters p = db::ConnectionParameters::FromUri(MySqlUri());
    // The password goes through the environment, not the command line.
    setenv("MYSQL_PWD", p.password.c_str(), 1);
    for (auto _ : state) {
        state.PauseTiming();
        auto connection = db::OpenConnectionFromUri(MySqlUri());
        ResetMySqlTable(*connection);
        state.ResumeTiming();
        Run("mariadb --no-defaults --local-infile=1 -h " + p.host + " -P " + std::to_string(p.port) + " -u " +
            p.user + " " + p.database + " -e \"LOAD DATA LOCAL INFILE '" + csv +
            "' INTO TABLE T FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\\\"'\"");
    }
    unsetenv("MYSQL_PWD");
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(RowCount()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(SqliteLayer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SqliteShellImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MySqlLayer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MySqlLoadData)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
