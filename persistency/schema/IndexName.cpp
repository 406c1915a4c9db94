/*
 * Builds index names from a table and its columns, then shortens them by dropping vowels and
 * cutting each name part.
 */
#include "persistency/schema/IndexName.h"

#include <cstring>

namespace {

bool StartsPart(char c) { return c == '_' || (c >= 'A' && c <= 'Z'); }

// strchr would match the terminator for '\0', so the null character is tested on its own.
bool IsDroppedVowel(char c) { return c != '\0' && std::strchr("aeiouy", c) != nullptr; }

}  // namespace

std::string ShortenIndexName(const std::string& name) {
    constexpr size_t kPartLength = 4;
    std::string result;
    size_t kept = 0;
    for (const char c : name) {
        // The reset comes before the vowel test, so a part's capital or "_" counts toward its
        // four: "RemovalTime" gives "Rmvl" then "Tm".
        if (StartsPart(c)) kept = 0;
        if (IsDroppedVowel(c)) continue;
        if (kept >= kPartLength) continue;
        result += c;
        ++kept;
    }
    return result;
}

std::string MakeIndexName(const IndexDefinition& index) {
    std::string name = index.Unique ? "U_" : "";
    name += "IDX__" + index.TableName + "__";
    for (size_t i = 0; i < index.Columns.size(); ++i) {
        if (i > 0) name += "_";
        name += index.Columns[i].ColumnName;
    }
    return ShortenIndexName(name);
}
