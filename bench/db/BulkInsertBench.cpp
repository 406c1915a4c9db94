// Bulk insert of a 10-column table through the database layer (multi-row
// inserts of 100 rows in one transaction), side by side with the bulk
// loaders of each back-end: the sqlite3 shell's ".import" and MariaDB's
// "LOAD DATA LOCAL INFILE", on the same rows.
//
// Fair to both sides: the rows are generated once, before any timing; the
// loaders read a CSV of exactly those values (doubles written so that they
// read back bit for bit); after each run the loaded table is checked against
// the rows, outside the timing; and each figure is the median of several
// runs. For MariaDB start the server sized as an installation would be:
// scripts/test-peers start DIR bench.
//
//   QUINDLE_BENCH_ROWS         rows to load (default 1000000)
//   QUINDLE_BENCH_REPETITIONS  runs per figure (default 5)
//   QUINDLE_TEST_MYSQL_URI     the MariaDB server (scripts/test-peers); without
//                              it the MySQL pair is skipped
//   QUINDLE_TEST_MYSQL_PIDFILE the server's pid file: the MySQL pair then also
//                              counts the server's CPU seconds a load (server_s)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/ProcessCpu.h"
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

int64_t EnvironmentNumber(const char* name, int64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atoll(text) > 0 ? std::atoll(text) : fallback;
}

int64_t RowCount() { return EnvironmentNumber("QUINDLE_BENCH_ROWS", 1000000); }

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

// Every row, made once and shared by both sides, so that neither side pays
// for making them.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> made;
        made.reserve(static_cast<size_t>(RowCount()));
        for (int64_t n = 0; n < RowCount(); ++n) made.push_back(MakeRow(n));
        return made;
    }();
    return rows;
}

const std::filesystem::path& Folder() {
    static const ScratchFolder folder("quindle-bench-db");
    return folder.Path();
}

// Seventeen significant digits read back as the same double.
std::string ExactDouble(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The rows as CSV, written once.
std::string CsvFile() {
    static const std::string path = [] {
        const std::string file = (Folder() / "rows.csv").string();
        std::ofstream out(file);
        for (const Row& r : Rows()) {
            out << r.id << ',' << r.a << ',' << r.b << ",\"" << r.c << "\",\"" << r.d << "\","
                << ExactDouble(r.e) << ',' << r.f << ",\"" << r.g << "\"," << r.h << ',' << r.i << '\n';
        }
        if (!out.flush()) throw std::runtime_error("cannot write " + file);
        return file;
    }();
    return path;
}

// Sums that change when a row or a character is lost on the way in, and the
// number of doubles that did not arrive bit for bit (E is (Id - 1) / 8 in
// every row; a sum would not do, as rounding to fewer digits goes up and
// down in turn and cancels out).
struct TableSums {
    int64_t rows = 0;
    int64_t b = 0;
    int64_t h = 0;
    int64_t textLength = 0;
    int64_t wrongDoubles = 0;
    bool operator==(const TableSums&) const = default;
};

TableSums ExpectedSums() {
    TableSums sums;
    for (const Row& r : Rows()) {
        sums.rows += 1;
        sums.b += r.b;
        sums.h += r.h;
        sums.textLength += static_cast<int64_t>(r.c.size() + r.d.size() + r.g.size());
        if (r.e != static_cast<double>(r.id - 1) / 8) sums.wrongDoubles += 1;
    }
    return sums;
}

TableSums LoadedSums(db::Connection& connection) {
    auto rows = db::PrepareSqlText(connection,
                                   "SELECT COUNT(*), SUM(B), SUM(H), SUM(LENGTH(C) + LENGTH(D) + LENGTH(G)), "
                                   "SUM(CASE WHEN E = (Id - 1) / 8.0 THEN 0 ELSE 1 END) FROM T")
                    ->Execute();
    TableSums sums;
    if (rows->Next()) {
        sums.rows = rows->GetInt64(0).Value();
        sums.b = rows->GetInt64(1).Value();
        sums.h = rows->GetInt64(2).Value();
        sums.textLength = rows->GetInt64(3).Value();
        sums.wrongDoubles = rows->GetInt64(4).Value();
    }
    return sums;
}

// False (and the benchmark marked failed) when the table does not hold
// exactly the rows.
bool Loaded(benchmark::State& state, db::Connection& connection) {
    static const TableSums expected = ExpectedSums();
    if (LoadedSums(connection) == expected) return true;
    state.SkipWithError("the loaded table differs from the rows");
    return false;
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
    const std::vector<Row>& rows = Rows();
    size_t n = 0;
    for (; n + kBatch <= rows.size(); n += kBatch) {
        for (int32_t k = 0; k < kBatch; ++k) {
            BindRow(*statement, k * 10 + 1, rows[n + static_cast<size_t>(k)]);
        }
        statement->Execute();
    }
    auto rest = connection.Prepare(single);
    for (; n < rows.size(); ++n) {
        BindRow(*rest, 1, rows[n]);
        rest->Execute();
    }
    transaction.Commit();
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

void CountRows(benchmark::State& state) {
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(RowCount()), benchmark::Counter::kIsRate);
}

std::unique_ptr<db::Connection> OpenSqlite(const std::string& file) {
    db::ConnectionParameters parameters;
    parameters.database = file;
    auto connection = db::SqliteConnectionFactory().CreateConnection(parameters);
    connection->Connect();
    return connection;
}

// Both SQLite sides start from no file and create the table inside the
// timing.
void SqliteLayer(benchmark::State& state) {
    db::SQLiteInitializer initializer(0);
    const std::string file = (Folder() / "layer.db").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(file);
        state.ResumeTiming();
        auto connection = OpenSqlite(file);
        db::PrepareSqlText(*connection, kSqliteTable)->Execute();
        LoadThroughLayer(*connection);
        state.PauseTiming();
        if (!Loaded(state, *connection)) break;
        state.ResumeTiming();
    }
    CountRows(state);
}

