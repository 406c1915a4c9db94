// Throughput of the checksums and digests over one in-memory buffer, each
// beside zlib's own crc32 as the yardstick. CRC-63 must be at least as fast
// as zlib's CRC-32 on a processor with carry-less multiplication; compare
// medians of repetitions (bench/checksum_ratio.sh does that).
//
// The argument is the buffer size: 16 MiB for raw throughput, and the short
// sizes of the statement texts that CRC-63 keys in practice.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>

#include "core/logging/Crc.h"
#include "core/logging/Crc63Constants.h"
#include "core/logging/Crc63Engines.h"
#include "core/util/Hashers.h"

namespace {

constexpr int64_t kLarge = 16 << 20;

const std::string& Buffer() {
    static const std::string buffer = [] {
        std::string data(kLarge, '\0');
        std::mt19937 engine(1);
        for (char& c : data) c = static_cast<char>(engine());
        return data;
    }();
    return buffer;
}

void CountBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The baseline: zlib called directly, not through our wrapper.
void BM_ZlibCrc32(benchmark::State& state) {
    const auto* data = reinterpret_cast<const Bytef*>(Buffer().data());
    const auto length = static_cast<uInt>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, data, length));
    CountBytes(state);
}

void BM_Crc32(benchmark::State& state) {
    const std::string& data = Buffer();
    for (auto _ : state) {
        Crc32 crc;
        crc.process_bytes(data.data(), static_cast<size_t>(state.range(0)));
        benchmark::DoNotOptimize(crc.checksum());
    }
    CountBytes(state);
}

void BM_Crc63(benchmark::State& state) {
    const std::string& data = Buffer();
    for (auto _ : state) benchmark::DoNotOptimize(Crc63(data.data(), static_cast<size_t>(state.range(0))));
    CountBytes(state);
}

// The fallback for processors without carry-less multiplication.
void BM_Crc63Table(benchmark::State& state) {
    const auto* data = reinterpret_cast<const unsigned char*>(Buffer().data());
    const auto length = static_cast<size_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(crc63::UpdateByTable(crc63::kMask, data, length));
    CountBytes(state);
}

#define QUINDLE_CRC_SIZES ->Arg(64)->Arg(256)->Arg(4096)->Arg(kLarge)
BENCHMARK(BM_ZlibCrc32) QUINDLE_CRC_SIZES;
BENCHMARK(BM_Crc32) QUINDLE_CRC_SIZES;
BENCHMARK(BM_Crc63) QUINDLE_CRC_SIZES;
BENCHMARK(BM_Crc63Table) QUINDLE_CRC_SIZES;

void BM_Hasher(benchmark::State& state) {
    const std::string& data = Buffer();
    auto hasher = CreateHasher(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(HashData(*hasher, data.data(), data.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Hasher)->Arg(kHasherHaval5x256)->Arg(kHasherHaval3x128)->Arg(kHasherSha256)->Arg(kHasherMd5);

}  // namespace
