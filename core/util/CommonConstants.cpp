#include "core/util/CommonConstants.h"

#include <limits>
#include <stdexcept>

namespace {

int32_t ToInt32(const Fraction& value) {
    const int64_t whole = value.Whole();
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) {
        throw std::out_of_range("value does not fit in 32 bits");
    }
    return static_cast<int32_t>(whole);
}

}  // namespace

const int32_t BusyTotalSleepMs = ToInt32(Fraction(1 * 60, 1) / Fraction(1, 1000));
const Fraction ProxyResolveTimeLimit(30, 1);
