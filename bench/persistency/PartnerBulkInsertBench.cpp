// The partner migration's bulk writers (identities 200 a statement, versions
// of 29 columns 50 a statement, through the statement kit and the partner
// persistency) side by side with raw multi-row inserts of the same rows into
// the same tables through the database layer alone, on SQLite and on
// MariaDB: the ratio is what the kit and the row kinds cost.
//
// Fair to both sides: the rows are made once before any timing, both sides
// write the same values in the same statement sizes inside one transaction,
// the tables are emptied outside the timing, and each run is checked
// (row counts) outside the timing.
//
//   QUINDLE_BENCH_ROWS         partner versions (default 100000)
//   QUINDLE_BENCH_REPETITIONS  runs per figure (default 5)
//   QUINDLE_TEST_MYSQL_URI     the MariaDB server (scripts/test-peers start DIR
//                              bench); without it the MySQL pair is skipped
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/MySqlSession.h"
#include "db/QueryDescription.h"
#include "db/SQLiteInitializer.h"
#include "db/Transaction.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/schema/SqliteSchema.h"
#include "persistency/sql/PartnerPersistencySql.h"

namespace {

// Times two ways of loading the same generated partner rows into the Partner and PartnerVersion
// tables, on SQLite and, when a server URI is set, on MariaDB. Rows() builds the row set on first
// use and keeps it. RunSide opens and prepares one connection. Each timed iteration empties the
// tables with timing paused, then loads either through PartnerPersistencySql's batch writers or
// through hand-built multi-row InsertQuery statements, then counts the rows with timing paused
// again. Both loaders send full batches first and finish any remainder with single-row statements,
// ids before versions.
constexpr size_t kIdBatch = 200;
// Each version row binds 29 values, so a full batch of 50 rows binds 1450 parameters in one
// statement.
constexpr size_t kVersionBatch = 50;

// Unset, unparsable, zero and negative values all give the fallback, because atoll returns 0 for
// text it cannot read. For example "abc" and "-5" both give fallback, while "12x" gives 12.
int64_t EnvironmentNumber(const char* name, int64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atoll(text) > 0 ? std::atoll(text) : fallback;
}

// Generation and the check in Loaded both use this count, so the expected total matches the rows
// written.
size_t RowCount() { return static_cast<size_t>(EnvironmentNumber("QUINDLE_BENCH_ROWS", 100000)); }

// Built on the first call and held in a function-local static, so every later call returns the
// same vector. Row n gets id n+1, so ids run from 1 to RowCount with no gaps. Row 0 has Id 1, Name
// "partner-1", ExternalCode "ext-1" and Flags 1. Row 999 has id 1000, ExternalCode "ext-0" and
// Flags 8, since 1000 % 32 is 8. LocationId 1 matches the LocationInfo row that Prepare
// guarantees.
const std::vector<PartnerRow>& Rows() {
    static const std::vector<PartnerRow> rows = [] {
        std::vector<PartnerRow> made(RowCount());
        for (size_t n = 0; n < made.size(); ++n) {
            PartnerRow& row = made[n];
            const auto id = static_cast<int32_t>(n + 1);
            row.Id = id;
            row.PartnerId = id;
            row.CreationTime = 1600000000 + id;
            row.ActiveSince = 1600000000 + id;
            row.ActiveUntil = 2147483647;
            row.Name = "partner-" + std::to_string(id);
            row.Level = 5;
            row.ServiceTypes = 1;
            row.State = 2;
            row.LocationId = 1;
            row.Origin = 1;
            row.Token = "token-" + std::to_string(id);
            row.ExternalCode = "ext-" + std::to_string(id % 1000);
            row.Flags = static_cast<uint32_t>(id % 32);
            row.MailFrom = "mail" + std::to_string(id) + "@example.com";
        }
        return made;
    }();
    return rows;
}

// Builds a fresh contiguous vector of the partner ids on each call, so LoadThroughPartnerWriters
// can take std::span slices of it.
std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    for (const PartnerRow& row : Rows()) ids.push_back(row.PartnerId);
    return ids;
}

