#include "core/logging/CompactNumbers.h"

#include <limits>

int64_t DecodeCompactSize(uint16_t value) {
    const int64_t tens = value & 0xF;
    const int64_t hundreds = (value >> 4) & 0xF;
    const int exponent = (value >> 8) & 0xF;
    const int64_t units = (value >> 12) & 0xF;
    const int64_t mantissa = hundreds * 100 + tens * 10 + units;
    const __int128 result = static_cast<__int128>(mantissa) * PowerOfTen(exponent);
    return result > std::numeric_limits<int64_t>::max() ? std::numeric_limits<int64_t>::max()
                                                        : static_cast<int64_t>(result);
}

int CountDecimalDigits(int64_t value) {
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    int digits = 0;
    while (magnitude > 0) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

int64_t PowerOfTen(int count) {
    int64_t result = 1;
    for (int i = 0; i < count; ++i) {
        if (result > std::numeric_limits<int64_t>::max() / 10) {
            return std::numeric_limits<int64_t>::max();
        }
        result *= 10;
    }
    return result;
}

int64_t RoundToThreeSignificantDigits(int64_t value) {
    const int digits = CountDecimalDigits(value);
    if (digits <= 3) {
        return value;
    }
    const int64_t half = 5 * PowerOfTen(digits - 4);
    if (value > std::numeric_limits<int64_t>::max() - half) {
        return std::numeric_limits<int64_t>::max();
    }
    return value + half;
}

std::ostream& WriteBracketed(std::ostream& stream, const std::string& text) {
    return stream << "[" << text << "]";
}
