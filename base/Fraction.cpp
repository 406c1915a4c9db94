#include "base/Fraction.h"

#include "base/RichTypes.h"

namespace {

uint64_t Magnitude(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

Fraction Reduced(int64_t numerator, int64_t denominator) {
    const int64_t divisor = GreatestCommonDivisor(numerator, denominator);
    if (divisor != 0) {
        numerator /= divisor;
        denominator /= divisor;
    }
    return Fraction(numerator, denominator);
}

}  // namespace

Fraction::Fraction(int64_t numerator, int64_t denominator)
    : m_numerator(numerator), m_denominator(denominator) {
    if (denominator == 0) {
        ThrowRichTypesError(RichTypesError::ZeroDenominator);
    }
}

int64_t GreatestCommonDivisor(int64_t a, int64_t b) {
    uint64_t u = Magnitude(a);
    uint64_t v = Magnitude(b);
    if (u == 0 || v == 0) {
        const uint64_t rest = u | v;
        return static_cast<int64_t>(rest) > 0 ? static_cast<int64_t>(rest) : 0;
    }
    unsigned shift = 0;
    while (((u | v) & 1) == 0) {
        u >>= 1;
        v >>= 1;
        ++shift;
    }
    while (u != 0 && v != 0) {
        if ((u & 1) == 0) {
            u >>= 1;
        } else if ((v & 1) == 0) {
            v >>= 1;
        } else if (u >= v) {
            u -= v;
        } else {
            v -= u;
        }
    }
    const uint64_t result = (u | v) << shift;
    return static_cast<int64_t>(result) > 0 ? static_cast<int64_t>(result) : 0;
}

Fraction operator*(const Fraction& a, const Fraction& b) {
    return Reduced(a.m_numerator * b.m_numerator, a.m_denominator * b.m_denominator);
}

Fraction operator/(const Fraction& a, const Fraction& b) {
    return Reduced(a.m_numerator * b.m_denominator, a.m_denominator * b.m_numerator);
}

bool operator==(const Fraction& a, const Fraction& b) {
    return a.m_denominator * b.m_numerator == b.m_denominator * a.m_numerator;
}
