/*
 * Reads a response's content-range header into its first and last byte positions. Parsing is
 * strict: after blanks are trimmed the value must begin with "bytes ", and both positions must be
 * plain decimal numbers that fit in 64 bits. The total after the slash is not checked.
 */
#include "net/http/HttpResponse.h"

#include <charconv>

namespace {

std::string HttpResponseTrim(const std::string& text) {
    const char* const blanks = " \t\r\n";
    const size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string::npos) return std::string();
    // Example: "  a b\r\n" has its first non-blank at 2 and last at 4, giving length 3 and "a b".
    return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// Decimal digits only, the whole text, no overflow.
bool HttpResponseReadNumber(const std::string& text, int64_t& value) {
    // from_chars alone would accept a leading '-'; this check refuses it and any blank.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseContentRange(const std::string& rawValue, int64_t& first, int64_t& last) {
    const std::string value = HttpResponseTrim(rawValue);
    const std::string prefix = "bytes ";
    if (value.compare(0, prefix.size(), prefix) != 0) return false;
    const size_t dash = value.find('-', prefix.size());
    if (dash == std::string::npos) return false;
    const size_t slash = value.find('/', dash + 1);
    if (slash == std::string::npos) return false;
    int64_t begin = 0;
    int64_t end = 0;
    if (!HttpResponseReadNumber(value.substr(prefix.size(), dash - prefix.size()), begin) ||
        !HttpResponseReadNumber(value.substr(dash + 1, slash - dash - 1), end)) {
        return false;
    }
    first = begin;
    last = end;
    return true;
}

std::pair<int64_t, int64_t> HttpResponse::GetContentRange() const {
    // The map ignores case, so any spelling of the name matches.
    const auto found = m_headers.find("content-range");
    int64_t first = 0;
    int64_t last = 0;
    if (found == m_headers.end() || !ParseContentRange(found->second, first, last)) return {0, 0};
    return {first, last};
}
