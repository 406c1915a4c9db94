#include "core/logging/Crc.h"

#include <zlib.h>

#include <array>

void Crc32::process_bytes(const void* data, size_t length) {
    const auto* bytes = static_cast<const Bytef*>(data);
    // zlib takes lengths as uInt; feed large ranges in pieces.
    while (length > 0) {
        const uInt piece = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
        m_value = static_cast<uint32_t>(crc32(m_value, bytes, piece));
        bytes += piece;
        length -= piece;
    }
}

namespace {

constexpr uint64_t kCrc63Mask = 0x7FFFFFFFFFFFFFFFULL;
constexpr uint64_t kCrc63Polynomial = 0x42F0E1EBA9EA3693ULL;

constexpr uint64_t Reflect63(uint64_t value) {
    uint64_t result = 0;
    for (int bit = 0; bit < 63; ++bit) {
        if ((value >> bit) & 1) result |= uint64_t{1} << (62 - bit);
    }
    return result;
}

// boost::crc_optimal mishandles reflected widths that are not a multiple of
// eight, so the table is built here: the plain reflected byte-wise CRC.
constexpr std::array<uint64_t, 256> MakeCrc63Table() {
    std::array<uint64_t, 256> table{};
    const uint64_t reflected = Reflect63(kCrc63Polynomial);
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t remainder = i;
        for (int bit = 0; bit < 8; ++bit) {
            remainder = (remainder & 1) ? (remainder >> 1) ^ reflected : remainder >> 1;
        }
        table[i] = remainder & kCrc63Mask;
    }
    return table;
}

constexpr std::array<uint64_t, 256> kCrc63Table = MakeCrc63Table();

// Slicing by sixteen: table k gives the remainder of a byte followed by k
// zero bytes, so sixteen bytes are folded in with independent look-ups.
constexpr size_t kCrc63SliceCount = 16;
using Crc63SliceTables = std::array<std::array<uint64_t, 256>, kCrc63SliceCount>;

constexpr Crc63SliceTables MakeCrc63SliceTables() {
    Crc63SliceTables tables{};
    tables[0] = MakeCrc63Table();
    for (size_t k = 1; k < kCrc63SliceCount; ++k) {
        for (size_t i = 0; i < 256; ++i) {
            const uint64_t previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr Crc63SliceTables kCrc63Slices = MakeCrc63SliceTables();

uint64_t LoadLittleEndian64(const unsigned char* bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

uint64_t Crc63(const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t remainder = kCrc63Mask;
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const uint64_t x = remainder ^ LoadLittleEndian64(bytes + i);
        const uint64_t y = LoadLittleEndian64(bytes + i + 8);
        remainder = kCrc63Slices[15][x & 0xFF] ^ kCrc63Slices[14][(x >> 8) & 0xFF] ^
                    kCrc63Slices[13][(x >> 16) & 0xFF] ^ kCrc63Slices[12][(x >> 24) & 0xFF] ^
                    kCrc63Slices[11][(x >> 32) & 0xFF] ^ kCrc63Slices[10][(x >> 40) & 0xFF] ^
                    kCrc63Slices[9][(x >> 48) & 0xFF] ^ kCrc63Slices[8][x >> 56] ^
                    kCrc63Slices[7][y & 0xFF] ^ kCrc63Slices[6][(y >> 8) & 0xFF] ^
                    kCrc63Slices[5][(y >> 16) & 0xFF] ^ kCrc63Slices[4][(y >> 24) & 0xFF] ^
                    kCrc63Slices[3][(y >> 32) & 0xFF] ^ kCrc63Slices[2][(y >> 40) & 0xFF] ^
                    kCrc63Slices[1][(y >> 48) & 0xFF] ^ kCrc63Slices[0][y >> 56];
    }
    for (; i < length; ++i) {
        remainder = ((remainder >> 8) ^ kCrc63Table[(remainder ^ bytes[i]) & 0xFF]) & kCrc63Mask;
    }
    return remainder ^ kCrc63Mask;
}

uint64_t Crc63OfText(const std::string& text) { return Crc63(text.data(), text.size()); }
