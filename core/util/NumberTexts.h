#pragma once

#include <cstdint>
#include <locale>
#include <string>

// Number texts in the classic locale, independent of the machine's
// regional settings.

// Groups the integer digits by three with a fixed separator character; the
// decimal point stays the classic '.'.
class ThousandsSeparatorFacet : public std::numpunct<char> {
public:
    explicit ThousandsSeparatorFacet(char separator) : m_separator(separator) {}

protected:
    char do_thousands_sep() const override { return m_separator; }
    std::string do_grouping() const override { return "\3"; }

private:
    char m_separator;
};

// The separators DoubleToString accepts.
extern const std::string kSupportedThousandsSeparators;  // ",. "

std::string ToString(int32_t value);
std::string ToString(int64_t value);
std::string ToString(uint64_t value);

// Like atoi, but a value out of range is clamped instead of undefined.
int32_t StringToInt(const std::string& text);
// Stream extraction: leading blanks skipped, stops at the first character
// that does not fit; 0 when nothing can be read.
int64_t StringToInt64(const std::string& text);
uint64_t StringToUInt64(const std::string& text);
// Like strtoul in base 10, clamped to 32 bits.
uint32_t StringToUInt32(const std::string& text);
// The text is exactly the decimal form of a 32-bit integer.
bool IsIntegerString(const std::string& text);

// Fixed-point text; with useSeparator the integer digits are grouped by
// three with the separator (one of ",. ", anything else throws 105).
std::string DoubleToString(double value, int32_t decimals, bool useSeparator, char separator);
// Compact size such as "1.50K", starting at the given unit (1 = bytes).
std::string FormatDataSize(int64_t byteCount, int32_t startingUnit);