void SqliteShellImport(benchmark::State& state) {
    db::SQLiteInitializer initializer(0);
    const std::string csv = CsvFile();
    const std::string file = (Folder() / "shell.db").string();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(file);
        state.ResumeTiming();
        Run("sqlite3 '" + file + "' '" + kSqliteTable + "' '.mode csv' '.import " + csv + " T'");
        state.PauseTiming();
        if (!Loaded(state, *OpenSqlite(file))) break;
        state.ResumeTiming();
    }
    CountRows(state);
}

std::string MySqlUri() {
    const char* uri = std::getenv("QUINDLE_TEST_MYSQL_URI");
    return uri == nullptr ? std::string() : std::string(uri);
}

// The server's CPU seconds of each timed load, averaged over the runs.
class ServerCpuCounter {
public:
    void Start() { m_start = ProcessCpu::Now(); }
    void Stop() {
        m_seconds += (ProcessCpu::Now() - m_start).server;
        ++m_runs;
    }
    void Report(benchmark::State& state) const {
        if (m_runs > 0) state.counters["server_s"] = m_seconds / m_runs;
    }

private:
    ProcessCpu m_start;
    double m_seconds = 0;
    int m_runs = 0;
};

void ResetMySqlTable(db::Connection& connection) {
    db::PrepareSqlText(connection, "DROP TABLE IF EXISTS T")->Execute();
    db::PrepareSqlText(connection, kMySqlTable)->Execute();
}

// Both MariaDB sides get an empty table before the timing starts.
void MySqlLayer(benchmark::State& state) {
    if (MySqlUri().empty()) {
        state.SkipWithError("QUINDLE_TEST_MYSQL_URI is not set");
        return;
    }
    db::MySqlInitializer initializer;
    ServerCpuCounter serverCpu;
    for (auto _ : state) {
        state.PauseTiming();
        auto connection = db::OpenConnectionFromUri(MySqlUri());
        ResetMySqlTable(*connection);
        serverCpu.Start();
        state.ResumeTiming();
        LoadThroughLayer(*connection);
        state.PauseTiming();
        serverCpu.Stop();
        if (!Loaded(state, *connection)) break;
        state.ResumeTiming();
    }
    serverCpu.Report(state);
    CountRows(state);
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
    ServerCpuCounter serverCpu;
    for (auto _ : state) {
        state.PauseTiming();
        auto connection = db::OpenConnectionFromUri(MySqlUri());
        ResetMySqlTable(*connection);
        serverCpu.Start();
        state.ResumeTiming();
        Run("mariadb --no-defaults --local-infile=1 -h " + p.host + " -P " + std::to_string(p.port) + " -u " +
            p.user + " " + p.database + " -e \"LOAD DATA LOCAL INFILE '" + csv +
            "' INTO TABLE T FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\\\"'\"");
        state.PauseTiming();
        serverCpu.Stop();
        if (!Loaded(state, *connection)) break;
        state.ResumeTiming();
    }
    serverCpu.Report(state);
    unsetenv("MYSQL_PWD");
    CountRows(state);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // One load is one run; the figure is the median of several runs.
    const auto repetitions = static_cast<int>(EnvironmentNumber("QUINDLE_BENCH_REPETITIONS", 5));
    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {"SqliteLayer", &SqliteLayer},
        {"SqliteShellImport", &SqliteShellImport},
        {"MySqlLayer", &MySqlLayer},
        {"MySqlLoadData", &MySqlLoadData},
    };
    for (const auto& [name, function] : benchmarks) {
        benchmark::RegisterBenchmark(name, function)
            ->Iterations(1)
            ->Repetitions(repetitions)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // Made before any timing starts.
    Rows();
    CsvFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