// The static folder is created once and shared, so both SQLite sides open the same partners.db.
const std::filesystem::path& Folder() {
    static const ScratchFolder folder("quindle-bench-partners");
    return folder.Path();
}

// The columns of the full version row, in its order.
const std::vector<std::string> kWideColumns = {
    "Id", "CreationTime", "ActiveSince", "ActiveUntil", "RemovalTime", "PartnerId", "ParentId", "Name",
    "Level", "ChildServiceTypes", "ServiceTypes", "State", "LocationId", "ExternalCode", "Flags",
    "PrivateFlags", "TrialRegistrationTime", "TrialExpirationTime", "RegionId", "ResponsibleUserId",
    "MailFrom", "MailingOption", "Origin", "Token", "TakeoverToken", "MaxAllowedUpdateVersion", "Company",
    "ExternalProperties", "FeaturesRestrictions"};

// Binds one row to consecutive parameters starting at first, in kWideColumns order. Both lambdas
// advance the shared index n whether they bind a value or NULL, so each column uses exactly one
// parameter. Row k of a batch therefore starts at k*29+1; for example, row 2 starts at 59.
void BindWideRow(db::Statement& statement, int32_t first, const PartnerRow& r) {
    int32_t n = first;
    auto optionalInt = [&](bool present, int64_t value) {
        if (present) {
            statement.SetInt64(n++, value);
        } else {
            statement.SetNull(n++);
        }
    };
    auto optionalText = [&](const OptionalValue<std::string>& value) {
        if (value.IsPresent()) {
            statement.SetString(n++, value.Value());
        } else {
            statement.SetNull(n++);
        }
    };
    statement.SetInt64(n++, r.Id);
    statement.SetInt64(n++, r.CreationTime);
    statement.SetInt64(n++, r.ActiveSince);
    statement.SetInt64(n++, r.ActiveUntil);
    statement.SetInt64(n++, r.RemovalTime);
    statement.SetInt64(n++, r.PartnerId);
    optionalInt(r.ParentId.IsPresent(), r.ParentId.Value());
    statement.SetString(n++, r.Name);
    statement.SetInt64(n++, r.Level);
    statement.SetInt64(n++, r.ChildServiceTypes);
    statement.SetInt64(n++, r.ServiceTypes);
    statement.SetInt64(n++, r.State);
    statement.SetInt64(n++, r.LocationId);
    optionalText(r.ExternalCode);
    optionalInt(r.Flags.IsPresent(), r.Flags.Value());
    optionalInt(r.PrivateFlags.IsPresent(), r.PrivateFlags.Value());
    optionalInt(r.TrialRegistrationTime.IsPresent(), r.TrialRegistrationTime.Value());
    optionalInt(r.TrialExpirationTime.IsPresent(), r.TrialExpirationTime.Value());
    optionalInt(r.RegionId.IsPresent(), r.RegionId.Value());
    optionalInt(r.ResponsibleUserId.IsPresent(), r.ResponsibleUserId.Value());
    optionalText(r.MailFrom);
    optionalInt(r.MailingOption.IsPresent(), r.MailingOption.Value());
    statement.SetInt64(n++, r.Origin);
    statement.SetString(n++, r.Token);
    optionalText(r.TakeoverToken);
    optionalText(r.MaxAllowedUpdateVersion);
    // The last three columns (Company, ExternalProperties, FeaturesRestrictions) are bound NULL
    // for every row.
    statement.SetNull(n++);
    statement.SetNull(n++);
    statement.SetNull(n++);
}

