// Validating cabinets is CRC-bound: the validation of cabinets of 1 to
// 64 MiB beside zlib's crc32 over the same bytes. The ratio of the two
// throughputs is the figure to watch (aim: 0.8 or better).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/logging/Crc.h"
#include "storage/cabinets/CabinetValidation.h"

namespace {

constexpr size_t kBenchBlock = 1 << 20;

// A cabinet of `mebibytes` MiB of data in 1 MiB blocks.
std::vector<uint8_t> MakeBenchCabinet(size_t mebibytes, std::mt19937& random) {
    std::vector<uint8_t> bytes(1024, 0);
    const std::string header = "QCAB\r\nUserName=acme\r\n";
    std::copy(header.begin(), header.end(), bytes.begin());
    for (size_t b = 0; b < mebibytes; ++b) {
        std::vector<uint8_t> data(kBenchBlock);
        for (auto& byte : data) byte = uint8_t(random());
        Crc32 crc;
        crc.process_bytes(data.data(), data.size());
        uint8_t head[85] = {0x50, 0x1A};
        for (int i = 0; i < 4; ++i) head[43 + i] = uint8_t(crc.checksum() >> (8 * i));
        for (int i = 0; i < 4; ++i) head[81 + i] = uint8_t(kBenchBlock >> (8 * i));
        bytes.insert(bytes.end(), head, head + 85);
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    return bytes;
}

const std::vector<std::vector<uint8_t>>& BenchCabinets() {
    static const auto cabinets = [] {
        std::mt19937 random(7);
        std::vector<std::vector<uint8_t>> made;
        for (size_t size : {1, 5, 17, 33, 64}) made.push_back(MakeBenchCabinet(size, random));
        return made;
    }();
    return cabinets;
}

int64_t BenchBytes() {
    int64_t total = 0;
    for (const auto& cabinet : BenchCabinets()) total += int64_t(cabinet.size());
    return total;
}

void BM_ValidateCabinets(benchmark::State& state) {
    BenchCabinets();  // made before the clock runs
    for (auto _ : state) {
        for (const auto& cabinet : BenchCabinets()) {
            benchmark::DoNotOptimize(
                ValidateCabinetBytes("acme", cabinet.data(), cabinet.size(), "bench.qfs", CabinetReportMode::Throw));
        }
    }
    state.SetBytesProcessed(state.iterations() * BenchBytes());
}
BENCHMARK(BM_ValidateCabinets)->Unit(benchmark::kMillisecond);

void BM_ZlibCrc32SameBytes(benchmark::State& state) {
    BenchCabinets();
    for (auto _ : state) {
        for (const auto& cabinet : BenchCabinets()) {
            benchmark::DoNotOptimize(crc32(0, cabinet.data(), uInt(cabinet.size())));
        }
    }
    state.SetBytesProcessed(state.iterations() * BenchBytes());
}
BENCHMARK(BM_ZlibCrc32SameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
