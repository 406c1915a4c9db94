/*
 * Writes and reads mark lists as text, one cabinet per line, keeping one entry per file name.
 */
#include "storage/cabinets/MarkListFile.h"

#include <sstream>
#include <vector>

#include "core/logging/AssertionHook.h"

namespace {

int64_t MarkListNumber(const std::string& field) {
    // The limit is 18 digits, so 999999999999999999 still fits in int64_t. "0042" reads as 42,
    // while "-5" or "12a" read as 0.
    if (field.empty() || field.size() > 18) return 0;
    int64_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string TrimMarkListLine(const std::string& line) {
    const char* blanks = " \t\r\n";
    const size_t first = line.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    // Trailing blanks are cut too, which also removes a CR left before an LF.
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string> SplitAtBlanks(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        // Splits at each single space, so two spaces in a row give an empty field: "a  1 2" yields
        // four fields.
        const size_t blank = line.find(' ', start);
        fields.push_back(line.substr(start, blank - start));
        if (blank == std::string::npos) return fields;
        start = blank + 1;
    }
}

}  // namespace

std::string FormatMarkList(const MarkedCabinetSet& entries) {
    std::ostringstream text;
    for (const auto& entry : entries) text << entry.Name << ' ' << entry.Size << ' ' << entry.Time << '\n';
    return text.str();
}

MarkedCabinetSet ParseMarkList(const std::string& text) {
    MarkedCabinetSet entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = TrimMarkListLine(line);
        if (line.empty()) continue;
        const auto fields = SplitAtBlanks(line);
        QUINDLE_ASSERT(fields.size() == 3 || fields.size() == 1);
        MarkedCabinetEntry entry;
        entry.Name = fields[0];
        if (fields.size() == 3) {
            entry.Size = MarkListNumber(fields[1]);
            entry.Time = MarkListNumber(fields[2]);
        }
        // The set orders by name only, so a repeated name keeps its first line and later ones are
        // dropped.
        entries.insert(entry);
    }
    return entries;
}
