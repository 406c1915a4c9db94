#pragma once

#include <cstdint>
#include <set>
#include <string>

// One line of a mark list: a cabinet file name, its size and when it was marked.
struct MarkedCabinetEntry {
    std::string Name;
    int64_t Size = 0;
    int64_t Time = 0;  // seconds since 1970-01-01 UTC

    // Entries are one per cabinet file name.
    friend bool operator<(const MarkedCabinetEntry& a, const MarkedCabinetEntry& b) { return a.Name < b.Name; }
};

using MarkedCabinetSet = std::set<MarkedCabinetEntry>;

// "name size time\n" per entry in name order, no header, no empty line.
std::string FormatMarkList(const MarkedCabinetSet& entries);
// Lines of three blank-separated fields or of the name alone; empty lines
// are skipped, a field that is not a decimal number reads as 0.
MarkedCabinetSet ParseMarkList(const std::string& text);
