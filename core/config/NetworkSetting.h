#pragma once

#include <cstdint>

// A whole-number setting of the "Network" section of the configuration
// file: the range it may take and what is used without it.
struct NetworkWholeNumberSetting {
    const char* key;
    // How the warning names the unit: "seconds" and "s", say.
    const char* unitName;
    const char* unitSymbol;
    int64_t least;
    int64_t most;
    int64_t fallback;
};

// The setting's value in config.ini: digits only, within its range. Any
// other value (0 below the least, "-5", "abc", "1.5", "5s", an empty value,
// one above the most) is said on standard error and in the log, naming the
// file and the value, and the fallback is used; no such line gives the
// fallback quietly. Reads the file on every call: callers keep the value.
int64_t ReadNetworkWholeNumber(const NetworkWholeNumberSetting& setting);
