// The audit's time-range walk (a seek on the sparse day tag, then record
// order) beside a raw record-order read of the same file, and the handing
// out of an unused verb (a look at the oldest) beside the re-seek walk that
// seeks afresh and skips i records for the i-th candidate; audit records
// appended, each synced on its own. Run:
// bench_codebase_management from a build (QUINDLE_BENCH=ON, release).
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
#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "persistency/codebase/VerbPersistencyCodeBase.h"

namespace {

constexpr int64_t kBenchDay = 86400;
constexpr int64_t kBenchFirstDay = 19000;
// 1,000 records a day.
constexpr int64_t kBenchSpacing = 86;

const std::filesystem::path& ManagementBenchFolder() {
    static const ScratchFolder folder("management-bench");
    return folder.Path();
}

void ReportManagementRecords(benchmark::State& state, int64_t count) {
    state.counters["records"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}

// Runs work on the folder's table opened as it is, one flush at the end.
template <typename Work>
void WithBenchTable(const std::string& folder, const std::string& name, Work work) {
    auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    {
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        CodeBaseTableFactory factory(folder);
        std::shared_ptr<CodeBaseTable> table = factory.CreateTable(*environment, name);
        table->OpenTable(CodeBaseOpenMode::ReadWrite);
        work(table);
        table->Flush();
    }
    DestroyCodeBaseEnvironment(environment);
}

// The persistency creates the file; the records are appended through the
// layer without a flush each, with the day marks a writing process sets.
const std::string& AuditFolder(int64_t count) {
    static std::map<int64_t, std::string> made;
    auto& folder = made[count];
    if (folder.empty()) {
        folder = (ManagementBenchFolder() / ("audit" + std::to_string(count))).string();
        std::filesystem::create_directories(folder);
        {
            CodeBaseTableFactory factory(folder);
            ManagementAuditPersistencyCodeBase audit(factory);
            audit.Open(nullptr);
        }
        WithBenchTable(folder, "audit", [&](const std::shared_ptr<CodeBaseTable>& table) {
            int64_t lastDay = -1;
            for (int64_t i = 0; i < count; ++i) {
                const int64_t seconds = kBenchFirstDay * kBenchDay + i * kBenchSpacing;
                const int64_t day = seconds / kBenchDay;
                auto append = table->Append(TableEditOptions{});
                table->SetInt32(0, static_cast<int32_t>(i + 1));
                table->SetInt32(1, static_cast<int32_t>(seconds));
                table->SetInt32(2, day != lastDay ? static_cast<int32_t>(day) : 0);
                lastDay = day;
                for (int position = 3; position <= 9; ++position) table->SetInt32(position, 1);
                append->Commit();
            }
        });
    }
    return folder;
}

void AuditSizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
}

// state.range(1): the days of the range, taken from the middle of the file.
void BM_AuditTimeRange(benchmark::State& state) {
    const int64_t count = state.range(0);
    CodeBaseTableFactory factory(AuditFolder(count));
    ManagementAuditPersistencyCodeBase audit(factory);
    audit.Open(nullptr);
    const int64_t days = count * kBenchSpacing / kBenchDay;
    const int64_t firstDay = kBenchFirstDay + (days - state.range(1)) / 2;
    const UnixTime from = UnixTime::FromSeconds(firstDay * kBenchDay);
    const UnixTime to = UnixTime::FromSeconds((firstDay + state.range(1)) * kBenchDay - 1);
    for (auto _ : state) {
        auto actions = audit.EnumerateAuditActions(AuditActionInfo(), from, to, state.range(2) != 0);
        AuditActionInfo action;
        int64_t visited = 0;
        while (actions->Next(action)) ++visited;
        ReportManagementRecords(state, visited);
    }
}
BENCHMARK(BM_AuditTimeRange)
    ->Args({1000000, 1, 0})
    ->Args({1000000, 100, 0})
    ->Args({1000000, 100, 1})
    ->Args({1000000, 2000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The floor: every record of the file in record order, the same fields read.
void BM_AuditRawRecordOrderRead(benchmark::State& state) {
    WithBenchTable(AuditFolder(state.range(0)), "audit", [&](const std::shared_ptr<CodeBaseTable>& table) {
        for (auto _ : state) {
            CodeBaseTableCursor cursor(table, "", "", CodeBaseTableCursor::Forward | CodeBaseTableCursor::RecordOrder);
            int64_t visited = 0;
            while (cursor.Next()) {
                for (int position = 1; position <= 9; ++position) benchmark::DoNotOptimize(table->GetInt32(position));
                benchmark::DoNotOptimize(table->GetMemoValue(10));
                ++visited;
            }
            ReportManagementRecords(state, visited);
        }
    });
}
BENCHMARK(BM_AuditRawRecordOrderRead)->Apply(AuditSizes);

// Audit records appended to a fresh table on the scratch disk: each one
// reaches the disk before the call returns (a sync of the memo file and one
// of the data file), so this is the rate a disk's flushes allow.
void BM_AuditAppend(benchmark::State& state) {
    const int64_t count = state.range(0);
    int64_t run = 0;
    for (auto _ : state) {
        const std::filesystem::path folder = ManagementBenchFolder() / ("append" + std::to_string(run++));
        std::filesystem::create_directories(folder);
        {
            CodeBaseTableFactory factory(folder.string());
            ManagementAuditPersistencyCodeBase audit(factory);
            for (int64_t i = 0; i < count; ++i) {
                AuditActionInfo action;
                action.Timestamp = UnixTime::FromSeconds(kBenchFirstDay * kBenchDay + i);
                action.PartnerId = static_cast<int32_t>(1 + i % 1000);
                action.Details = "account " + std::to_string(i);
                audit.AddAuditAction(action);
            }
        }
        std::filesystem::remove_all(folder);
    }
    ReportManagementRecords(state, count);
}
BENCHMARK(BM_AuditAppend)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Verbs created young: none is old enough, the worst case for a walk.
const std::string& VerbFolder(int64_t count) {
    static std::map<int64_t, std::string> made;
    auto& folder = made[count];
    if (folder.empty()) {
        folder = (ManagementBenchFolder() / ("verbs" + std::to_string(count))).string();
        std::filesystem::create_directories(folder);
        {
            CodeBaseTableFactory factory(folder);
            VerbPersistencyCodeBase verbs(factory);
            verbs.Open(nullptr);
        }
        WithBenchTable(folder, "verb", [&](const std::shared_ptr<CodeBaseTable>& table) {
            for (int64_t i = 0; i < count; ++i) {
                auto append = table->Append(TableEditOptions{});
                table->SetInt32(0, static_cast<int32_t>(i + 1));
                table->SetString(1, "verb" + std::to_string(i));
                table->SetString(3, "");
                table->SetString(4, "");
                table->SetInt32(5, static_cast<int32_t>(1700000000 + (i * 7919) % count));
                append->Commit();
            }
        });
    }
    return folder;
}

const UnixTime kBenchNow = UnixTime::FromSeconds(1700000000);

void BM_VerbUnusedOldestOnly(benchmark::State& state) {
    CodeBaseTableFactory factory(VerbFolder(state.range(0)));
    VerbPersistencyCodeBase verbs(factory);
    verbs.Open(nullptr);
    for (auto _ : state) {
        try {
            verbs.GetUnusedDownloadLink(kBenchNow);
        } catch (const std::exception&) {
        }
    }
}
BENCHMARK(BM_VerbUnusedOldestOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The re-seek walk: seek the first key at or after 0, skip i records, read,
// for i = 0, 1, ... until the end of the tag.
void BM_VerbUnusedReseekWalk(benchmark::State& state) {
    WithBenchTable(VerbFolder(state.range(0)), "verb", [&](const std::shared_ptr<CodeBaseTable>& table) {
        for (auto _ : state) {
            int64_t examined = 0;
            for (int64_t i = 0;; ++i) {
                table->SelectTag("Timestamp_tag");
                if (table->Seek(MakeIntegerSearchKey(*table, 0)) == CodeBaseSeekNotFound) break;
                if (i > 0 && !table->Skip(i)) break;
                if (table->RecNo() == 0) break;
                if (UnixTime::FromSeconds(table->GetInt32(5)) < kBenchNow - Fraction(900, 1)) break;
                ++examined;
            }
            ReportManagementRecords(state, examined);
        }
    });
}
BENCHMARK(BM_VerbUnusedReseekWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
