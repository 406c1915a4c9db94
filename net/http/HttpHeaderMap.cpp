/*
 * Orders and compares header names without regard to ASCII case and lower-cases ASCII text. Only
 * the letters A to Z change case; every other byte compares by its unsigned value.
 */
#include "net/http/HttpHeaderMap.h"

#include <algorithm>

namespace {

// Both sides are upper-cased, so "etag" and "ETag" are the same key, and every letter sorts before
// '_'.
char HttpHeaderMapUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

bool HeaderNameLess::operator()(const std::string& left, const std::string& right) const {
    return std::lexicographical_compare(
        left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
            return static_cast<unsigned char>(HttpHeaderMapUpper(a)) <
                   static_cast<unsigned char>(HttpHeaderMapUpper(b));
        });
}

bool HeaderNamesEqual(const std::string& left, const std::string& right) {
    HeaderNameLess less;
    return !less(left, right) && !less(right, left);
}

std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return text;
}
