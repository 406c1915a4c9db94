// The accounts' custom-column values, the one table of the notification
// and account keys that grows with the accounts: the grouped enumeration
// the migration runs beside the table layer's raw walk over the same tag.
// Run: bench_codebase_custom_columns from a build (QUINDLE_BENCH=ON,
// release); the 1,000,000-value table takes a while to make, once per run.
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
#include "persistency/codebase/CustomColumnPersistencyCodeBase.h"

namespace {

constexpr int64_t kValuesPerAccount = 5;

// Values of count / 5 accounts, five columns each, appended through the
// layer with one flush (the persistency object lays out the files first).
const std::string& ValueFolder(int64_t count) {
    static const ScratchFolder scratch("custom-column-bench");
    static std::map<int64_t, std::string> made;
    auto& folder = made[count];
    if (!folder.empty()) {
        return folder;
    }
    folder = (scratch.Path() / ("values" + std::to_string(count))).string();
    std::filesystem::create_directories(folder);
    CodeBaseTableFactory factory(folder);
    {
        CustomColumnPersistencyCodeBase columns(factory);
        columns.Open(nullptr);
    }
    auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    {
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        auto table = factory.CreateTable(*environment, "custom_column_value");
        table->OpenTable(CodeBaseOpenMode::ReadWrite);
        for (int64_t i = 0; i < count; ++i) {
            auto append = table->Append(TableEditOptions{});
            table->SetInt32(0, static_cast<int32_t>(i + 1));
            table->SetString(1, "token-" + std::to_string(i / kValuesPerAccount));
            table->SetInt32(2, static_cast<int32_t>(i % kValuesPerAccount + 1));
            table->SetMemoValue(3, "value " + std::to_string(i));
            append->Commit();
        }
        table->Flush();
    }
    DestroyCodeBaseEnvironment(environment);
    return folder;
}

void Sizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
}

void BM_CustomColumnValueGroups(benchmark::State& state) {
    CodeBaseTableFactory factory(ValueFolder(state.range(0)));
    CustomColumnPersistencyCodeBase columns(factory);
    columns.Open(nullptr);
    for (auto _ : state) {
        auto groups = columns.EnumerateAccountCustomColumnValues();
        std::string token;
        CustomColumnValues values;
        int64_t seen = 0;
        while (groups->Next(token, values)) seen += static_cast<int64_t>(values.size());
        state.counters["values"] = benchmark::Counter(static_cast<double>(seen), benchmark::Counter::kIsRate);
    }
}
BENCHMARK(BM_CustomColumnValueGroups)->Apply(Sizes);

// The floor: the layer's cursor over "Tkn_tag" reading the same fields.
void BM_CustomColumnRawTokenWalk(benchmark::State& state) {
    const std::string folder = ValueFolder(state.range(0));
    auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    {
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        CodeBaseTableFactory factory(folder);
        std::shared_ptr<CodeBaseTable> table = factory.CreateTable(*environment, "custom_column_value");
        table->OpenTable(CodeBaseOpenMode::ReadWrite);
        for (auto _ : state) {
            CodeBaseTableCursor cursor(table, "Tkn_tag", "", CodeBaseTableCursor::Forward);
            int64_t seen = 0;
            while (cursor.Next()) {
                benchmark::DoNotOptimize(table->GetString(1));
                benchmark::DoNotOptimize(table->GetInt32(2));
                benchmark::DoNotOptimize(table->GetMemoValue(3));
                ++seen;
            }
            state.counters["values"] = benchmark::Counter(static_cast<double>(seen), benchmark::Counter::kIsRate);
        }
    }
    DestroyCodeBaseEnvironment(environment);
}
BENCHMARK(BM_CustomColumnRawTokenWalk)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
