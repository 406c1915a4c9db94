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

}  // namespace

uint64_t Crc63(const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t remainder = kCrc63Mask;
    for (size_t i = 0; i < length; ++i) {
        remainder = ((remainder >> 8) ^ kCrc63Table[(remainder ^ bytes[i]) & 0xFF]) & kCrc63Mask;
    }
    return remainder ^ kCrc63Mask;
}

uint64_t Crc63OfText(const std::string& text) { return Crc63(text.data(), text.size()); }
