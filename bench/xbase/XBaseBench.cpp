// The xBase engine against pgdbf on the same files: appends, a full scan
// of every field and memo, seeks at growing table sizes and bulk index
// builds. Run: bench_xbase from a build (QUINDLE_BENCH=ON, release).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/Table.h"

// Handed to posix_spawnp so pgdbf runs with this process's environment.
extern char** environ;

namespace {

using xbase::OpenMode;
using xbase::Table;
using xbase::TableFiles;

// One scratch folder, made on first use and shared by every benchmark. The function-local static
// keeps it until the program exits.
const std::filesystem::path& Folder() {
    static const ScratchFolder folder("xbase-bench");
    return folder.Path();
}

// Integer, character, numeric, double and memo fields, so a full scan reads each kind of field.
const std::vector<xbase::FieldDefinition> kFields = {
    {"Id", 'I', 0}, {"Name", 'C', 30}, {"Amount", 'N', 12}, {"Ratio", 'B', 0}, {"Notes", 'M', 0}};

// Ids come from i × 7919 mod 2000003, which spreads them out of record order. For example, i = 300
// gives 2375700 − 2000003 = 375697. Amount is i × 3, Ratio is i as a double, and every record gets
// a memo.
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
    // Cache keyed by record count, so benchmarks sharing a size reuse the same files instead of
    // building them again.
    static std::map<int64_t, TableFiles> made;
    auto it = made.find(count);
    if (it != made.end()) {
        return it->second;
    }
    const TableFiles files = TableFiles::InFolder(Folder().string(), "t" + std::to_string(count));
    // The tag is built after the records with CreateTag rather than given to Create, so these
    // appends keep no index current.
    auto table = Table::Create(files, kFields, {});
    for (int64_t i = 0; i < count; ++i) {
        FillRecord(*table, i);
    }
    table->CreateTag({"Id_tag", "ASCEND(Id)", "", false, false});
    table->Close();
    // Copies under .dbf and .fpt names beside the engine's files, because BM_PgdbfScan hands pgdbf
    // those paths. copy_file throws if a target already exists, which the cache prevents within
    // one run.
    std::filesystem::copy_file(files.data, Folder() / ("t" + std::to_string(count) + ".dbf"));
    std::filesystem::copy_file(files.memo, Folder() / ("t" + std::to_string(count) + ".fpt"));
    made.emplace(count, files);
    return files;
}

