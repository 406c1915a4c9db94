#pragma once

#include <cstdint>
#include <string>

// How far compressed bytes may grow when they are inflated: once past the
// floor, less than maxRatio times their compressed size. A sound body or
// file stays well below it; a crafted one that would inflate without end
// is stopped early. HTTP and SOAP replies and the slice files of a storage
// share it.
struct InflationLimit {
    int64_t maxRatio = 1000;  // 0 or less: no limit
    int64_t floorBytes = 64 * 1024 * 1024;

    // Whether `inflated` bytes made of `compressed` bytes are out of bounds.
    bool Exceeded(int64_t inflated, int64_t compressed) const {
        return maxRatio > 0 && inflated > floorBytes && compressed > 0 && inflated / compressed >= maxRatio;
    }
    // "inflates to N bytes from M, more than R times"
    std::string Describe(int64_t inflated, int64_t compressed) const {
        return "inflates to " + std::to_string(inflated) + " bytes from " + std::to_string(compressed) +
               ", more than " + std::to_string(maxRatio) + " times";
    }
};
