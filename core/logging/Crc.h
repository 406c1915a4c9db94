#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The common reflected CRC-32 (zlib's crc32), fed piece by piece.
class Crc32 {
public:
    Crc32() = default;
    void process_bytes(const void* data, size_t length);
    uint32_t checksum() const { return m_value; }

private:
    uint32_t m_value = 0;
};

// CRC-63: polynomial 0x42F0E1EBA9EA3693, initial value and final XOR
// 0x7FFFFFFFFFFFFFFF, reflected; the top bit of the result is always 0.
uint64_t Crc63(const void* data, size_t length);
uint64_t Crc63OfText(const std::string& text);