void BM_Append(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        // Each round gets a new name, so every Create starts on files no earlier round left
        // behind.
        const TableFiles files = TableFiles::InFolder(Folder().string(), "append" + std::to_string(round++));
        // Unlike Prepared, the tag is given at Create, so the timed appends include keeping the
        // index current.
        auto table = Table::Create(files, kFields, {{"Id_tag", "ASCEND(Id)", "", false, false}});
        for (int64_t i = 0; i < state.range(0); ++i) {
            FillRecord(*table, i);
        }
        table->Close();
        // Close is timed, but removing the files is not.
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
        // Top and Skip return false once there is no record, which ends the walk.
        for (bool ok = table->Top(); ok; ok = table->Skip()) {
            sum += table->GetInteger(0) + table->GetInteger(2) + static_cast<int64_t>(table->GetDouble(3));
            sum += static_cast<int64_t>(table->GetRaw(1).size() + table->GetMemo(4).size());
        }
        // Every field read feeds into sum, and DoNotOptimize(sum) keeps the compiler from dropping
        // those reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Wall-clock time, so the figure compares directly with pgdbf's whole-process time.
BENCHMARK(BM_ScanAllFieldsAndMemos)->Arg(1000000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The peer: pgdbf converting the same data and memo files to /dev/null,
// timed as a whole process by the wall clock (the benchmark's own CPU
// time does not see the child's work).
void BM_PgdbfScan(benchmark::State& state) {
    // Called only so the .dbf and .fpt copies exist; its return value is not needed.
    Prepared(state.range(0));
    const std::string base = (Folder() / ("t" + std::to_string(state.range(0)))).string();
    const std::string memo = base + ".fpt";
    const std::string data = base + ".dbf";
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // pgdbf's standard output goes to /dev/null, so writing a terminal or file does not count.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"pgdbf", "-m", memo.c_str(), data.c_str(), nullptr};
        pid_t pid = 0;
        // The start is taken before the spawn, so process start-up counts in pgdbf's time.
        const auto start = std::chrono::steady_clock::now();
        const int spawned = posix_spawnp(&pid, "pgdbf", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            // A spawn failure marks the benchmark skipped instead of aborting the whole run.
            state.SkipWithError("pgdbf not found");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The iteration's time is set before the exit status is checked, so even a failing round
        // has a manual time recorded.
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
    // Fixed seed, so every table size sees the same sequence of ids.
    std::mt19937 random(7);
    for (auto _ : state) {
        // Ids are drawn from FillRecord's whole range, 0 to 2000002. At 10,000 records, most seeks
        // therefore look for keys that are absent.
        const uint32_t id = static_cast<uint32_t>(random() % 2000003);
        uint8_t key[4];
        // Big-endian bytes with the sign bit flipped make bytewise order match signed integer
        // order. −1 (FFFFFFFF) becomes 7FFFFFFF, which sorts below 0, which becomes 80000000.
        xbase::StoreBe32(key, id ^ 0x80000000u);
        benchmark::DoNotOptimize(table->Seek(std::string_view(reinterpret_cast<char*>(key), 4)));
    }
}
BENCHMARK(BM_Seek)->Arg(10000)->Arg(100000)->Arg(1000000);

void BM_BuildIndex(benchmark::State& state) {
    const TableFiles source = Prepared(state.range(0));
    int round = 0;
    for (auto _ : state) {
        // Copying the files and opening the table are untimed. Only data and memo are copied, so
        // CreateTag builds the tag with no index file from the source.
        state.PauseTiming();
        const TableFiles files = TableFiles::InFolder(Folder().string(), "build" + std::to_string(round++));
        std::filesystem::copy_file(source.data, files.data);
        std::filesystem::copy_file(source.memo, files.memo);
        auto table = Table::Open(files, OpenMode::ReadWrite);
        state.ResumeTiming();
        table->CreateTag({"Name_tag", "UPPER(Name)", "", false, false});
        state.PauseTiming();
        // The table is released before its files are removed.
        table.reset();
        for (const std::string& path : {files.data, files.memo, files.index}) {
            std::filesystem::remove(path);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildIndex)->Arg(1000000)->Unit(benchmark::kMillisecond);

// --- Three tags at 1,000,000 and 10,000,000 records ---------------------
// A 4-byte integer key, a 36-byte text key and a 100-byte text key, as the
// service's statistics tables have.
const std::vector<xbase::FieldDefinition> kTagFields = {{"Id", 'I', 0}, {"Code", 'C', 36}, {"Text", 'C', 100}};
const std::vector<xbase::TagDefinition> kThreeTags = {{"Id_tag", "ASCEND(Id)", "", false, false},
                                                      {"Code_tag", "Code", "", false, false},
                                                      {"Text_tag", "Text", "", false, false}};

// Id is i × 7919 mod 20000003, and Code wraps i × 104729 mod 10000019. For example, i = 1 gives
// "ACCOUNT-104729-STATISTICS" and the Text "statistics history of account 7 on day 1".
void FillTagged(Table& table, int64_t i) {
    table.BeginAppend();
    table.SetInteger(0, (i * 7919) % 20000003);
    table.SetRaw(1, "ACCOUNT-" + std::to_string((i * 104729) % 10000019) + "-STATISTICS");
    table.SetRaw(2, "statistics history of account " + std::to_string((i * 7) % 1000003) + " on day " +
                        std::to_string(i % 3650));
    table.Commit();
}

TableFiles PreparedTagged(int64_t count) {
    static std::map<int64_t, TableFiles> made;
    auto it = made.find(count);
    if (it != made.end()) {
        return it->second;
    }
    // The inner scope ends the table's life before its files are cached and handed to the
    // benchmarks.
    const TableFiles files = TableFiles::InFolder(Folder().string(), "tags" + std::to_string(count));
    {
        auto table = Table::Create(files, kTagFields, {});
        for (int64_t i = 0; i < count; ++i) {
            FillTagged(*table, i);
        }
        // All three tags are built after every record is in place.
        for (const xbase::TagDefinition& tag : kThreeTags) {
            table->CreateTag(tag);
        }
    }
    made.emplace(count, files);
    return files;
}

// Resident size in KiB from the VmRSS line of /proc/self/status. Returns 0 if the file cannot be
// opened or the line is missing.
int64_t ResidentKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    int64_t kib = 0;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) {
            break;
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return kib;
}

// Open time and the memory an open table holds after a seek in each tag.
void BM_OpenThreeTags(benchmark::State& state) {
    const TableFiles files = PreparedTagged(state.range(0));
    int64_t grown = 0;
    for (auto _ : state) {
        // Read before the open, so the growth includes what opening allocates.
        const int64_t before = ResidentKiB();
        auto table = Table::Open(files, OpenMode::ReadOnly);
        // The seeks are untimed. Timing covers the open and, after ResumeTiming, the table's
        // release at the end of the loop body.
        state.PauseTiming();
        for (const xbase::TagDefinition& tag : kThreeTags) {
            table->SelectTag(tag.name);
            // One seek per tag, so the memory measured includes each tag's pages reached on the
            // way.
            table->Seek("A");
        }
        // Keeps the largest growth seen across all iterations.
        grown = std::max(grown, ResidentKiB() - before);
        state.ResumeTiming();
    }
    state.counters["MiB held"] = static_cast<double>(grown) / 1024.0;
}
BENCHMARK(BM_OpenThreeTags)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// Seeks of random existing keys in the 100-byte tag: cold (fresh open each
// time) and warm (one open).
void BM_SeekCold(benchmark::State& state) {
    const TableFiles files = PreparedTagged(state.range(0));
    std::mt19937 random(11);
    for (auto _ : state) {
        auto table = Table::Open(files, OpenMode::ReadOnly);
        table->SelectTag("Text_tag");
        // A random record index. The key is the leading part of the Text that FillTagged wrote for
        // that record, without the " on day" suffix.
        const int64_t i = static_cast<int64_t>(random() % static_cast<uint64_t>(state.range(0)));
        // A fresh open each iteration, so the time includes Open and the first reads of the tag's
        // pages.
        benchmark::DoNotOptimize(table->Seek("statistics history of account " + std::to_string((i * 7) % 1000003)));
    }
}
BENCHMARK(BM_SeekCold)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

void BM_SeekWarm(benchmark::State& state) {
    auto table = Table::Open(PreparedTagged(state.range(0)), OpenMode::ReadOnly);
    table->SelectTag("Text_tag");
    // The same seed as BM_SeekCold, so the warm and cold runs seek the same keys.
    std::mt19937 random(11);
    for (auto _ : state) {
        const int64_t i = static_cast<int64_t>(random() % static_cast<uint64_t>(state.range(0)));
        benchmark::DoNotOptimize(table->Seek("statistics history of account " + std::to_string((i * 7) % 1000003)));
    }
}
BENCHMARK(BM_SeekWarm)->Arg(1000000)->Arg(10000000);

// Every record in tag order against every record in record order.
void BM_WalkTagOrder(benchmark::State& state) {
    const TableFiles files = PreparedTagged(state.range(0));
    for (auto _ : state) {
        auto table = Table::Open(files, OpenMode::ReadOnly);
        // The second argument picks the order: 0 walks in record order (empty tag name), and 1
        // walks in Code_tag order.
        table->SelectTag(state.range(1) == 0 ? "" : "Code_tag");
        int64_t n = 0;
        for (bool ok = table->Top(); ok; ok = table->Skip()) {
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WalkTagOrder)->Args({1000000, 0})->Args({1000000, 1})->Args({10000000, 0})->Args({10000000, 1})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

// Appends with all three tags kept current.
void BM_AppendThreeTags(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        const TableFiles files = TableFiles::InFolder(Folder().string(), "append3-" + std::to_string(round++));
        // Tags are given at Create, so every FillTagged updates all three.
        auto table = Table::Create(files, kTagFields, kThreeTags);
        for (int64_t i = 0; i < state.range(0); ++i) {
            FillTagged(*table, i);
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
BENCHMARK(BM_AppendThreeTags)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
