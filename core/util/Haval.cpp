#include "core/util/Haval.h"

#include <boost/numeric/conversion/cast.hpp>
#include <cstring>

namespace {

constexpr int kVersion = 1;

// The initial value and the round constants are consecutive words of the
// fractional part of pi.
constexpr uint32_t kInitialFingerprint[8] = {0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344,
                                             0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89};

constexpr uint32_t kConstants[4][32] = {
    {0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C, 0xC0AC29B7, 0xC97C50DD,
     0x3F84D5B5, 0xB5470917, 0x9216D5D9, 0x8979FB1B, 0xD1310BA6, 0x98DFB5AC,
     0x2FFD72DB, 0xD01ADFB7, 0xB8E1AFED, 0x6A267E96, 0xBA7C9045, 0xF12C7F99,
     0x24A19947, 0xB3916CF7, 0x0801F2E2, 0x858EFC16, 0x636920D8, 0x71574E69,
     0xA458FEA3, 0xF4933D7E, 0x0D95748F, 0x728EB658, 0x718BCD58, 0x82154AEE,
     0x7B54A41D, 0xC25A59B5},
    {0x9C30D539, 0x2AF26013, 0xC5D1B023, 0x286085F0, 0xCA417918, 0xB8DB38EF,
     0x8E79DCB0, 0x603A180E, 0x6C9E0E8B, 0xB01E8A3E, 0xD71577C1, 0xBD314B27,
     0x78AF2FDA, 0x55605C60, 0xE65525F3, 0xAA55AB94, 0x57489862, 0x63E81440,
     0x55CA396A, 0x2AAB10B6, 0xB4CC5C34, 0x1141E8CE, 0xA15486AF, 0x7C72E993,
     0xB3EE1411, 0x636FBC2A, 0x2BA9C55D, 0x741831F6, 0xCE5C3E16, 0x9B87931E,
     0xAFD6BA33, 0x6C24CF5C},
    {0x7A325381, 0x28958677, 0x3B8F4898, 0x6B4BB9AF, 0xC4BFE81B, 0x66282193,
     0x61D809CC, 0xFB21A991, 0x487CAC60, 0x5DEC8032, 0xEF845D5D, 0xE98575B1,
     0xDC262302, 0xEB651B88, 0x23893E81, 0xD396ACC5, 0x0F6D6FF3, 0x83F44239,
     0x2E0B4482, 0xA4842004, 0x69C8F04A, 0x9E1F9B5E, 0x21C66842, 0xF6E96C9A,
     0x670C9C61, 0xABD388F0, 0x6A51A0D2, 0xD8542F68, 0x960FA728, 0xAB5133A3,
     0x6EEF0B6C, 0x137A3BE4},
    {0xBA3BF050, 0x7EFB2A98, 0xA1F1651D, 0x39AF0176, 0x66CA593E, 0x82430E88,
     0x8CEE8619, 0x456F9FB4, 0x7D84A5C3, 0x3B8B5EBE, 0xE06F75D8, 0x85C12073,
     0x401A449F, 0x56C16AA6, 0x4ED3AA62, 0x363F7706, 0x1BFEDF72, 0x429B023D,
     0x37D0D724, 0xD00A1248, 0xDB0FEAD3, 0x49F1C09B, 0x075372C9, 0x80991B7B,
     0x25D479D8, 0xF6E8DEF7, 0xE3FE501A, 0xB6794C3B, 0x976CE0BD, 0x04C006BA,
     0xC1A94FB6, 0x409F60C4},
};

// Word order of passes 2 to 5 (pass 1 takes the words in order).
constexpr uint8_t kWordOrder[4][32] = {
    {5, 14, 26, 18, 11, 28, 7, 16, 0, 23, 20, 22, 1, 10, 4, 8,
     30, 3, 21, 9, 17, 24, 29, 6, 19, 12, 15, 13, 2, 25, 31, 27},
    {19, 9, 4, 20, 28, 17, 8, 22, 29, 14, 25, 12, 24, 30, 16, 26,
     31, 15, 7, 3, 1, 0, 18, 27, 13, 6, 21, 10, 23, 11, 5, 2},
    {24, 4, 0, 14, 2, 7, 28, 23, 26, 6, 30, 20, 18, 25, 19, 3,
     22, 11, 31, 21, 8, 27, 12, 9, 1, 29, 5, 15, 17, 10, 16, 13},
    {27, 3, 21, 26, 17, 11, 20, 29, 19, 0, 12, 7, 13, 8, 31, 10,
     5, 9, 14, 30, 18, 6, 28, 24, 2, 23, 16, 22, 4, 1, 25, 15},
};

constexpr uint32_t RotateRight(uint32_t value, int bits) {
    return (value >> bits) | (value << (32 - bits));
}

// The five Boolean functions, arguments x6 ... x0.
constexpr uint32_t F1(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1,
                      uint32_t x0) {
    return (x1 & (x0 ^ x4)) ^ (x2 & x5) ^ (x3 & x6) ^ x0;
}
constexpr uint32_t F2(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1,
                      uint32_t x0) {
    return (x2 & ((x1 & ~x3) ^ (x4 & x5) ^ x6 ^ x0)) ^ (x4 & (x1 ^ x5)) ^ (x3 & x5) ^ x0;
}
constexpr uint32_t F3(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1,
                      uint32_t x0) {
    return (x3 & ((x1 & x2) ^ x6 ^ x0)) ^ (x1 & x4) ^ (x2 & x5) ^ x0;
}
constexpr uint32_t F4(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1,
                      uint32_t x0) {
    return (x4 & ((x5 & ~x2) ^ (x3 & ~x6) ^ x1 ^ x6 ^ x0)) ^ (x3 & ((x1 & x2) ^ x5 ^ x6)) ^
           (x2 & x6) ^ x0;
}
constexpr uint32_t F5(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2, uint32_t x1,
                      uint32_t x0) {
    return (x0 & ((x1 & x2 & x3) ^ ~x5)) ^ (x1 & x4) ^ (x2 & x5) ^ (x3 & x6);
}

// The Boolean function of pass p (1-based) with the argument permutation of
// the given pass count; x[0..6] are x0 ... x6.
uint32_t Phi(int passes, int pass, const uint32_t* x) {
    const uint32_t x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6];
    if (passes == 3) {
        switch (pass) {
            case 1: return F1(x1, x0, x3, x5, x6, x2, x4);
            case 2: return F2(x4, x2, x1, x0, x5, x3, x6);
            default: return F3(x6, x1, x2, x3, x4, x5, x0);
        }
    }
    if (passes == 4) {
        switch (pass) {
            case 1: return F1(x2, x6, x1, x4, x5, x3, x0);
            case 2: return F2(x3, x5, x2, x0, x1, x6, x4);
            case 3: return F3(x1, x4, x3, x6, x0, x2, x5);
            default: return F4(x6, x4, x0, x5, x2, x1, x3);
        }
    }
    switch (pass) {
        case 1: return F1(x3, x4, x1, x0, x5, x2, x6);
        case 2: return F2(x6, x2, x1, x0, x3, x4, x5);
        case 3: return F3(x2, x6, x0, x4, x3, x1, x5);
        case 4: return F4(x1, x5, x3, x2, x0, x4, x6);
        default: return F5(x2, x5, x0, x6, x4, x3, x1);
    }
}

