/*
 * Masks secrets in text bound for traces. MaskTraceText stars the values of well-known secret
 * parameters, then those of names registered at run time, then replaces authorization values and
 * URL passwords with "***", and finally strips carriage returns and line feeds. Registered names
 * live in a process-wide set behind a mutex; each pass copies the set under the lock and scans
 * without holding it. Text containing "PASS" yields nothing at all.
 */
#include "net/http/HttpTraceMasking.h"

#include <boost/regex.hpp>

#include <cctype>
#include <mutex>
#include <set>

namespace {

// A secret parameter's value runs to the next "&", blank, ";" or line end;
// a value at the very end of the text is masked as well.
const boost::regex& SecretParameterPattern() {
    // Group 1 keeps the name and '='; group 2 is the value. The last alternative matches any name
    // ending in "key", so "apikey=abc" and "api_key=abc" are masked.
    static const boost::regex pattern(
        "((?:password|passphrase|token|visa|[a-z0-9_.-]*key)=)([^&\\s;]+)", boost::regex::icase);
    return pattern;
}

const boost::regex& AuthorizationPattern() {
    // Everything after the colon up to the line end goes, the scheme word included:
    // "Authorization: Basic abc" becomes "Authorization:***".
    static const boost::regex pattern("((?:proxy-)?authorization:)[^\\r\\n]+", boost::regex::icase);
    return pattern;
}

// "scheme://user:password@": the password goes.
const boost::regex& UrlPasswordPattern() {
    static const boost::regex pattern("([a-z][a-z0-9+.-]*://[^:/@\\s]*:)[^@/\\s]+@",
                                      boost::regex::icase);
    return pattern;
}

std::string HttpTraceMaskValues(const std::string& text) {
    std::string result;
    auto last = text.begin();
    for (boost::sregex_iterator it(text.begin(), text.end(), SecretParameterPattern()), end;
         it != end; ++it) {
        const auto& match = *it;
        // Only the value's characters become '*', so the text keeps its length and the name stays
        // readable.
        result.append(last, match[2].first);
        result.append(static_cast<size_t>(match[2].length()), '*');
        last = match[2].second;
    }
    result.append(last, text.end());
    return result;
}

std::mutex& SecretTraceNamesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Lower-case names added by AddSecretTraceParameterName.
std::set<std::string>& SecretTraceNames() {
    static std::set<std::string> names;
    return names;
}

std::string HttpTraceLower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Masks "name=value" where the name starts the text, a query ("?", "&") or
// follows a blank, and is one of the added names.
void HttpTraceMaskAddedNames(std::string& text) {
    std::set<std::string> names;
    {
        std::lock_guard<std::mutex> lock(SecretTraceNamesMutex());
        names = SecretTraceNames();
    }
    if (names.empty()) return;
    const std::string lower = HttpTraceLower(text);
    for (const std::string& name : names) {
        const std::string key = name + "=";
        // Matches are found in a lower-cased copy of the same length, so their positions apply
        // unchanged to the original text.
        for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
            // At the start of the text, a name counts as if it followed '&'.
            const char before = at == 0 ? '&' : lower[at - 1];
            if (before != '?' && before != '&' && !std::isspace(static_cast<unsigned char>(before))) continue;
            // Example: with "pin" added, "a?pin=1234&x=1" becomes "a?pin=****&x=1", while "spin=1"
            // stays, since 's' is not a boundary.
            for (size_t value = at + key.size(); value < text.size(); ++value) {
                const char c = text[value];
                if (c == '&' || c == ';' || std::isspace(static_cast<unsigned char>(c))) break;
                text[value] = '*';
            }
        }
    }
}

}  // namespace

void AddSecretTraceParameterName(const std::string& name) {
    if (name.empty()) return;
    std::lock_guard<std::mutex> lock(SecretTraceNamesMutex());
    SecretTraceNames().insert(HttpTraceLower(name));
}

std::optional<std::string> MaskTraceText(const std::string& text) {
    // Text holding "PASS" in capitals is dropped whole instead of masked.
    if (text.find("PASS") != std::string::npos) return std::nullopt;
    std::string masked = HttpTraceMaskValues(text);
    HttpTraceMaskAddedNames(masked);
    masked = boost::regex_replace(masked, AuthorizationPattern(), "$1***");
    masked = boost::regex_replace(masked, UrlPasswordPattern(), "$1***@");
    std::string result;
    result.reserve(masked.size());
    // Line breaks are removed only after masking, because the authorization pattern relies on them
    // to end its match.
    for (char c : masked) {
        if (c != '\r' && c != '\n') result += c;
    }
    return result;
}
