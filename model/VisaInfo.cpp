#include "model/VisaInfo.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Adjacent separators count as one; a leading or trailing one keeps its
// empty token.
std::vector<std::string> SplitVisaTokens(const std::string& visa) {
    std::vector<std::string> tokens;
    std::string current;
    bool previousWasSeparator = false;
    for (size_t i = 0; i < visa.size(); ++i) {
        if (visa[i] == '-') {
            if (previousWasSeparator) continue;
            tokens.push_back(current);
            current.clear();
            previousWasSeparator = true;
        } else {
            current += visa[i];
            previousWasSeparator = false;
        }
    }
    tokens.push_back(current);
    return tokens;
}

std::string UnescapeVisaText(std::string text) {
    for (char& c : text) {
        if (c == '!') c = '-';
    }
    return text;
}

bool IsPlainVisaNumber(const std::string& token) {
    if (token.empty() || token.size() > 10) return false;
    for (char c : token) {
        if (c < '0' || c > '9') return false;
    }
    if (token.size() > 1 && token[0] == '0') return false;
    return std::strtoll(token.c_str(), nullptr, 10) <= 2147483647LL;
}

}  // namespace

VisaInfo ParseVisa(const std::string& visa) {
    VisaInfo info;
    info.Format = 1;
    if (visa.empty()) return info;
    const std::vector<std::string> tokens = SplitVisaTokens(visa);
    size_t next = 0;
    const auto take = [&tokens, &next]() -> const std::string* {
        return next < tokens.size() ? &tokens[next++] : nullptr;
    };
    if (const std::string* t = take()) info.PartnerId = std::atoi(t->c_str()); else return info;
    if (const std::string* t = take()) info.UserId = std::atoi(t->c_str()); else return info;
    if (const std::string* t = take()) info.RoleId = std::atoi(t->c_str()); else return info;
    if (const std::string* t = take()) info.Number4 = std::atoi(t->c_str()); else return info;
    if (next >= tokens.size()) return info;
    {
        const std::string& token = tokens[next];
        std::istringstream in(token);
        int64_t stamp = 0;
        if (!(in >> stamp)) stamp = 0;
        info.Stamp = stamp;
        if (std::to_string(stamp) == token) {
            info.Format = 2;
            ++next;
        }
    }
    if (const std::string* t = take()) info.Text4 = UnescapeVisaText(*t); else return info;
    if (const std::string* t = take()) info.Text3 = UnescapeVisaText(*t); else return info;
    if (const std::string* t = take()) info.Text5 = UnescapeVisaText(*t); else return info;
    if (const std::string* t = take()) info.Text1 = *t; else return info;
    if (const std::string* t = take()) info.Text2 = *t;
    return info;
}

bool HasVisaIdentity(const std::string& visa) {
    const std::vector<std::string> tokens = SplitVisaTokens(visa);
    if (tokens.size() < 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        if (!IsPlainVisaNumber(tokens[i])) return false;
    }
    return std::atoi(tokens[0].c_str()) > 0 && std::atoi(tokens[1].c_str()) > 0;
}
