// "cloud.sql.migration" of a large generated CodeBase database (accounts,
// account nodes and twice as many audit records) into SQLite files and into
// MariaDB, table by table, side by side with the path that needs no program
// of ours: pgdbf turning the same table files (copied as .dbf/.fpt) into
// tab-separated rows, loaded by the sqlite3 shell's ".import" and by the
// mariadb client's "LOAD DATA LOCAL INFILE".
//
// Each migration runs in a child process of its own with its console lines
// discarded, so that the peak memory printed beside it is the migration's
// own (the generator's tables stay out of it); each load starts from a new
// database; every result is counted. The two statistics-history steps run
// last, over the migrated accounts and an empty history: their cost is
// that of reading the account table. A whole run (every table, the other
// source tables empty) follows on SQLite: its peak is what an operator's
// run needs, where all five target connections stay open together.
//
//   QUINDLE_BENCH_ROWS      accounts and account nodes (default 1000000);
//                           audit records are twice as many
//   QUINDLE_TEST_MYSQL_URI  the MariaDB server (scripts/test-peers start DIR
//                           bench); without it the MariaDB half is skipped
//   QUINDLE_TEST_MYSQL_PIDFILE  the server's pid file: each MariaDB line also
//                           tells the CPU seconds of the server, of this
//                           process and of the loader programs
//   QUINDLE_BENCH_NO_LOADERS  when set, only the migrations run (no pgdbf,
//                           sqlite3 or mariadb client)
//   QUINDLE_BENCH_KEEP      when set, the MariaDB databases are kept at the end
//                           (qbench_migration, qbench_loader) for inspection
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/ProcessCpu.h"
#include "bench/ScratchFolder.h"
#include "codebase/CodeBaseTableFactory.h"
#include "commands/database/SqlMigration.h"
#include "commands/database/migration/SqlMigrationRun.h"
#include "core/config/ConfigFile.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/MySqlSession.h"
#include "db/SQLiteInitializer.h"
#include "persistency/codebase/AccountNodePersistencyCodeBase.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/AccountLabelPersistencyCodeBase.h"
#include "persistency/codebase/AccountProfilePersistencyCodeBase.h"
#include "persistency/codebase/AccountStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/AggregatedStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/AutoDeploymentHistoryPersistencyCodeBase.h"
#include "persistency/codebase/AutoDeploymentPartnerSettingsPersistencyCodeBase.h"
#include "persistency/codebase/CloudJobPersistencyCodeBase.h"
#include "persistency/codebase/CustomColumnPersistencyCodeBase.h"
#include "persistency/codebase/EncryptionKeyFingerprintPersistencyCodeBase.h"
#include "persistency/codebase/EulaPersistencyCodeBase.h"
#include "persistency/codebase/LocationPersistencyCodeBase.h"
#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "persistency/codebase/MultiPurposeTokenPersistencyCodeBase.h"
#include "persistency/codebase/NotificationAmazonSesEmailPersistencyCodeBase.h"
#include "persistency/codebase/NotificationEnginePersistencyCodeBase.h"
#include "persistency/codebase/NotificationRulePersistencyCodeBase.h"
#include "persistency/codebase/NotificationTemplatePersistencyCodeBase.h"
#include "persistency/codebase/NotificationTransportPersistencyCodeBase.h"
#include "persistency/codebase/PartnerOptionPersistencyCodeBase.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/ProductPersistencyCodeBase.h"
#include "persistency/codebase/SalesForceIntegrationPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodeEnvironmentPersistencyCodeBase.h"
#include "persistency/codebase/StorageNodePersistencyCodeBase.h"
#include "persistency/codebase/StoragePersistencyCodeBase.h"
#include "persistency/codebase/UserPersistencyCodeBase.h"
#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"
#include "persistency/codebase/VerbPersistencyCodeBase.h"
#include "persistency/codebase/ViewDeliveryPersistencyCodeBase.h"

