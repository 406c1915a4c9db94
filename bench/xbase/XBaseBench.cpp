// The xBase engine against pgdbf on the same files: appends, a full scan
// of every field and memo, seeks at growing table sizes and bulk index
// builds. Run: bench_xbase from a build (QUINDLE_BENCH=ON, release).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/Table.h"

extern char** environ;

namespace {

using xbase::OpenMode;
using xbase::Table;
using xbase::TableFiles;

const std::filesystem::path& Folder() {
    static const ScratchFolder folder("xbase-bench");
    return folder.Path();
}

const std::vector<xbase::FieldDefinition> kFields = {
    {"Id", 'I', 0}, {"Name", 'C', 30}, {"Amount", 'N', 12}, {"Ratio", 'B', 0}, {"Notes", 'M', 0}};

void FillRecord(Table& table, int64_t i) {
    table.BeginAppend();
    table.SetInteger(0, (i * 7919) % 2000003);
    table.SetRaw(1, "customer " + std::to_string(i));
    table.SetInteger(2, i * 3);
    table.SetDouble(3, static_cast<double>(i));
    table.SetMemo(4, "note for record " + std::to_string(i) + " with some more text to read");
    table.Commit();
}

// One table per size, made once: records with memos and an id tag.
TableFiles Prepared(int64_t count) {
    static std::map<int64_t, TableFiles> made;
    auto it = made.find(count);
    if (it != made.end()) {
        return it->second;
    }
    const TableFiles files = TableFiles::InFolder(Folder().string(), "t" + std::to_string(count));
    auto table = Table::Create(files, kFields, {});
    for (int64_t i = 0; i < count; ++i) {
        FillRecord(*table, i);
    }
    table->CreateTag({"Id_tag", "ASCEND(Id)", "", false, false});
    table->Close();
    std::filesystem::copy_file(files.data, Folder() / ("t" + std::to_string(count) + ".dbf"));
    std::filesystem::copy_file(files.memo, Folder() / ("t" + std::to_string(count) + ".fpt"));
    made.emplace(count, files);
    return files;
}

void BM_Append(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        const TableFiles files = TableFiles::InFolder(Folder().string(), "append" + std::to_string(round++));
        auto table = Table::Create(files, kFields, {{"Id_tag", "ASCEND(Id)", "", false, false}});
        for (int64_t i = 0; i < state.range(0); ++i) {
            FillRecord(*table, i);
        }
        table->Close();
        state.PauseTiming();
        for (const std::string& path : {files.data, files.memo, files.index}) {
            std::filesystem::remove(path);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Append)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScanAllFieldsAndMemos(benchmark::State& state) {
    const TableFiles files = Prepared(state.range(0));
    for (auto _ : state) {
        auto table = Table::Open(files, OpenMode::ReadOnly);
        int64_t sum = 0;
        for (bool ok = table->Top(); ok; ok = table->Skip()) {
            sum += table->GetInteger(0) + table->GetInteger(2) + static_cast<int64_t>(table->GetDouble(3));
            sum += static_cast<int64_t>(table->GetRaw(1).size() + table->GetMemo(4).size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanAllFieldsAndMemos)->Arg(1000000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The peer: pgdbf converting the same data and memo files to /dev/null,
// timed as a whole process by the wall clock (the benchmark's own CPU
// time does not see the child's work).
void BM_PgdbfScan(benchmark::State& state) {
    Prepared(state.range(0));
    const std::string base = (Folder() / ("t" + std::to_string(state.range(0)))).string();
    const std::string memo = base + ".fpt";
    const std::string data = base + ".dbf";
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"pgdbf", "-m", memo.c_str(), data.c_str(), nullptr};
        pid_t pid = 0;
        const auto start = std::chrono::steady_clock::now();
        const int spawned = posix_spawnp(&pid, "pgdbf", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("pgdbf not found");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("pgdbf failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PgdbfScan)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Seeks on tables of 10x growing size: the cost per seek grows with log n.
void BM_Seek(benchmark::State& state) {
    auto table = Table::Open(Prepared(state.range(0)), OpenMode::ReadOnly);
    table->SelectTag("Id_tag");
    std::mt19937 random(7);
    for (auto _ : state) {
        const uint32_t id = static_cast<uint32_t>(random() % 2000003);
        uint8_t key[4];
        xbase::StoreBe32(key, id ^ 0x80000000u);
        benchmark::DoNotOptimize(table->Seek(std::string_view(reinterpret_cast<char*>(key), 4)));
    }
}
BENCHMARK(BM_Seek)->Arg(10000)->Arg(100000)->Arg(1000000);

void BM_BuildIndex(benchmark::State& state) {
    const TableFiles source = Prepared(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const TableFiles files = TableFiles::InFolder(Folder().string(), "build" + std::to_string(round++));
        std::filesystem::copy_file(source.data, files.data);
        std::filesystem::copy_file(source.memo, files.memo);
        auto table = Table::Open(files, OpenMode::ReadWrite);
        state.ResumeTiming();
        table->CreateTag({"Name_tag", "UPPER(Name)", "", false, false});
        state.PauseTiming();
        table.reset();
        for (const std::string& path : {files.data, files.memo, files.index}) {
            std::filesystem::remove(path);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildIndex)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
