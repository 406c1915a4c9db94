#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

// A set of enumeration values held in one 32-bit word, bit k standing for the
// value k. Positions at or above N (the undefined value -1 included) are out
// of range and throw std::out_of_range; the set is then unchanged.
template <typename E, std::size_t N>
class EnumBitSet {
    static_assert(N > 0 && N <= 32, "an enumeration set fits one 32-bit word");

public:
    static constexpr std::size_t kSize = N;
    static constexpr uint32_t kMask = N == 32 ? 0xFFFFFFFFu : ((1u << N) - 1u);

    constexpr EnumBitSet() = default;

    // Bits at or above N are dropped.
    static constexpr EnumBitSet FromRaw(uint32_t bits) {
        EnumBitSet set;
        set.m_bits = bits & kMask;
        return set;
    }
    constexpr uint32_t ToRaw() const { return m_bits; }

    EnumBitSet& Set(E position, bool value = true) {
        const uint32_t bit = Bit(position);
        m_bits = value ? (m_bits | bit) : (m_bits & ~bit);
        return *this;
    }
    EnumBitSet& Reset(E position) { return Set(position, false); }
    bool Test(E position) const { return (m_bits & Bit(position)) != 0; }

    bool Any() const { return m_bits != 0; }
    bool None() const { return m_bits == 0; }
    std::size_t Count() const { return static_cast<std::size_t>(__builtin_popcount(m_bits)); }

    friend constexpr bool operator==(const EnumBitSet&, const EnumBitSet&) = default;

private:
    static uint32_t Bit(E position) {
        const auto index = static_cast<int64_t>(position);
        if (index < 0 || index >= static_cast<int64_t>(N)) {
            throw std::out_of_range("invalid bitset<N> position");
        }
        return 1u << index;
    }

    uint32_t m_bits = 0;
};