// Everything runs in one transaction that is committed only after the last insert. For example,
// 1234 rows give 6 id batches covering 1200 ids plus 34 single-id calls, then 24 version batches
// covering 1200 rows plus 34 single-row calls.
void LoadThroughPartnerWriters(db::Connection& connection) {
    PartnerPersistencySql partners(connection);
    const std::vector<int32_t> ids = Ids();
    const std::vector<PartnerRow>& rows = Rows();
    db::Transaction transaction(connection, "partner migration");
    size_t n = 0;
    // The condition admits only full batches. When it fails, n marks where the remainder starts,
    // and the next loop continues from there.
    for (; n + kIdBatch <= ids.size(); n += kIdBatch) partners.InsertPartnerIdRows(std::span(ids).subspan(n, kIdBatch));
    for (; n < ids.size(); ++n) partners.InsertPartnerIdRow(ids[n]);
    n = 0;
    for (; n + kVersionBatch <= rows.size(); n += kVersionBatch) {
        partners.InsertPartnerVersionRows(std::span(rows).subspan(n, kVersionBatch));
    }
    for (; n < rows.size(); ++n) partners.InsertPartnerVersionRow(rows[n]);
    transaction.Commit();
}

// Hand-builds the statements the writers would use: one batch and one single-row InsertQuery per
// table. Each is prepared once and re-bound for every execution, so only binding and execution
// repeat inside the loops. The same transaction shape and batch sizes as the writer side keep the
// comparison even.
void LoadRaw(db::Connection& connection) {
    const std::vector<PartnerRow>& rows = Rows();
    const db::InsertQuery idBatch(db::InsertMode::Insert, "Partner", {"Id"}, kIdBatch);
    const db::InsertQuery idSingle(db::InsertMode::Insert, "Partner", {"Id"}, 1);
    const db::InsertQuery wideBatch(db::InsertMode::Insert, "PartnerVersion", kWideColumns, kVersionBatch);
    const db::InsertQuery wideSingle(db::InsertMode::Insert, "PartnerVersion", kWideColumns, 1);
    // The 29 columns per row give the parameter stride between rows of a batch.
    const auto width = static_cast<int32_t>(kWideColumns.size());
    db::Transaction transaction(connection, "raw");
    size_t n = 0;
    {
        // This block ends the lifetime of both Partner statements before the PartnerVersion
        // statements are prepared.
        auto statement = connection.Prepare(idBatch);
        for (; n + kIdBatch <= rows.size(); n += kIdBatch) {
            for (size_t k = 0; k < kIdBatch; ++k) statement->SetInt64(static_cast<int32_t>(k) + 1, rows[n + k].PartnerId);
            statement->Execute();
        }
        auto single = connection.Prepare(idSingle);
        for (; n < rows.size(); ++n) {
            single->SetInt64(1, rows[n].PartnerId);
            single->Execute();
        }
    }
    n = 0;
    auto statement = connection.Prepare(wideBatch);
    for (; n + kVersionBatch <= rows.size(); n += kVersionBatch) {
        for (size_t k = 0; k < kVersionBatch; ++k) {
            // Row k's parameters start at k*29+1, so row 0 uses 1 to 29 and row 1 uses 30 to 58.
            BindWideRow(*statement, static_cast<int32_t>(k) * width + 1, rows[n + k]);
        }
        statement->Execute();
    }
    auto single = connection.Prepare(wideSingle);
    for (; n < rows.size(); ++n) {
        BindWideRow(*single, 1, rows[n]);
        single->Execute();
    }
    transaction.Commit();
}

// Returns -1 when the query yields no row, which can never equal the positive expected count.
int64_t Count(db::Connection& connection, const std::string& table) {
    auto rows = db::PrepareSqlText(connection, "SELECT COUNT(*) FROM " + table)->Execute();
    return rows->Next() ? rows->GetInt64(0).Value() : -1;
}

// Both tables must hold exactly RowCount rows. Otherwise the run is marked as an error, and
// RunSide leaves its loop.
bool Loaded(benchmark::State& state, db::Connection& connection, const std::string& ids, const std::string& rows) {
    const auto expected = static_cast<int64_t>(RowCount());
    if (Count(connection, ids) == expected && Count(connection, rows) == expected) return true;
    state.SkipWithError("the tables do not hold the rows");
    return false;
}

