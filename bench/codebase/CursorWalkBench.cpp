// Walking a table in tag order the way the table layer's cursors do, in
// the engine and through CodeBaseTableCursor: every step goes back to the
// remembered record and skips one entry. Going back
// finds the record's entry by key and record number, so a walk over n
// records costs O(n log n); the figures at doubling sizes show the fit.
// Run: bench_codebase_cursor from a build (QUINDLE_BENCH=ON, release).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "base/Fraction.h"
#include "bench/ScratchFolder.h"
#include "codebase/CodeBaseEnvironment.h"
#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableCursor.h"
#include "codebase/CodeBaseTableFactory.h"
#include "codebase/IndexInfo.h"
#include "codebase/engine/Table.h"

namespace {

using xbase::OpenMode;
using xbase::Table;
using xbase::TableFiles;

const std::filesystem::path& Folder() {
    static const ScratchFolder folder("cursor-bench");
    return folder.Path();
}

// The table sizes every walk runs at: growing eightfold shows the order.
void WalkSizes(benchmark::internal::Benchmark* walk) {
    walk->Arg(125000)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

void ReportWalk(benchmark::State& state, int64_t count) {
    state.SetComplexityN(count);
    state.counters["records"] = benchmark::Counter(static_cast<double>(count),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// One table per size, made once: ids in a scrambled order (so tag order is
// not record order) under a tag that leaves deleted records out, as the
// layer's single-field tags do.
TableFiles Prepared(int64_t count) {
    static std::map<int64_t, TableFiles> made;
    const auto it = made.find(count);
    if (it != made.end()) {
        return it->second;
    }
    std::string name = "t";
    name += std::to_string(count);
    const TableFiles files = TableFiles::InFolder(Folder().string(), name);
    auto table = Table::Create(files, {{"Id", 'I', 0}, {"Name", 'C', 22}}, {});
    for (int64_t i = 0; i < count; ++i) {
        table->BeginAppend();
        table->SetInteger(0, (i * 7919) % 1000003);
        table->SetRaw(1, "record " + std::to_string(i));
        table->Commit();
    }
    table->CreateTag({"Id_tag", "ASCEND(Id)", ".NOT. DELETED()", true, false});
    table->Close();
    made.emplace(count, files);
    return files;
}

// The cursor's step: back to the remembered record, then one entry on.
void BM_EngineTagWalkGoingBackEachStep(benchmark::State& state) {
    const int64_t count = state.range(0);
    auto table = Table::Open(Prepared(count), OpenMode::ReadOnly);
    table->SelectTag("Id_tag");
    for (auto _ : state) {
        int64_t visited = 0;
        bool more = table->Top();
        while (more) {
            const uint32_t remembered = table->RecNo();
            ++visited;
            table->Go(remembered);
            more = table->Skip(1);
        }
        if (visited != count) {
            state.SkipWithError("the walk missed records");
        }
    }
    ReportWalk(state, count);
}
BENCHMARK(BM_EngineTagWalkGoingBackEachStep)->Apply(WalkSizes)->Complexity(benchmark::oNLogN);

// The same walk without going back: the floor the cursor walk is measured against.
void BM_EngineTagWalk(benchmark::State& state) {
    const int64_t count = state.range(0);
    auto table = Table::Open(Prepared(count), OpenMode::ReadOnly);
    table->SelectTag("Id_tag");
    for (auto _ : state) {
        int64_t visited = 0;
        for (bool more = table->Top(); more; more = table->Skip(1)) {
            ++visited;
        }
        if (visited != count) {
            state.SkipWithError("the walk missed records");
        }
    }
    ReportWalk(state, count);
}
BENCHMARK(BM_EngineTagWalk)->Apply(WalkSizes)->Complexity();

// The layer's cursor over a table the layer made (Binary index mode, a
// unique tag that leaves deleted records out): each Next locks the weak
// table reference, goes back to the remembered record and skips one.
void BM_CursorTagWalk(benchmark::State& state) {
    const int64_t count = state.range(0);
    static std::unique_ptr<CodeBaseEnvironment> environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
    std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
    CodeBaseTableFactory factory(Folder().string());
    std::string name = "c";
    name += std::to_string(count);
    std::shared_ptr<CodeBaseTable> table = factory.CreateTable(*environment, name);
    TableStructure structure;
    structure.AddField(FieldInfo("Id", FieldInfo::Int32));
    structure.AddField(FieldInfo("Name", FieldInfo::Character, 22));
    AddSingleFieldIndex(structure, "Id_tag", "Id", 2);
    table->OpenTable(structure, CodeBaseOpenMode::ReadWrite);
    if (table->GetRecordCount() == 0) {
        for (int64_t i = 0; i < count; ++i) {
            auto append = table->Append(TableEditOptions{});
            table->SetInt32(0, static_cast<int32_t>((i * 7919) % 1000003));
            std::string text = "record ";
            text += std::to_string(i);
            table->SetString(1, text);
            append->Commit();
        }
        table->Flush();
    }
    for (auto _ : state) {
        CodeBaseTableCursor cursor(table, "Id_tag", "", CodeBaseTableCursor::Forward);
        int64_t visited = 0;
        while (cursor.Next()) {
            ++visited;
        }
        if (visited != count) {
            state.SkipWithError("the walk missed records");
        }
    }
    ReportWalk(state, count);
}
BENCHMARK(BM_CursorTagWalk)->Apply(WalkSizes)->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
