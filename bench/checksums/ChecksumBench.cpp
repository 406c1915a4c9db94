// Throughput of the checksums and digests over one in-memory buffer, each
// beside zlib's CRC-32 as the yardstick (CRC-63 should reach at least half
// of it).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/logging/Crc.h"
#include "core/util/Hashers.h"

namespace {

const std::string& Buffer() {
    static const std::string buffer = [] {
        std::string data(16 << 20, '\0');
        std::mt19937 engine(1);
        for (char& c : data) c = static_cast<char>(engine());
        return data;
    }();
    return buffer;
}

void BM_Crc32(benchmark::State& state) {
    const std::string& data = Buffer();
    for (auto _ : state) {
        Crc32 crc;
        crc.process_bytes(data.data(), data.size());
        benchmark::DoNotOptimize(crc.checksum());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Crc32);

void BM_Crc63(benchmark::State& state) {
    const std::string& data = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(Crc63(data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Crc63);

void BM_Hasher(benchmark::State& state) {
    const std::string& data = Buffer();
    auto hasher = CreateHasher(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(HashData(*hasher, data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Hasher)->Arg(kHasherHaval5x256)->Arg(kHasherHaval3x128)->Arg(kHasherSha256)->Arg(kHasherMd5);

}  // namespace
