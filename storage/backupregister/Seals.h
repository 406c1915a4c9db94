#pragma once

#include <cstdint>
#include <string>

#include "storage/catalog/ICatalog.h"

// The state a component was last known in, kept in "seal/<name>.seal" next
// to the components: four decimal values separated by blanks, no line end.
struct SealRecord {
    int64_t Size = -1;  // -1: no seal
    int64_t ModificationTime = 0;
    int32_t Committed = 0;
    int32_t Rewrite = 0;

    std::string ToText() const;
    // Fields read before the first bad one keep their values; a missing
    // or unreadable seal is the no-seal record.
    static SealRecord Parse(const std::string& text);
};

inline constexpr const char* kSealFolder = "seal";
std::string SealFileName(const std::string& component);

// Through the local catalog; a crash-proof catalog replaces the seal file
// atomically when the writer closes. Failures are logged, not passed on.
void WriteSeal(SynchronizationLegacy::ICatalog& catalog, const std::string& component, const SealRecord& seal);
SealRecord ReadSeal(SynchronizationLegacy::ICatalog& catalog, const std::string& component);
// Removes the seal when there is one.
void RemoveSeal(SynchronizationLegacy::ICatalog& catalog, const std::string& component);
