#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/util/Hashers.h"

// HAVAL, version 1 (Zheng, Pieprzyk and Seberry, 1992): 3, 4 or 5 passes
// and a digest of 128 to 256 bits. The program uses 5 passes with 256 bits
// and 3 passes with 128 bits. Stateful: one thread at a time.
class HavalHasher : public IHasher {
public:
    HavalHasher(int passes, int digestBits);

    void Reset() override;
    // Throws boost's positive-overflow conversion error for more than
    // 4294967295 bytes in one call.
    void Update(const void* data, size_t length) override;
    // Does not reset; feed no more data before the next Reset.
    std::string Final() override;

private:
    void ProcessBlock(const unsigned char* block);
    void Append(const unsigned char* data, uint32_t length);
    void Tailor();

    int m_passes;
    int m_digestBits;
    uint64_t m_bitCount = 0;
    std::array<uint32_t, 8> m_fingerprint{};
    std::array<unsigned char, 128> m_buffer{};
};
