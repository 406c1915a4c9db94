#include "net/http/HttpTraceMasking.h"

#include <boost/regex.hpp>

namespace {

// A secret parameter's value runs to the next "&", blank, ";" or line end;
// a value at the very end of the text is masked as well.
const boost::regex& SecretParameterPattern() {
    static const boost::regex pattern(
        "((?:password|passphrase|token|visa|[a-z0-9_.-]*key)=)([^&\\s;]+)", boost::regex::icase);
    return pattern;
}

const boost::regex& AuthorizationPattern() {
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
        result.append(last, match[2].first);
        result.append(static_cast<size_t>(match[2].length()), '*');
        last = match[2].second;
    }
    result.append(last, text.end());
    return result;
}

}  // namespace

std::optional<std::string> MaskTraceText(const std::string& text) {
    if (text.find("PASS") != std::string::npos) return std::nullopt;
    std::string masked = HttpTraceMaskValues(text);
    masked = boost::regex_replace(masked, AuthorizationPattern(), "$1***");
    masked = boost::regex_replace(masked, UrlPasswordPattern(), "$1***@");
    std::string result;
    result.reserve(masked.size());
    for (char c : masked) {
        if (c != '\r' && c != '\n') result += c;
    }
    return result;
}
