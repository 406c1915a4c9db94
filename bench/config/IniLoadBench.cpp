// Loading an INI file of 1,000 to 100,000 sections (one key each) and of
// one section with 1,000 to 100,000 keys, then looking every name up once.
// Sections and keys are found through hash indexes, so the time per name
// stays flat as the file grows tenfold: the figures show linear growth of
// the whole load. Run: bench_config_ini from a build (QUINDLE_BENCH=ON,
// release).
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>

#include "bench/ScratchFolder.h"
#include "core/config/IniFile.h"

namespace {

const std::filesystem::path& IniBenchFolder() {
    static const ScratchFolder folder("ini-bench");
    return folder.Path();
}

// One file per shape and size, written once.
std::string IniBenchFile(bool manySections, int64_t count) {
    static std::map<std::pair<bool, int64_t>, std::string> made;
    const auto key = std::make_pair(manySections, count);
    const auto found = made.find(key);
    if (found != made.end()) return found->second;
    const std::string path =
        (IniBenchFolder() / ((manySections ? "sections-" : "keys-") + std::to_string(count) + ".ini")).string();
    std::ofstream file(path, std::ios::binary);
    if (!manySections) file << "[General]\n";
    for (int64_t i = 0; i < count; ++i) {
        if (manySections) file << "[Section" << i << "]\n";
        file << "Key" << i << "=value" << i << "\n";
    }
    made.emplace(key, path);
    return path;
}

void IniBenchSizes(benchmark::internal::Benchmark* bench) {
    bench->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void LoadAndLookUp(benchmark::State& state, bool manySections) {
    const int64_t count = state.range(0);
    const std::string path = IniBenchFile(manySections, count);
    for (auto _ : state) {
        IniFile ini(path);
        if (!ini.Load()) state.SkipWithError("load failed");
        int64_t found = 0;
        for (int64_t i = 0; i < count; ++i) {
            const std::string section = manySections ? "Section" + std::to_string(i) : "General";
            found += ini.FindKey(ini.FindSection(section), "Key" + std::to_string(i)) >= 0;
        }
        if (found != count) state.SkipWithError("a name was not found");
        benchmark::DoNotOptimize(found);
    }
    state.SetComplexityN(count);
}

void BM_IniManySections(benchmark::State& state) { LoadAndLookUp(state, true); }
void BM_IniManyKeys(benchmark::State& state) { LoadAndLookUp(state, false); }

BENCHMARK(BM_IniManySections)->Apply(IniBenchSizes);
BENCHMARK(BM_IniManyKeys)->Apply(IniBenchSizes);

}  // namespace

BENCHMARK_MAIN();
