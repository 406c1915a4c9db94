#include <array>

#include "core/logging/Crc63Constants.h"
#include "core/logging/Crc63Engines.h"

namespace crc63 {
namespace {

constexpr uint64_t Reflect63(uint64_t value) {
    uint64_t result = 0;
    for (int bit = 0; bit < 63; ++bit) {
        if ((value >> bit) & 1) result |= uint64_t{1} << (62 - bit);
    }
    return result;
}

// boost::crc_optimal mishandles reflected widths that are not a multiple of
// eight, so the table is built here: the plain reflected byte-wise CRC.
constexpr std::array<uint64_t, 256> MakeTable() {
    std::array<uint64_t, 256> table{};
    const uint64_t reflected = Reflect63(kPoly);
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t remainder = i;
        for (int bit = 0; bit < 8; ++bit) {
            remainder = (remainder & 1) ? (remainder >> 1) ^ reflected : remainder >> 1;
        }
        table[i] = remainder & kMask;
    }
    return table;
}

// Slicing by sixteen: table k gives the remainder of a byte followed by k
// zero bytes, so sixteen bytes are folded in with independent look-ups.
constexpr size_t kSliceCount = 16;
using SliceTables = std::array<std::array<uint64_t, 256>, kSliceCount>;

constexpr SliceTables MakeSliceTables() {
    SliceTables tables{};
    tables[0] = MakeTable();
    for (size_t k = 1; k < kSliceCount; ++k) {
        for (size_t i = 0; i < 256; ++i) {
            const uint64_t previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr SliceTables kSlices = MakeSliceTables();

uint64_t LoadLittleEndian64(const unsigned char* bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

uint64_t UpdateByTable(uint64_t remainder, const unsigned char* bytes, size_t length) {
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const uint64_t x = remainder ^ LoadLittleEndian64(bytes + i);
        const uint64_t y = LoadLittleEndian64(bytes + i + 8);
        remainder = kSlices[15][x & 0xFF] ^ kSlices[14][(x >> 8) & 0xFF] ^ kSlices[13][(x >> 16) & 0xFF] ^
                    kSlices[12][(x >> 24) & 0xFF] ^ kSlices[11][(x >> 32) & 0xFF] ^
                    kSlices[10][(x >> 40) & 0xFF] ^ kSlices[9][(x >> 48) & 0xFF] ^ kSlices[8][x >> 56] ^
                    kSlices[7][y & 0xFF] ^ kSlices[6][(y >> 8) & 0xFF] ^ kSlices[5][(y >> 16) & 0xFF] ^
                    kSlices[4][(y >> 24) & 0xFF] ^ kSlices[3][(y >> 32) & 0xFF] ^ kSlices[2][(y >> 40) & 0xFF] ^
                    kSlices[1][(y >> 48) & 0xFF] ^ kSlices[0][y >> 56];
    }
    for (; i < length; ++i) {
        remainder = ((remainder >> 8) ^ kSlices[0][(remainder ^ bytes[i]) & 0xFF]) & kMask;
    }
    return remainder;
}

}  // namespace crc63
