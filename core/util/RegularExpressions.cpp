#include "core/util/RegularExpressions.h"

#include <boost/regex.hpp>

namespace {

boost::regex Compile(const std::string& pattern, unsigned flags) {
    const boost::regex::flag_type syntax = flags == 0
                                               ? static_cast<boost::regex::flag_type>(boost::regex::perl)
                                               : static_cast<boost::regex::flag_type>(flags);
    return boost::regex(pattern, syntax);
}

}  // namespace

bool RegexMatch(const std::string& text, const std::string& pattern, unsigned flags) {
    return boost::regex_match(text, Compile(pattern, flags), boost::match_any);
}

bool RegexMatchGroups(const std::string& text, const std::string& pattern, unsigned flags,
                      std::vector<std::string>& groups) {
    groups.clear();
    boost::smatch match;
    if (!boost::regex_match(text, match, Compile(pattern, flags))) {
        return false;
    }
    for (size_t i = 0; i < match.size(); ++i) {
        groups.push_back(match[i].matched ? match[i].str() : std::string());
    }
    return true;
}

std::string RegexReplace(const std::string& text, const std::string& pattern,
                         const std::string& replacement, unsigned flags) {
    return boost::regex_replace(text, Compile(pattern, flags), replacement);
}
