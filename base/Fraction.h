#pragma once

#include <cstdint>

// An exact rational number for sizes and time spans (2 x 1048576 bytes,
// 5 x 60 seconds). Not reduced on construction, sign not normalised;
// products and quotients are reduced.
class Fraction {
public:
    // Throws std::system_error (RichTypes 1) for a zero denominator.
    Fraction(int64_t numerator, int64_t denominator);

    int64_t Numerator() const { return m_numerator; }
    int64_t Denominator() const { return m_denominator; }
    // Numerator divided by denominator, truncated toward zero.
    int64_t Whole() const { return m_numerator / m_denominator; }

    friend Fraction operator*(const Fraction& a, const Fraction& b);
    friend Fraction operator/(const Fraction& a, const Fraction& b);
    friend bool operator==(const Fraction& a, const Fraction& b);

private:
    int64_t m_numerator;
    int64_t m_denominator;
};

// Greatest common divisor of the absolute values (Stein's algorithm);
// GreatestCommonDivisor(0, x) is |x|.
int64_t GreatestCommonDivisor(int64_t a, int64_t b);
