// The account persistencies' walks that the migration to SQL runs beside
// the table layer's raw cursor walk over the same file: every account with
// its placement, and the common statistics history by token range. And the
// twelve-step conversion of an oldest "common_stat" table beside twelve
// plain copies of it. Run: bench_codebase_accounts from a build
// (QUINDLE_BENCH=ON, release); the tables are made once per run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "base/Fraction.h"
#include "bench/ScratchFolder.h"
#include "codebase/CodeBaseEnvironment.h"
#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableCursor.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/AccountStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/AccountTable.h"
#include "persistency/codebase/StatisticsRecordMapping.h"
#include "persistency/codebase/StatisticsTables.h"

namespace {

// A single scratch folder per process, created on the first call because it is a function-local
// static.
const std::filesystem::path& AccountBenchFolder() {
    static const ScratchFolder folder("account-bench");
    return folder.Path();
}

std::string AccountSizedFolder(const std::string& kind, int64_t count) {
    // A subfolder per kind and size, such as "accounts100000", so the tables for different sizes
    // never share files.
    const std::filesystem::path folder = AccountBenchFolder() / (kind + std::to_string(count));
    std::filesystem::create_directories(folder);
    return folder.string();
}

void AccountSizes(benchmark::internal::Benchmark* bench) {
    // Runs at 100000 and 1000000 records, with one iteration each because a single walk is already
    // long.
    bench->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
}

void ReportAccountRecords(benchmark::State& state, int64_t count) {
    // kIsIterationInvariantRate turns the count into records per second over the run; each call
    // overwrites the previous value.
    state.counters["records"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

template <typename Fill>
void WithBenchTable(const std::string& folder, const std::string& name, const TableStructure& structure, Fill fill) {
    auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    {
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        CodeBaseTableFactory factory(folder);
        auto table = factory.CreateTable(*environment, name);
        table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
        fill(*table);
        table->Flush();
    }
    DestroyCodeBaseEnvironment(environment);
}

// The rollback's way in: accounts under their own ids, one flush at the end.
const std::string& AccountFolder(int64_t count) {
    // Tables are cached per count in a static map; an empty folder string means not made yet, so
    // later benchmarks at that size reuse the same table.
    static std::map<int64_t, std::string> made;
    auto& folder = made[count];
    if (folder.empty()) {
        folder = AccountSizedFolder("accounts", count);
        CodeBaseTableFactory factory(folder);
        AccountPersistencyCodeBase accounts(factory, false);
        for (int64_t i = 0; i < count; ++i) {
            AccountInfoWithPlacement record;
            // Ids start at 1, and StoreWithId keeps each record under that id.
            record.Account.Id = static_cast<int32_t>(i + 1);
            record.Account.Name = NameText(OptionalNonEmptyString("account " + std::to_string(i)));
            record.Account.Password = NameText(OptionalNonEmptyString("pw"));
            record.Account.Token = NameText(OptionalNonEmptyString("token-" + std::to_string(i)));
            record.Account.PartnerId = static_cast<int32_t>(i % 1000);
            record.Account.RemovalTime = UnixTime();
            record.Placement.CabinetStorageNodeId = static_cast<int32_t>(i % 7);
            accounts.StoreWithId(record);
        }
        // A single flush after all records, rather than one per record.
        accounts.Flush();
    }
    return folder;
}

// History records laid out directly, 20 a token.
const std::string& HistoryFolder(int64_t count) {
    static std::map<int64_t, std::string> made;
    auto& folder = made[count];
    if (folder.empty()) {
        folder = AccountSizedFolder("history", count);
        // Twenty records a token: record 45 goes to "token-2" with timestamp 1000000 + 5 × 86400 =
        // 1432000.
        WithBenchTable(folder, "common_stat_history", CommonStatisticsHistoryStructure(), [&](ICodeBaseTable& table) {
            // Default values, the same for every record; only the key and header vary.
            StatisticsValues values;
            for (int64_t i = 0; i < count; ++i) {
                auto append = table.Append(TableEditOptions{});
                table.SetInt32(0, static_cast<int32_t>(i + 1));
                table.SetString(1, "token-" + std::to_string(i / 20));
                StatisticsBookkeeping header;
                header.Timestamp = UnixTime::FromSeconds(1000000 + (i % 20) * 86400);
                WriteCommonStatisticsValues(table, header, values, false);
                append->Commit();
            }
        });
    }
    return folder;
}

// Walks a table straight through a tag cursor, reading fields 0 and 1 of each record, as the
// baseline for the persistency walks over the same file.
void RawAccountWalk(benchmark::State& state, const std::string& folder, const char* name, const char* tag,
                    const TableStructure& structure) {
    auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    {
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        CodeBaseTableFactory factory(folder);
        std::shared_ptr<CodeBaseTable> table = factory.CreateTable(*environment, name);
        table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
        for (auto _ : state) {
            // A fresh cursor each iteration, so every walk starts from the first record.
            CodeBaseTableCursor cursor(table, tag, "", CodeBaseTableCursor::Forward);
            int64_t visited = 0;
            while (cursor.Next()) {
                benchmark::DoNotOptimize(table->GetInt32(0));
                benchmark::DoNotOptimize(table->GetString(1));
                ++visited;
            }
            ReportAccountRecords(state, visited);
        }
    }
    DestroyCodeBaseEnvironment(environment);
}

void BM_AccountsWithPlacement(benchmark::State& state) {
    // The persistency is built once, outside the loop, so only the walk is timed.
    CodeBaseTableFactory factory(AccountFolder(state.range(0)));
    AccountPersistencyCodeBase accounts(factory);
    for (auto _ : state) {
        auto walk = accounts.EnumerateAllAccountsWithPlacement();
        AccountInfo account;
        AccountPlacement placement;
        int64_t visited = 0;
        while (walk->Next(account, placement)) ++visited;
        ReportAccountRecords(state, visited);
    }
}
BENCHMARK(BM_AccountsWithPlacement)->Apply(AccountSizes);

void BM_AccountRawTagWalk(benchmark::State& state) {
    RawAccountWalk(state, AccountFolder(state.range(0)), kAccountTableName, "Id_tag", AccountTableStructure());
}
BENCHMARK(BM_AccountRawTagWalk)->Apply(AccountSizes);

void BM_CommonStatisticsHistoryWalk(benchmark::State& state) {
    CodeBaseTableFactory factory(HistoryFolder(state.range(0)));
    AccountStatisticsPersistencyCodeBase statistics(factory);
    for (auto _ : state) {
        auto walk = statistics.EnumerateCommonStatisticsHistory("", "");
        std::string token;
        std::string installation;
        StatisticsBookkeeping header;
        StatisticsValues values;
        int64_t visited = 0;
        while (walk->Next(token, installation, header)) {
            // Values are read for each record, so the walk's cost includes decoding them.
            walk->ReadValues(values);
            ++visited;
        }
        ReportAccountRecords(state, visited);
    }
}
BENCHMARK(BM_CommonStatisticsHistoryWalk)->Apply(AccountSizes);

void BM_CommonStatisticsHistoryRawTagWalk(benchmark::State& state) {
    RawAccountWalk(state, HistoryFolder(state.range(0)), "common_stat_history", "TknTs_tag",
                   CommonStatisticsHistoryStructure());
}
BENCHMARK(BM_CommonStatisticsHistoryRawTagWalk)->Apply(AccountSizes);

// --- The twelve-step conversion ------------------------------------------------

std::unique_ptr<TableStructure> OldestCommonStatisticsStructure() {
    // Field order fixes the indexes used below: 0 is Token, 1–12 are the twelve Int32 fields, 13
    // is DashEmail and 14 is DashLang.
    auto structure = std::make_unique<TableStructure>();
    structure->AddField(FieldInfo("Token", FieldInfo::Character, 52));
    for (const char* name : {"Timestamp", "PartnerId", "Flags", "UsedStor", "VUsedStor", "CabStEff", "CabCnt",
                             "Cab0_25", "Cab25_50", "Cab50_75", "ActPlugins", "SmplStus"}) {
        structure->AddField(FieldInfo(name, FieldInfo::Int32));
    }
    structure->AddField(FieldInfo("DashEmail", FieldInfo::Character, 52));
    structure->AddField(FieldInfo("DashLang", FieldInfo::Character, 7));
    for (const char* name : {"DashFreq", "TimeZone", "OsType"}) {
        structure->AddField(FieldInfo(name, FieldInfo::Int32));
    }
    for (const char* name : {"OsVer", "ClientVer", "MachName", "IpAddr", "ExtIpAddr", "MacAddr"}) {
        structure->AddField(FieldInfo(name, FieldInfo::Memo));
    }
    return structure;
}

std::string OldestCommonStatisticsFolder(int64_t count, int run) {
    static std::map<int64_t, std::string> made;
    auto& source = made[count];
    // The source table is built once per count; each call then copies its files into a fresh
    // "stat-run<run>-<count>" folder, so each conversion starts from the unconverted table.
    if (source.empty()) {
        source = AccountSizedFolder("oldest-stat", count);
        WithBenchTable(source, "common_stat", *OldestCommonStatisticsStructure(), [&](ICodeBaseTable& table) {
            for (int64_t i = 0; i < count; ++i) {
                auto append = table.Append(TableEditOptions{});
                table.SetString(0, "token-" + std::to_string(i));
                table.SetString(13, "");
                table.SetString(14, "en");
                // Index 4 is UsedStor, set to i % 5000.
                table.SetInt32(4, static_cast<int32_t>(i % 5000));
                append->Commit();
            }
        });
    }
    const std::string target = AccountSizedFolder("stat-run" + std::to_string(run) + "-", count);
    for (const auto& file : std::filesystem::directory_iterator(source)) {
        // overwrite_existing lets a folder used by an earlier call be refilled.
        std::filesystem::copy_file(file.path(), target + "/" + file.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return target;
}

void BM_CommonStatisticsTwelveStepConversion(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        // The copy is paused out of the timing, so only building the persistency and opening it is
        // measured.
        state.PauseTiming();
        const std::string folder = OldestCommonStatisticsFolder(state.range(0), run++);
        state.ResumeTiming();
        CodeBaseTableFactory factory(folder);
        AccountStatisticsPersistencyCodeBase statistics(factory);
        statistics.Open(nullptr);
    }
    ReportAccountRecords(state, state.range(0));
}
BENCHMARK(BM_CommonStatisticsTwelveStepConversion)->Apply(AccountSizes);

void BM_TwelvePlainCopies(benchmark::State& state) {
    // Run numbers start at 100, so these folders never collide with the conversion benchmark's
    // while it runs fewer than 100 iterations; Iterations(1) keeps it to one.
    int run = 100;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = OldestCommonStatisticsFolder(state.range(0), run++);
        state.ResumeTiming();
        auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
        {
            std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
            CodeBaseTableFactory factory(folder);
            const auto structure = OldestCommonStatisticsStructure();
            // Chains the copies: common_stat into copy0, copy0 into copy1, up to copy11, so each
            // copy reads the one before it.
            std::string from = "common_stat";
            for (int copy = 0; copy < 12; ++copy) {
                auto source = factory.CreateTable(*environment, from);
                // The source is opened without a structure, the target with the oldest layout.
                source->OpenTable(CodeBaseOpenMode::ReadWrite);
                const std::string to = "copy" + std::to_string(copy);
                auto target = factory.CreateTable(*environment, to);
                target->OpenTable(*structure, CodeBaseOpenMode::ReadWrite);
                // Top, then Skip(1) until it returns false, visits each record once.
                for (bool more = source->Top(); more; more = source->Skip(1)) {
                    auto append = target->Append(TableEditOptions{});
                    for (const FieldInfo& field : structure->GetFields()) {
                        // Memo fields are copied with CopyMemoField and all other fields with
                        // CopyField.
                        if (field.Type == FieldInfo::Memo) {
                            target->CopyMemoField(*source, field.Name);
                        } else {
                            target->CopyField(*source, field.Name);
                        }
                    }
                    append->Commit();
                }
                // Flushed before the next pass opens it as its source.
                target->Flush();
                from = to;
            }
        }
        DestroyCodeBaseEnvironment(environment);
    }
    ReportAccountRecords(state, state.range(0));
}
BENCHMARK(BM_TwelvePlainCopies)->Apply(AccountSizes);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