namespace {

namespace fs = std::filesystem;

int64_t MigrationBenchRows() {
    const char* text = std::getenv("QUINDLE_BENCH_ROWS");
    // A missing, zero, negative or unparsable QUINDLE_BENCH_ROWS gives the default, because atoll
    // returns 0 for text it cannot read.
    return text != nullptr && std::atoll(text) > 0 ? std::atoll(text) : 1000000;
}

double MigrationBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The benchmark's own peak: generation and the migrations run in this
// process; the loaders are other programs.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The rate is rows divided by wall seconds. For example, 2000000 rows in 8.00 s prints 250000
// rows/s.
void MigrationBenchReport(const std::string& what, int64_t rows, double seconds) {
    std::printf("%-44s %10lld rows %9.2f s %12.0f rows/s\n", what.c_str(), static_cast<long long>(rows), seconds,
                static_cast<double>(rows) / seconds);
    std::fflush(stdout);
}

// Where a load's CPU went: the server, this process, the loader programs.
void MigrationBenchCpuReport(const ProcessCpu& spent) {
    std::printf("%-44s server %.2f s, benchmark %.2f s, loaders %.2f s\n", "  CPU", spent.server, spent.own,
                spent.children);
    std::fflush(stdout);
}

// Runs the command through the shell and collects all of its standard output. A failed popen
// returns an empty string, and a nonzero exit status is only reported on stderr, so callers must
// check results by counting.
std::string MigrationBenchShell(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    // Reads in 4096-byte chunks until fread returns 0, appending exactly the bytes read, so the
    // output is not cut at a chunk boundary.
    for (size_t read; (read = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, read);
    if (pclose(pipe) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return output;
}

// The generated service database: every column filled, texts of varying
// length, a removed account every 1000th.
void GenerateSource(const std::string& folder, int64_t rows) {
    const auto start = std::chrono::steady_clock::now();
    CodeBaseTableFactory tables(folder);
    {
        AccountPersistencyCodeBase accounts(tables, false);
        AccountNodePersistencyCodeBase nodes(tables, false);
        // Ids run from 1 to rows and are narrowed to int32, so rows must stay within int32's range
        // for them to stay distinct.
        for (int64_t n = 1; n <= rows; ++n) {
            const auto id = static_cast<int32_t>(n);
            AccountInfoWithPlacement row;
            AccountInfo& account = row.Account;
            account.Id = id;
            account.Name = NameText(OptionalNonEmptyString("account-" + std::to_string(n)));
            // Passwords repeat every 977 accounts, while names and tokens are unique, so the texts
            // vary in length and content.
            account.Password = NameText(OptionalNonEmptyString("password" + std::to_string(n % 977)));
            account.Token = NameText(OptionalNonEmptyString("token-" + std::to_string(n)));
            // Partner ids cycle over 1..997. For example, n = 996 gives 997 and n = 997 gives 1.
            account.PartnerId = static_cast<int32_t>(1 + n % 997);
            account.ProductId = 1;
            account.CreationTime = UnixTime::FromSeconds(1500000000 + n);
            account.ExpirationTime = UnixTime::FromSeconds(2000000000);
            account.ExpectedBackupSize = n * 4096;
            // Only every 1000th account gets a removal time (n = 1000 gives 1700001000); the
            // others keep 0.
            account.RemovalTime = UnixTime::FromSeconds(n % 1000 == 0 ? 1700000000 + n : 0);
            accounts.StoreWithId(row);
            AccountNodeInfo node;
            node.Id = id;
            node.AccountId = id;
            // Storage node ids cycle over 1..40, and every 10th node reserves 1024.
            node.StorageNodeId = static_cast<int32_t>(1 + n % 40);
            node.StorageNodeGuid = "storage-node-guid-" + std::to_string(n);
            node.ReservedStorage_Obsolete = n % 10 == 0 ? int64_t{1024} : int64_t{0};
            nodes.StoreWithId(node);
        }
        // Both tables are flushed inside this scope, so their persistency objects end before the
        // audit table is written.
        accounts.Flush();
        nodes.Flush();
    }
    {
        ManagementAuditPersistencyCodeBase audit(tables);
        // Twice as many audit records as accounts, 4 seconds apart from 1600000000. The enum
        // fields cycle over 1..161, 1..61 and 1..2.
        for (int64_t n = 0; n < 2 * rows; ++n) {
            AuditActionInfo action;
            action.Timestamp = UnixTime::FromSeconds(1600000000 + n * 4);
            action.EntityPartnerId = static_cast<int32_t>(1 + n % 1000);
            action.Entity = static_cast<AuditActionEntity::Enum>(1 + n % 161);
            action.PartnerId = static_cast<int32_t>(1 + n % 997);
            action.UserId = static_cast<int32_t>(1 + n % 5000);
            action.Operation = static_cast<AuditActionOperation::Enum>(1 + n % 61);
            action.Result = static_cast<AuditActionResult::Enum>(1 + n % 2);
            action.ErrorCode = static_cast<int32_t>(n % 7);
            action.Details = "details of action " + std::to_string(n);
            audit.AddAuditAction(action);
        }
    }
    // Counts rows accounts, rows nodes and 2 * rows audit records, hence 4 * rows.
    MigrationBenchReport("generate the CodeBase source", 4 * rows, MigrationBenchSeconds(start));
}

// The statistics folder with its tables, empty.
void GenerateEmptyStatistics(const std::string& folder) {
    CodeBaseTableFactory tables(folder);
    AccountStatisticsPersistencyCodeBase statistics(tables);
    // Opening creates the statistics tables with no rows, which the history steps later read as an
    // empty history.
    statistics.Open(nullptr);
}

// The comma fold constructs and opens each listed type in turn, left to right, each on the same
// factory.
template <typename... Sources>
void OpenEmptySources(const CodeBaseTableFactory& tables) {
    (Sources(tables).Open(nullptr), ...);
}

// Every other source table of a whole run, empty, as the classes' own opens
// make them; the aggregates in a folder of their own.
void GenerateEmptyOtherSources(const std::string& folder, const std::string& aggregates) {
    const CodeBaseTableFactory tables(folder);
    OpenEmptySources<CloudJobPersistencyCodeBase, AccountLabelPersistencyCodeBase, LocationPersistencyCodeBase,
                     NotificationExpressionValuePersistencyCodeBase, ProductPersistencyCodeBase,
                     NotificationTemplatePersistencyCodeBase, NotificationTransportPersistencyCodeBase,
                     AutoDeploymentHistoryPersistencyCodeBase, EncryptionKeyFingerprintPersistencyCodeBase,
                     MultiPurposeTokenPersistencyCodeBase, NotificationRuleStatePersistencyCodeBase,
                     PartnerPersistencyCodeBase, NotificationAmazonSesEmailPersistencyCodeBase,
                     AutoDeploymentPartnerSettingsPersistencyCodeBase, CustomColumnPersistencyCodeBase,
                     EulaPersistencyCodeBase, PartnerOptionPersistencyCodeBase,
                     SalesForceIntegrationPersistencyCodeBase, VerbPersistencyCodeBase, UserPersistencyCodeBase,
                     CustomUserSettingsPersistencyCodeBase, CurrentUserSettingsPersistencyCodeBase,
                     StorageNodeEnvironmentPersistencyCodeBase, AccountProfilePersistencyCodeBase,
                     NotificationRulePersistencyCodeBase, ViewDeliveryPersistencyCodeBase,
                     NotificationQueuePersistencyCodeBase>(tables);
    // These two take a second constructor argument, so they cannot go through OpenEmptySources and
    // are opened one by one.
    StoragePersistencyCodeBase(tables, true).Open(nullptr);
    StorageNodePersistencyCodeBase(tables, true).Open(nullptr);
    // Aggregated statistics live in their own folder, so they get a factory of their own instead
    // of the shared one.
    OpenEmptySources<AggregatedStatisticsPersistencyCodeBase>(CodeBaseTableFactory(aggregates));
}

// What a child process spent: wall and CPU seconds, peak resident memory.
struct ApartRun {
    // Stays false unless the child exited normally with status 0. It also stays false if fork or
    // wait4 fails, in which case all other fields keep their zero values.
    bool succeeded = false;
    double seconds = 0;
    double cpu = 0;
    long peakKiB = 0;
};

// Runs `work` in a child process; its console is discarded.
template <typename Work>
ApartRun RunApart(const Work& work) {
    // Flushing before fork keeps text still buffered in this process from being written a second
    // time by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Only std::cout is sent to /dev/null; stderr still reaches the console, so a failing
        // migration's message is seen. The stream lives until _exit, so the redirected buffer is
        // never left dangling.
        std::ofstream discard("/dev/null");
        std::cout.rdbuf(discard.rdbuf());
        int code = 0;
        try {
            // Any std::exception turns into exit code 1, which the parent sees as a failed run.
            work();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            code = 1;
        }
        std::fflush(stderr);
        // _exit ends the child without running the parent's copied exit handlers or destructors;
        // stderr was flushed just above for that reason.
        _exit(code);
    }
    ApartRun run;
    int status = 0;
    rusage usage{};
    // wait4 both reaps the child and returns the child's own resource usage. On a fork or wait
    // failure the run is returned with succeeded false.
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
    run.seconds = MigrationBenchSeconds(start);
    // Converts a timeval to seconds. For example, 2 s and 250000 µs gives 2.25.
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakKiB = usage.ru_maxrss;
    // A child killed by a signal is not WIFEXITED and so counts as failed.
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void MigrationBenchPeakReport(const ApartRun& run) {
    std::printf("%-44s %.1f MiB peak, CPU %.2f s\n", "  migration process", static_cast<double>(run.peakKiB) / 1024.0,
                run.cpu);
    std::fflush(stdout);
}

struct BenchTable {
    const char* key;  // only-one-table
    // The CodeBase file stem: the source is file + ".d", with memo file + ".e". It is also the
    // table name the loaders create.
    const char* file;
    // The table the migration writes, counted afterwards to report the rows that actually arrived.
    const char* sqlTable;
    // 1 for accounts and nodes, 2 for audit, matching how many of each GenerateSource writes per
    // account.
    int64_t rowsPerAccount;
};

const BenchTable kBenchTables[] = {
    {"account", "account", "Account", 1},
    {"account_node", "account_node", "AccountNode", 1},
    {"audit", "audit", "Audit", 2},
};

int64_t CountTable(const std::string& uri, const std::string& table) {
    auto connection = db::OpenConnectionFromUri(uri);
    auto rows = db::PrepareSqlText(*connection, "SELECT COUNT(*) FROM " + table)->Execute();
    // Gives -1 when the query returns no row.
    return rows->Next() ? rows->GetInt64(0).Value() : -1;
}

// One table migrated into `uri` by a child process.
void MigrateTable(const std::string& backend, const std::string& source, const BenchTable& table,
                  const std::string& uri, const std::string& sideUri) {
    cloud::SqlMigrationArguments arguments;
    arguments.codebaseDbPath = source;
    arguments.onlyOneTable = table.key;
    // Audit records go into `uri` as the audit database; the other two tables go into `uri` as the
    // management database. Every remaining target is a file named from sideUri, so each run writes
    // only its measured table into `uri`.
    arguments.auditDbUri = std::string(table.key) == "audit" ? uri : sideUri + "-audit.db";
    arguments.managementDbUri = std::string(table.key) == "audit" ? sideUri + "-management.db" : uri;
    arguments.notificationDbUri = sideUri + "-notification.db";
    arguments.aggregationDbUri = sideUri + "-aggregation.db";
    arguments.statHistoryDbUri = sideUri + "-history.db";
    // The CPU snapshots bracket the child's whole run, so the difference covers what the server
    // spent on this migration.
    const ProcessCpu cpuAtStart = ProcessCpu::Now();
    const ApartRun run = RunApart([&arguments] { RunSqlMigration(arguments); });
    const ProcessCpu spent = ProcessCpu::Now() - cpuAtStart;
    if (!run.succeeded) {
        std::fprintf(stderr, "%s migration of %s failed\n", backend.c_str(), table.key);
        return;
    }
    // Rows are counted in the target, so a short load shows up as a smaller number rather than
    // passing unnoticed.
    MigrationBenchReport(backend + " migration " + table.key, CountTable(uri, table.sqlTable), run.seconds);
    MigrationBenchPeakReport(run);
    // Only a MariaDB run has server CPU worth showing; the child's CPU comes from wait4, not from
    // the snapshots.
    if (backend == "MariaDB") MigrationBenchCpuReport({run.cpu, 0, spent.server});
}

// Both statistics-history steps over the accounts migrated into
// `managementUri` and an empty history: each reads the whole account table.
void MigrateEmptyHistory(const std::string& backend, const std::string& source, const std::string& statistics,
                         const std::string& managementUri, const std::string& historyUri, const std::string& sideUri) {
    // Each step runs in a child process of its own, and a failed step is reported and skipped so
    // the other step still runs.
    for (const char* step : {"common_stat_history", "plugin_stat_history"}) {
        cloud::SqlMigrationArguments arguments;
        arguments.codebaseDbPath = source;
        arguments.codebaseStatdbPath = statistics;
        arguments.onlyOneTable = step;
        arguments.auditDbUri = sideUri + "-audit.db";
        arguments.managementDbUri = managementUri;
        arguments.notificationDbUri = sideUri + "-notification.db";
        arguments.aggregationDbUri = sideUri + "-aggregation.db";
        arguments.statHistoryDbUri = historyUri;
        const ApartRun run = RunApart([&arguments] { RunSqlMigration(arguments); });
        if (!run.succeeded) {
            std::fprintf(stderr, "%s migration of %s failed\n", backend.c_str(), step);
            continue;
        }
        // The history is empty, so the account count is reported: it is the table each step reads.
        MigrationBenchReport(backend + " migration " + step + " (no rows)", CountTable(managementUri, "Account"),
                             run.seconds);
        MigrationBenchPeakReport(run);
    }
}

// Every table in one run into five new SQLite files, as an operator runs it.
void MigrateWholeDatabase(const std::string& source, const std::string& statistics, const std::string& aggregates,
                          const fs::path& folder) {
    cloud::SqlMigrationArguments arguments;
    arguments.codebaseDbPath = source;
    arguments.codebaseStatdbPath = statistics;
    arguments.codebaseAggrdbPath = aggregates;
    // One prefix yields five files, whole-audit.db through whole-history.db, all new in the
    // scratch folder.
    const std::string target = "sqlite://" + (folder / "whole").string();
    arguments.auditDbUri = target + "-audit.db";
    arguments.managementDbUri = target + "-management.db";
    arguments.notificationDbUri = target + "-notification.db";
    arguments.aggregationDbUri = target + "-aggregation.db";
    arguments.statHistoryDbUri = target + "-history.db";
    const ApartRun run = RunApart([&arguments] { RunSqlMigration(arguments); });
    if (!run.succeeded) {
        std::fprintf(stderr, "SQLite whole migration failed\n");
        return;
    }
    MigrationBenchReport("SQLite whole migration (audit rows)", CountTable(arguments.auditDbUri, "Audit"),
                         run.seconds);
    // The accounts count confirms the whole run filled the management database as well as the
    // audit one.
    std::printf("%-44s %.1f MiB peak, CPU %.2f s (accounts %lld)\n", "  whole run",
                static_cast<double>(run.peakKiB) / 1024.0, run.cpu,
                static_cast<long long>(CountTable(arguments.managementDbUri, "Account")));
    std::fflush(stdout);
}

struct PgdbfRows {
    std::string createTable;
    std::string tsv;
};

// pgdbf's rows of one table as a tab-separated file beside its definition.
PgdbfRows ConvertWithPgdbf(const std::string& source, const BenchTable& table, const fs::path& folder) {
    // For example, table file "account" gives base folder/account, and from it account.dbf,
    // account.fpt, account.sql and account.tsv.
    const std::string base = (folder / table.file).string();
    fs::copy_file(fs::path(source) / (std::string(table.file) + ".d"), base + ".dbf",
                  fs::copy_options::overwrite_existing);
    std::string memo;
    // A memo file is copied and passed with -m only when the table has one.
    if (fs::exists(fs::path(source) / (std::string(table.file) + ".e"))) {
        fs::copy_file(fs::path(source) / (std::string(table.file) + ".e"), base + ".fpt",
                      fs::copy_options::overwrite_existing);
        memo = " -m '" + base + ".fpt'";
    }
    PgdbfRows result;
    result.tsv = base + ".tsv";
    // The time covers both pgdbf and the split into rows below.
    const auto start = std::chrono::steady_clock::now();
    MigrationBenchShell("pgdbf -s UTF-8" + memo + " '" + base + ".dbf' > '" + base + ".sql'");
    std::ifstream in(base + ".sql");
    std::ofstream out(result.tsv);
    bool inData = false;
    int64_t rows = 0;
    for (std::string line; std::getline(in, line);) {
        // The end marker is tested before writing so it is never written, and the \COPY line sets
        // inData only after the test, so it is not written either. For example, CREATE, \COPY, r1,
        // r2, \. gives 2 rows.
        if (line == "\\.") inData = false;
        if (inData) {
            out << line << '\n';
            ++rows;
        }
        // The CREATE TABLE line is kept so both loaders can make the table before loading.
        if (line.rfind("CREATE TABLE", 0) == 0) result.createTable = line;
        if (line.rfind("\\COPY ", 0) == 0) inData = true;
    }
    MigrationBenchReport(std::string("pgdbf to tab-separated rows ") + table.key, rows,
                         MigrationBenchSeconds(start));
    return result;
}

void LoadIntoSqlite(const PgdbfRows& rows, const BenchTable& table, const fs::path& folder) {
    const std::string file = (folder / (std::string("loader-") + table.key + ".db")).string();
    // The table is created before the clock starts, so only the import is timed.
    MigrationBenchShell("sqlite3 '" + file + "' \"" + rows.createTable + "\"");
    const auto start = std::chrono::steady_clock::now();
    // Tab mode matches the split rows; .import loads them into the table named by table.file.
    MigrationBenchShell("sqlite3 '" + file + "' -cmd '.mode tabs' '.import " + rows.tsv + " " + table.file + "'");
    const double seconds = MigrationBenchSeconds(start);
    MigrationBenchReport(std::string("sqlite3 .import ") + table.key, CountTable("sqlite://" + file, table.file),
                         seconds);
}

void LoadIntoMariaDb(const PgdbfRows& rows, const BenchTable& table, const std::string& uri) {
    const db::ConnectionParameters p = db::ConnectionParameters::FromUri(uri);
    // The password reaches the mariadb client through MYSQL_PWD instead of the command line, and
    // it is removed once the load is done.
    setenv("MYSQL_PWD", p.password.c_str(), 1);
    const std::string client = "mariadb --no-defaults --local-infile=1 -h " + p.host + " -P " +
                               std::to_string(p.port) + " -u " + p.user + " " + p.database + " -e ";
    // Dropping and recreating the table, untimed, means each load starts empty.
    MigrationBenchShell(client + "\"DROP TABLE IF EXISTS " + table.file + "; " + rows.createTable + "\"");
    const ProcessCpu cpuAtStart = ProcessCpu::Now();
    const auto start = std::chrono::steady_clock::now();
    // The CPU snapshots and the clock bracket only the LOAD DATA call, not the table creation.
    MigrationBenchShell(client + "\"LOAD DATA LOCAL INFILE '" + rows.tsv + "' INTO TABLE " + table.file + "\"");
    const double seconds = MigrationBenchSeconds(start);
    const ProcessCpu spent = ProcessCpu::Now() - cpuAtStart;
    unsetenv("MYSQL_PWD");
    MigrationBenchReport(std::string("mariadb LOAD DATA ") + table.key, CountTable(uri, table.file), seconds);
    MigrationBenchCpuReport(spent);
}

// A new database named `name` on the server of `uri`, and its URI.
std::string FreshMariaDb(const std::string& uri, const std::string& name) {
    auto admin = db::OpenConnectionFromUri(uri);
    // Dropping first makes every call give an empty database, which is also how the databases are
    // cleared at the end.
    db::PrepareSqlText(*admin, "DROP DATABASE IF EXISTS " + name)->Execute();
    db::PrepareSqlText(*admin, "CREATE DATABASE " + name + " CHARACTER SET utf8mb4")->Execute();
    return uri.substr(0, uri.find('/', uri.find("://") + 3)) + "/" + name;
}

}  // namespace

int main() {
    const int64_t rows = MigrationBenchRows();
    ScratchFolder folder("quindle-migration-bench");
    // The config file and program folder are set before any child is forked, so every migration
    // process inherits both.
    std::ofstream(folder.Path() / "secure_config.ini") << "[EncryptionKeys]\nUserPasswordEncryptionKey=bench key\n";
    ConfigFile::SetProgramFolderForTesting(folder.Path().string());
    const std::string source = (folder.Path() / "db").string();
    fs::create_directories(source);
    GenerateSource(source, rows);
    const std::string statistics = (folder.Path() / "statdb").string();
    fs::create_directories(statistics);
    GenerateEmptyStatistics(statistics);
    // A baseline for this process; each migration's own peak is reported separately from its child
    // process.
    std::printf("peak memory after generating: %ld KiB\n", PeakKilobytes());
    const bool loaders = std::getenv("QUINDLE_BENCH_NO_LOADERS") == nullptr;

    db::SQLiteInitializer sqlite(0);
    const std::string side = "sqlite://" + (folder.Path() / "side").string();
    for (const BenchTable& table : kBenchTables) {
        const std::string target = "sqlite://" + (folder.Path() / (std::string("migrated-") + table.key + ".db")).string();
        MigrateTable("SQLite", source, table, target, side);
    }
    // The history steps read the accounts that the loop above migrated into migrated-account.db.
    MigrateEmptyHistory("SQLite", source, statistics,
                        "sqlite://" + (folder.Path() / "migrated-account.db").string(), side + "-history.db", side);
    const std::string aggregates = (folder.Path() / "aggrdb").string();
    fs::create_directories(aggregates);
    // The empty other sources are made only now, just before the whole run that opens every table.
    GenerateEmptyOtherSources(source, aggregates);
    MigrateWholeDatabase(source, statistics, aggregates, folder.Path());
    std::vector<PgdbfRows> converted;
    // With QUINDLE_BENCH_NO_LOADERS set, the span is empty: no conversion runs, and converted
    // stays empty, so the MariaDB loads below are skipped too.
    for (const BenchTable& table : loaders ? std::span<const BenchTable>(kBenchTables) : std::span<const BenchTable>()) {
        converted.push_back(ConvertWithPgdbf(source, table, folder.Path()));
        LoadIntoSqlite(converted.back(), table, folder.Path());
    }

    const char* uri = std::getenv("QUINDLE_TEST_MYSQL_URI");
    // An unset or empty URI ends the run after the SQLite half, still with status 0.
    if (uri == nullptr || *uri == '\0') {
        std::printf("MariaDB skipped: QUINDLE_TEST_MYSQL_URI is not set\n");
        return 0;
    }
    db::MySqlInitializer mySql;
    const std::string migrated = FreshMariaDb(uri, "qbench_migration");
    for (const BenchTable& table : kBenchTables) {
        // The "-mariadb" suffix keeps the side files of these runs apart from those of the SQLite
        // runs.
        MigrateTable("MariaDB", source, table, migrated, side + "-mariadb");
    }
    // Here the management and history targets are the same MariaDB database.
    MigrateEmptyHistory("MariaDB", source, statistics, migrated, migrated, side + "-mariadb");
    const std::string loaded = FreshMariaDb(uri, "qbench_loader");
    // converted was filled in kBenchTables order, so index i pairs each converted file with its
    // table.
    for (size_t i = 0; i < converted.size(); ++i) LoadIntoMariaDb(converted[i], kBenchTables[i], loaded);
    if (std::getenv("QUINDLE_BENCH_KEEP") == nullptr) {
        // Recreating the databases leaves them present but empty, rather than dropped.
        FreshMariaDb(uri, "qbench_migration");
        FreshMariaDb(uri, "qbench_loader");
    }
    return 0;
}
