#include "model/ShortLinkInfo.h"

#include <limits>

bool ShortLinkInfo::IsExpiredAt(UnixTime time) const {
    const int64_t now = time.Seconds();
    // Nothing lies before the earliest representable limit.
    if (now < std::numeric_limits<int64_t>::min() + kReservationSeconds) {
        return false;
    }
    return Timestamp.Value().Seconds() < now - kReservationSeconds;
}