uint32_t ReadLittleEndian(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

HavalHasher::HavalHasher(int passes, int digestBits) : m_passes(passes), m_digestBits(digestBits) {}

void HavalHasher::Reset() {
    m_bitCount = 0;
    std::memcpy(m_fingerprint.data(), kInitialFingerprint, sizeof(kInitialFingerprint));
    m_buffer.fill(0);
}

void HavalHasher::Update(const void* data, size_t length) {
    Append(static_cast<const unsigned char*>(data), boost::numeric_cast<uint32_t>(length));
}

void HavalHasher::Append(const unsigned char* data, uint32_t length) {
    size_t used = static_cast<size_t>((m_bitCount >> 3) & 0x7F);
    m_bitCount += static_cast<uint64_t>(length) << 3;
    size_t offset = 0;
    if (used != 0) {
        const size_t take = length < 128 - used ? length : 128 - used;
        std::memcpy(m_buffer.data() + used, data, take);
        offset = take;
        if (used + take < 128) return;
        ProcessBlock(m_buffer.data());
    }
    for (; offset + 128 <= length; offset += 128) ProcessBlock(data + offset);
    if (offset < length) std::memcpy(m_buffer.data(), data + offset, length - offset);
}

void HavalHasher::ProcessBlock(const unsigned char* block) {
    uint32_t w[32];
    for (int i = 0; i < 32; ++i) w[i] = ReadLittleEndian(block + 4 * i);

    uint32_t t[8];
    std::memcpy(t, m_fingerprint.data(), sizeof(t));
    for (int pass = 1; pass <= m_passes; ++pass) {
        for (int step = 0; step < 32; ++step) {
            // Step k updates t[7 - k mod 8]; its inputs x0 ... x6 follow it
            // round the register ring.
            const int target = (7 - step) & 7;
            uint32_t x[7];
            for (int j = 0; j < 7; ++j) x[j] = t[(target + 1 + j) & 7];
            const uint32_t word = pass == 1 ? w[step] : w[kWordOrder[pass - 2][step]];
            const uint32_t constant = pass == 1 ? 0 : kConstants[pass - 2][step];
            t[target] = RotateRight(Phi(m_passes, pass, x), 7) + RotateRight(t[target], 11) + word +
                        constant;
        }
    }
    for (int i = 0; i < 8; ++i) m_fingerprint[i] += t[i];
}

void HavalHasher::Tailor() {
    auto& f = m_fingerprint;
    if (m_digestBits == 128) {
        uint32_t temp = (f[7] & 0x000000FF) | (f[6] & 0xFF000000) | (f[5] & 0x00FF0000) | (f[4] & 0x0000FF00);
        f[0] += RotateRight(temp, 8);
        temp = (f[7] & 0x0000FF00) | (f[6] & 0x000000FF) | (f[5] & 0xFF000000) | (f[4] & 0x00FF0000);
        f[1] += RotateRight(temp, 16);
        temp = (f[7] & 0x00FF0000) | (f[6] & 0x0000FF00) | (f[5] & 0x000000FF) | (f[4] & 0xFF000000);
        f[2] += RotateRight(temp, 24);
        temp = (f[7] & 0xFF000000) | (f[6] & 0x00FF0000) | (f[5] & 0x0000FF00) | (f[4] & 0x000000FF);
        f[3] += temp;
    } else if (m_digestBits == 160) {
        uint32_t temp = (f[7] & 0x3F) | (f[6] & (0x7Fu << 25)) | (f[5] & (0x3Fu << 19));
        f[0] += RotateRight(temp, 19);
        temp = (f[7] & (0x3Fu << 6)) | (f[6] & 0x3F) | (f[5] & (0x7Fu << 25));
        f[1] += RotateRight(temp, 25);
        temp = (f[7] & (0x7Fu << 12)) | (f[6] & (0x3Fu << 6)) | (f[5] & 0x3F);
        f[2] += temp;
        temp = (f[7] & (0x3Fu << 19)) | (f[6] & (0x7Fu << 12)) | (f[5] & (0x3Fu << 6));
        f[3] += temp >> 6;
        temp = (f[7] & (0x7Fu << 25)) | (f[6] & (0x3Fu << 19)) | (f[5] & (0x7Fu << 12));
        f[4] += temp >> 12;
    } else if (m_digestBits == 192) {
        uint32_t temp = (f[7] & 0x1F) | (f[6] & (0x3Fu << 26));
        f[0] += RotateRight(temp, 26);
        temp = (f[7] & (0x1Fu << 5)) | (f[6] & 0x1F);
        f[1] += temp;
        temp = (f[7] & (0x3Fu << 10)) | (f[6] & (0x1Fu << 5));
        f[2] += temp >> 5;
        temp = (f[7] & (0x1Fu << 16)) | (f[6] & (0x3Fu << 10));
        f[3] += temp >> 10;
        temp = (f[7] & (0x1Fu << 21)) | (f[6] & (0x1Fu << 16));
        f[4] += temp >> 16;
        temp = (f[7] & (0x3Fu << 26)) | (f[6] & (0x1Fu << 21));
        f[5] += temp >> 21;
    } else if (m_digestBits == 224) {
        f[0] += (f[7] >> 27) & 0x1F;
        f[1] += (f[7] >> 22) & 0x1F;
        f[2] += (f[7] >> 18) & 0x0F;
        f[3] += (f[7] >> 13) & 0x1F;
        f[4] += (f[7] >> 9) & 0x0F;
        f[5] += (f[7] >> 4) & 0x1F;
        f[6] += f[7] & 0x0F;
    }
}

std::string HavalHasher::Final() {
    unsigned char tail[10];
    tail[0] = static_cast<unsigned char>(((m_digestBits & 0x3) << 6) | ((m_passes & 0x7) << 3) |
                                         (kVersion & 0x7));
    tail[1] = static_cast<unsigned char>((m_digestBits >> 2) & 0xFF);
    for (int i = 0; i < 8; ++i) tail[2 + i] = static_cast<unsigned char>(m_bitCount >> (8 * i));

    const size_t used = static_cast<size_t>((m_bitCount >> 3) & 0x7F);
    const size_t padding = used < 118 ? 118 - used : 246 - used;
    unsigned char pad[128] = {0x01};
    Append(pad, static_cast<uint32_t>(padding));
    Append(tail, sizeof(tail));
    Tailor();

    std::string digest(static_cast<size_t>(m_digestBits / 8), '\0');
    for (size_t i = 0; i < digest.size(); ++i) {
        digest[i] = static_cast<char>((m_fingerprint[i / 4] >> (8 * (i % 4))) & 0xFF);
    }
    return digest;
}
