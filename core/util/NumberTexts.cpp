#include "core/util/NumberTexts.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "base/Exception.h"
#include "core/util/DataSizeUnits.h"

const std::string kSupportedThousandsSeparators = ",. ";

namespace {

const std::locale& SeparatorLocale(char separator) {
    // Built once; the locales own their facets.
    static const std::locale comma(std::locale::classic(), new ThousandsSeparatorFacet(','));
    static const std::locale point(std::locale::classic(), new ThousandsSeparatorFacet('.'));
    static const std::locale blank(std::locale::classic(), new ThousandsSeparatorFacet(' '));
    return separator == ',' ? comma : (separator == '.' ? point : blank);
}

template <typename T>
std::string ClassicText(T value) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

template <typename T>
T ExtractNumber(const std::string& text) {
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    T value = 0;
    stream >> value;
    return value;  // 0 when nothing could be read, the limit on overflow
}

}  // namespace

std::string ToString(int32_t value) { return ClassicText(value); }
std::string ToString(int64_t value) { return ClassicText(value); }
std::string ToString(uint64_t value) { return ClassicText(value); }

int32_t StringToInt(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int64_t StringToInt64(const std::string& text) { return ExtractNumber<int64_t>(text); }

uint64_t StringToUInt64(const std::string& text) { return ExtractNumber<uint64_t>(text); }

uint32_t StringToUInt32(const std::string& text) {
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    const bool negative = text.find_first_not_of(" \t\n\v\f\r") != std::string::npos &&
                          text[text.find_first_not_of(" \t\n\v\f\r")] == '-';
    if (errno == ERANGE) return std::numeric_limits<uint32_t>::max();
    if (negative) {
        // strtoul negates in the unsigned type; keep that for values that fit.
        const unsigned long long magnitude = 0ULL - value;
        if (magnitude > std::numeric_limits<uint32_t>::max()) {
            return std::numeric_limits<uint32_t>::max();
        }
        return static_cast<uint32_t>(0ULL - magnitude);
    }
    if (value > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

bool IsIntegerString(const std::string& text) { return text == ToString(StringToInt(text)); }

std::string DoubleToString(double value, int32_t decimals, bool useSeparator, char separator) {
    if (useSeparator && (separator == '\0' ||
                         kSupportedThousandsSeparators.find(separator) == std::string::npos)) {
        throw SpecificException<105>(std::string("Using of thousand separator \"") + separator +
                                     "\" for double to string conversion is not supported.");
    }
    std::ostringstream stream;
    stream.imbue(useSeparator ? SeparatorLocale(separator) : std::locale::classic());
    stream.setf(std::ios::fixed, std::ios::floatfield);
    stream.precision(decimals < 0 ? 0 : decimals);
    stream << value;
    return stream.str();
}

std::string FormatDataSize(int64_t byteCount, int32_t startingUnit) {
    double value = static_cast<double>(byteCount);
    DataSizeUnit unit = startingUnit;
    while (value > 1024 && unit != GetLargestDataSizeUnit()) {
        value /= 1024;
        unit = GetNextDataSizeUnit(unit);
    }
    if (value > 1000) {
        value /= 1024;
        unit = GetNextDataSizeUnit(unit);
    }
    auto integer = static_cast<int64_t>(value);
    int64_t decimals = 0;
    bool twoDecimals = false;
    if (value < 10) {
        twoDecimals = true;
        decimals = static_cast<int64_t>((value - static_cast<double>(integer) + 0.005) * 100);
        if (decimals >= 100) {
            ++integer;
            decimals = 0;
        }
    } else if (value < 100) {
        decimals = static_cast<int64_t>((value - static_cast<double>(integer) + 0.05) * 10);
        if (decimals >= 10) {
            ++integer;
            decimals = 0;
        }
    } else {
        // Whole units: round up when more than half a unit is left over.
        const double unitBytes = std::pow(1024.0, unit - 1);
        const double remainder = static_cast<double>(byteCount) - static_cast<double>(integer) * unitBytes;
        if (remainder > std::floor(unitBytes / 2)) ++integer;
    }
    std::string result = integer >= 1000
                             ? DoubleToString(static_cast<double>(integer), 0, true, ' ')
                             : ToString(integer);
    if (decimals > 0) {
        result += '.';
        if (twoDecimals && decimals < 10) result += '0';
        result += ToString(decimals);
    }
    return result + GetDataSizeUnitSuffix(unit, false);
}
