#pragma once

#include <cstdint>
#include <ostream>
#include <string>

// The two-byte compact size: three decimal digits and a power of ten.
// Bits 0-3 tens, 4-7 hundreds, 8-11 exponent, 12-15 units.
int64_t DecodeCompactSize(uint16_t value);
// Digits of the absolute value; 0 for 0.
int CountDecimalDigits(int64_t value);
int64_t PowerOfTen(int count);
// Adds half a unit of the third significant digit to values of more than
// three digits (saturating at the top of the range).
int64_t RoundToThreeSignificantDigits(int64_t value);

// "[", the text and "]".
std::ostream& WriteBracketed(std::ostream& stream, const std::string& text);
