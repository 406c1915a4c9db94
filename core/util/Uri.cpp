#include "core/util/Uri.h"

#include "base/Exception.h"
#include "core/util/PercentCodec.h"

namespace {

constexpr const char* kUserSafe = ";:&=+$,";
constexpr const char* kPathSafe = ";:&=+$,/@?";

void SplitAtFirst(const std::string& text, char separator, std::string& before,
                  std::string& after, bool& found) {
    const size_t position = text.find(separator);
    found = position != std::string::npos;
    before = found ? text.substr(0, position) : text;
    after = found ? text.substr(position + 1) : std::string();
}

}  // namespace

std::string EscapeUriComponent(const std::string& text, const char* safeCharacters) {
    return PercentEncodeText(text, false, false, safeCharacters);
}

std::string UnescapeUriComponent(const std::string& text) { return PercentDecode(text); }

size_t SplitUriScheme(const std::string& text, std::string& scheme) {
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos) {
        scheme.clear();
        return 0;
    }
    scheme = text.substr(0, schemeEnd);
    return schemeEnd + 3;
}

void ParseUriUserInfo(const std::string& userInfo, std::string& user, std::string& password) {
    std::string userText, passwordText;
    bool hasColon = false;
    SplitAtFirst(userInfo, ':', userText, passwordText, hasColon);
    user = UnescapeUriComponent(userText);
    password = hasColon ? UnescapeUriComponent(passwordText) : std::string();
}

std::multimap<std::string, std::string> ParseUriQuery(const std::string& query) {
    std::multimap<std::string, std::string> parameters;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string piece = query.substr(start, end - start);
        if (!piece.empty()) {
            std::string name, value;
            bool hasEquals = false;
            SplitAtFirst(piece, '=', name, value, hasEquals);
            // A multimap inserts after existing equal keys, keeping their order.
            parameters.emplace(UnescapeUriComponent(name), UnescapeUriComponent(value));
        }
        start = end + 1;
    }
    return parameters;
}

Uri::Uri(const Uri& base, const std::string& segment) : Uri(base) { AppendPath(segment); }

Uri Uri::Parse(const std::string& text) {
    Uri uri;
    const size_t position = SplitUriScheme(text, uri.Scheme);
    if (position >= text.size()) {
        return uri;
    }

    const size_t authorityEnd = text.find_first_of("?/", position);
    const std::string authority =
        text.substr(position, authorityEnd == std::string::npos ? std::string::npos
                                                                : authorityEnd - position);
    std::string collected;
    for (char c : authority) {
        if (c != '@') {
            collected += c;
            continue;
        }
        ParseUriUserInfo(collected, uri.User, uri.Password);
        collected.clear();
    }
    if (!collected.empty()) {
        std::string host, port;
        bool hasColon = false;
        SplitAtFirst(collected, ':', host, port, hasColon);
        if (hasColon) {
            uri.Host = host;
            uri.Port = port;
        } else {
            uri.Host = UnescapeUriComponent(collected);
        }
    }
    if (authorityEnd == std::string::npos) {
        return uri;
    }

    size_t pathStart = authorityEnd;
    // "file:///C:/data": the path starts at the drive letter.
    if (text.size() - pathStart >= 3 && text[pathStart + 2] == ':') {
        ++pathStart;
    }
    const size_t queryStart = text.find('?', pathStart);
    if (queryStart == std::string::npos) {
        uri.Path = UnescapeUriComponent(text.substr(pathStart));
        return uri;
    }
    uri.Path = UnescapeUriComponent(text.substr(pathStart, queryStart - pathStart));
    uri.m_query = ParseUriQuery(text.substr(queryStart + 1));
    return uri;
}

Uri& Uri::AppendPath(const std::string& segment) {
    if ((Path.empty() || Path.back() != '/') && (segment.empty() || segment.front() != '/')) {
        Path += '/';
    }
    Path += segment;
    return *this;
}

void Uri::SetPath(const std::string& path) {
    Path = path;
    if (!Path.empty() && Path.front() != '/') {
        Path.insert(Path.begin(), '/');
    }
}

Uri Uri::GetParent() const {
    std::string path = Path;
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        throw Exception("Parent URI not found", 101);
    }
    Uri parent(*this);
    parent.SetPath(path.substr(0, slash));
    return parent;
}

Uri& Uri::AddQueryParameter(const std::pair<std::string, std::string>& parameter) {
    // A multimap inserts after existing equal keys, keeping their order.
    m_query.insert(parameter);
    return *this;
}

bool Uri::GetQueryParameter(const std::string& name, std::string& value) const {
    const auto it = m_query.find(name);
    if (it == m_query.end()) {
        return false;
    }
    value = it->second;
    return true;
}

std::string Uri::Compose(uint32_t mask, bool maskPassword) const {
    std::string text;
    if ((mask & SchemeComponent) && !Scheme.empty()) {
        text += Scheme + "://";
    }
    if ((mask & UserInfoComponent) && !User.empty()) {
        text += EscapeUriComponent(User, kUserSafe);
        if (!Password.empty()) {
            text += ":";
            // Escaped (unlike the user's ':') so that '@', '/' or '?' in a
            // password survive a round trip through Parse.
            text += maskPassword ? "***" : EscapeUriComponent(Password, kUserSafe);
        }
        text += "@";
    }
    if ((mask & HostComponent) && !Host.empty()) {
        text += Host;
        if (!Port.empty()) text += ":" + Port;
    }
    if ((mask & PathComponent) && !Path.empty()) {
        text += EscapeUriComponent(Path, kPathSafe);
    }
    if ((mask & QueryComponent) && !m_query.empty()) {
        text += "?";
        bool first = true;
        for (const auto& [name, value] : m_query) {
            if (!first) text += "&";
            first = false;
            text += EscapeUriComponent(name, "") + "=" + EscapeUriComponent(value, "");
        }
    }
    return text;
}

std::string Uri::ToString(uint32_t mask) const { return Compose(mask, false); }

std::string Uri::ToMaskedString(uint32_t mask) const { return Compose(mask, true); }

std::ostream& operator<<(std::ostream& stream, const Uri& uri) {
    return stream << uri.ToMaskedString();
}

NetworkAddress NetworkAddress::Parse(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return NetworkAddress(text, std::string());
    }
    return NetworkAddress(text.substr(0, colon), text.substr(colon + 1));
}

std::string NetworkAddress::ToString() const { return Port.empty() ? Host : Host + ":" + Port; }
