#pragma once

#include <map>
#include <string>

#include "core/logging/OptionalNonEmptyString.h"

// One country or territory: its two-letter code in capitals and English name.
struct RegionEntry {
    OptionalNonEmptyString Code;
    OptionalNonEmptyString Name;
    bool IsEuMember = false;

    friend bool operator==(const RegionEntry&, const RegionEntry&) = default;
};

// The fixed table of 249 countries and territories, found by name with the
// letter case of ASCII letters ignored.
class RegionTable {
public:
    RegionTable();

    // On a miss the entry is left as it was.
    bool FindCountryByName(const std::string& name, RegionEntry& entry) const;

    // Every entry, keyed by the upper-cased name.
    const std::map<std::string, RegionEntry>& Entries() const { return m_entries; }

private:
    void Add(const char* code, const char* name, bool isEuMember);

    // Keyed by the name with ASCII letters in capitals.
    std::map<std::string, RegionEntry> m_entries;
};