// Versions are deleted before ids, the reverse of the order in which both loaders insert them.
void Empty(db::Connection& connection) {
    for (const char* table : {"PartnerVersion", "Partner"}) {
        db::PrepareSqlText(connection, std::string("DELETE FROM ") + table)->Execute();
    }
}

// Creates the schema for the chosen back-end; on SQLite the tables are created first and the
// indexes after. It then clears rows left by earlier runs and adds LocationInfo row 1, which every
// generated row refers to, unless the table already has rows.
void Prepare(db::Connection& connection, bool mySql) {
    const SchemaDefinition schema = DeclareManagementDatabaseSchema();
    if (mySql) {
        ApplyMySqlSchema(schema, connection);
    } else {
        CreateSqliteSchema(schema, connection, true);
        CreateSqliteIndexes(schema, connection);
    }
    db::PrepareSqlText(connection, "DELETE FROM PartnerVersion")->Execute();
    db::PrepareSqlText(connection, "DELETE FROM Partner")->Execute();
    if (Count(connection, "LocationInfo") == 0) {
        db::PrepareSqlText(connection, "INSERT INTO LocationInfo(Id, Name) VALUES (1, 'Default')")->Execute();
    }
}

std::unique_ptr<db::Connection> OpenSqlite() {
    db::ConnectionParameters parameters;
    parameters.database = (Folder() / "partners.db").string();
    auto connection = db::SqliteConnectionFactory().CreateConnection(parameters);
    connection->Connect();
    return connection;
}

// Returns an empty string when the variable is unset. RunSide treats empty as a skip, so a
// variable set to an empty value is skipped as well.
std::string MySqlUri() {
    const char* uri = std::getenv("QUINDLE_TEST_MYSQL_URI");
    return uri == nullptr ? std::string() : std::string(uri);
}

std::unique_ptr<db::Connection> Open(bool mySql) {
    return mySql ? db::OpenConnectionFromUri(MySqlUri()) : OpenSqlite();
}

// Both library initializers are held for the whole run whatever the side. Because main sets
// Iterations(1), the loop body runs once per repetition, and the connection and schema are set up
// once per repetition outside the loop.
void RunSide(benchmark::State& state, bool mySql, bool throughWriters) {
    if (mySql && MySqlUri().empty()) {
        state.SkipWithError("QUINDLE_TEST_MYSQL_URI is not set");
        return;
    }
    db::SQLiteInitializer sqlite(0);
    db::MySqlInitializer mySqlLibrary;
    auto connection = Open(mySql);
    Prepare(*connection, mySql);
    for (auto _ : state) {
        state.PauseTiming();
        Empty(*connection);
        state.ResumeTiming();
        if (throughWriters) {
            LoadThroughPartnerWriters(*connection);
        } else {
            LoadRaw(*connection);
        }
        state.PauseTiming();
        const bool loaded = Loaded(state, *connection, "Partner", "PartnerVersion");
        state.ResumeTiming();
        // Stops after a failed check; SkipWithError has already been recorded by Loaded.
        if (!loaded) break;
    }
    // With kIsIterationInvariantRate the row count is multiplied by the iterations and divided by
    // the measured time, which gives versions written per second.
    state.counters["versions/s"] =
        benchmark::Counter(static_cast<double>(RowCount()), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Registers each back-end and loader pair as a closure holding its entry by value. Each pair runs
// as one iteration repeated QUINDLE_BENCH_REPETITIONS times. Only the aggregates are reported, in
// milliseconds of wall-clock time.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto repetitions = static_cast<int>(EnvironmentNumber("QUINDLE_BENCH_REPETITIONS", 5));
    const struct {
        const char* name;
        bool mySql;
        bool writers;
    } sides[] = {{"SqlitePartnerWriters", false, true},
                 {"SqliteRawMultiRowInsert", false, false},
                 {"MySqlPartnerWriters", true, true},
                 {"MySqlRawMultiRowInsert", true, false}};
    for (const auto& side : sides) {
        benchmark::RegisterBenchmark(side.name, [side](benchmark::State& state) {
            RunSide(state, side.mySql, side.writers);
        })
            ->Iterations(1)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
