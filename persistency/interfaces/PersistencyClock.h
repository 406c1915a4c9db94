#pragma once

#include "core/logging/UnixTime.h"
#include "core/util/TimeAndQuoting.h"

// The wall clock of the persistencies: removal times and the like are dated
// through it, so tests can fix the date. Unrelated to the global steady
// IClock of core/util (a monotonic time for retries), hence the namespace.
namespace persistency {

class IClock {
public:
    virtual UnixTime GetCurrentTime() const = 0;
    virtual ~IClock() = default;

    void Now(UnixTime& out) const { out = GetCurrentTime(); }
};

// The machine's UTC time in whole seconds.
class SystemClock final : public IClock {
public:
    UnixTime GetCurrentTime() const override { return GetCurrentUnixTime(); }
};

}  // namespace persistency
