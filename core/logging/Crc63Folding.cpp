#include "core/logging/Crc63Constants.h"
#include "core/logging/Crc63Engines.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace crc63 {

#if defined(__x86_64__)

namespace {

// Four blocks of 16 bytes are folded side by side, 64 bytes per round.
constexpr size_t kLanes = 4;
constexpr size_t kRound = kLanes * 16;

constexpr FoldMultipliers kByRound = FoldBy(8 * kRound);
constexpr FoldMultipliers kByOne = FoldBy(128);

// At the end of the rounds lane k still stands kLanes - 1 - k blocks
// before the last one.
struct LaneMultipliers {
    FoldMultipliers lane[kLanes - 1];
};

constexpr LaneMultipliers MakeLaneMultipliers() {
    LaneMultipliers m{};
    for (size_t k = 0; k + 1 < kLanes; ++k) m.lane[k] = FoldBy(static_cast<unsigned>(128 * (kLanes - 1 - k)));
    return m;
}

constexpr LaneMultipliers kLaneEnds = MakeLaneMultipliers();
constexpr ReductionMultipliers kReduce = Reduction();

// Only these functions use the instructions; the rest of the program stays
// plain x86-64.
#define QUINDLE_CLMUL __attribute__((target("pclmul")))

QUINDLE_CLMUL inline __m128i Multipliers(const FoldMultipliers& m) {
    return _mm_set_epi64x(static_cast<long long>(m.second), static_cast<long long>(m.first));
}

// The block moved forward by the multipliers' distance.
QUINDLE_CLMUL inline __m128i Fold(__m128i block, __m128i multipliers) {
    return _mm_xor_si128(_mm_clmulepi64_si128(block, multipliers, 0x00),
                         _mm_clmulepi64_si128(block, multipliers, 0x11));
}

QUINDLE_CLMUL inline __m128i Load(const unsigned char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

QUINDLE_CLMUL inline uint64_t Low(__m128i value) { return static_cast<uint64_t>(_mm_cvtsi128_si64(value)); }
QUINDLE_CLMUL inline uint64_t High(__m128i value) { return Low(_mm_unpackhi_epi64(value, value)); }

QUINDLE_CLMUL inline __m128i Product(uint64_t a, uint64_t b) {
    return _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(a)),
                                _mm_cvtsi64_si128(static_cast<long long>(b)), 0x00);
}

// The register after the bytes the block stands for: the block times x^64
// modulo W, by one fold to 128 bits and a Barrett reduction.
QUINDLE_CLMUL uint64_t Reduce(__m128i block) {
    const __m128i folded = _mm_xor_si128(Product(Low(block), kReduce.toSixtyFour), _mm_srli_si128(block, 8));
    const uint64_t upper = Low(folded);
    const uint64_t lower = High(folded);
    // The quotient is floor(upper * (x^64 + quotient bits) / x^64); the
    // product's reflected form is one place off, hence the shift.
    const uint64_t quotient = upper ^ (Low(Product(upper, kReduce.quotient)) << 1);
    return lower ^ High(Product(quotient, kReduce.poly));
}

}  // namespace

bool FoldingSupported() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul");
}

QUINDLE_CLMUL uint64_t UpdateByFolding(uint64_t remainder, const unsigned char* bytes, size_t length) {
    if (length < 16) return UpdateByTable(remainder, bytes, length);
    // The register joins the first eight bytes, which stand highest.
    const __m128i start = _mm_cvtsi64_si128(static_cast<long long>(remainder));
    __m128i block;
    if (length >= kRound) {
        __m128i lanes[kLanes];
        for (size_t k = 0; k < kLanes; ++k) lanes[k] = Load(bytes + 16 * k);
        lanes[0] = _mm_xor_si128(lanes[0], start);
        bytes += kRound;
        length -= kRound;
        const __m128i byRound = Multipliers(kByRound);
        for (; length >= kRound; bytes += kRound, length -= kRound) {
            for (size_t k = 0; k < kLanes; ++k) lanes[k] = _mm_xor_si128(Fold(lanes[k], byRound), Load(bytes + 16 * k));
        }
        block = lanes[kLanes - 1];
        for (size_t k = 0; k + 1 < kLanes; ++k) {
            block = _mm_xor_si128(block, Fold(lanes[k], Multipliers(kLaneEnds.lane[k])));
        }
    } else {
        block = _mm_xor_si128(Load(bytes), start);
        bytes += 16;
        length -= 16;
    }
    const __m128i byOne = Multipliers(kByOne);
    for (; length >= 16; bytes += 16, length -= 16) block = _mm_xor_si128(Fold(block, byOne), Load(bytes));
    return UpdateByTable(Reduce(block), bytes, length);
}

#else

bool FoldingSupported() { return false; }

uint64_t UpdateByFolding(uint64_t remainder, const unsigned char* bytes, size_t length) {
    return UpdateByTable(remainder, bytes, length);
}

#endif

}  // namespace crc63
