#pragma once

#include <cstdint>

// Arithmetic over GF(2) that derives the multipliers of the carry-less
// folding path of CRC-63, so that no magic number has to be trusted.
//
// A reflected CRC of width 63 with polynomial P behaves exactly like a
// reflected CRC of width 64 with polynomial x*P: the 64-bit register then
// holds x times the 63-bit remainder, which in reflected bit order is the
// same bit pattern. The folding code therefore works modulo the degree-64
// polynomial W = x*P = x^64 + (kCrc63Poly << 1).
namespace crc63 {

constexpr uint64_t kMask = 0x7FFFFFFFFFFFFFFFULL;
// P without its x^63 term, bit i = coefficient of x^i.
constexpr uint64_t kPoly = 0x42F0E1EBA9EA3693ULL;
// W without its x^64 term.
constexpr uint64_t kWidePoly = kPoly << 1;

constexpr uint64_t Reflect64(uint64_t value) {
    uint64_t result = 0;
    for (int bit = 0; bit < 64; ++bit) {
        if ((value >> bit) & 1) result |= uint64_t{1} << (63 - bit);
    }
    return result;
}

// x^n mod W, bit i = coefficient of x^i.
constexpr uint64_t PowerOfXModW(unsigned n) {
    uint64_t remainder = 1;
    for (unsigned i = 0; i < n; ++i) {
        const bool overflow = (remainder >> 63) != 0;
        remainder <<= 1;
        if (overflow) remainder ^= kWidePoly;
    }
    return remainder;
}

// floor(x^128 / W) without its x^64 term (the quotient has degree 64),
// by long division one dividend bit at a time.
constexpr uint64_t BarrettQuotientLowBits() {
    uint64_t remainder = 0;
    uint64_t quotient = 0;
    for (int degree = 128; degree >= 0; --degree) {
        const bool overflow = (remainder >> 63) != 0;
        remainder = (remainder << 1) | (degree == 128 ? 1 : 0);
        if (overflow) {
            remainder ^= kWidePoly;
            if (degree < 64) quotient |= uint64_t{1} << degree;
        }
    }
    return quotient;
}

// The folding code keeps 128-bit blocks in reflected order: byte 0 is the
// low byte and its lowest bit is the highest power. A carry-less product of
// two reflected 64-bit values is then the reflected 128-bit form of the
// product times x, so each multiplier is one power of x lower than the
// distance it stands for.
//
// Folding a block forward by `bits`: its first (low) half stands for
// H*x^64, its second half for L, and the block becomes
// H*x^(bits+64) + L*x^bits modulo W.
struct FoldMultipliers {
    uint64_t first;   // reflected x^(bits+63) mod W, for the low half
    uint64_t second;  // reflected x^(bits-1) mod W, for the high half
};

constexpr FoldMultipliers FoldBy(unsigned bits) {
    return {Reflect64(PowerOfXModW(bits + 63)), Reflect64(PowerOfXModW(bits - 1))};
}

// Multipliers of the final reduction of one 128-bit block to the register.
struct ReductionMultipliers {
    uint64_t toSixtyFour;  // reflected x^127 mod W: brings the first half down
    uint64_t quotient;     // reflected floor(x^128 / W) - x^64
    uint64_t poly;         // reflected (W - x^64) / x, i.e. kPoly
};

constexpr ReductionMultipliers Reduction() {
    return {Reflect64(PowerOfXModW(127)), Reflect64(BarrettQuotientLowBits()), Reflect64(kPoly)};
}

}  // namespace crc63
