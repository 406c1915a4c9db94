#include "core/util/SmallTextParsers.h"

#include <sstream>

#include "core/util/TextUtilities.h"
#include "core/util/Uri.h"

void ParseKeyValueLines(std::map<std::string, std::string>& values, const std::string& text) {
    values.clear();
    if (text.empty()) {
        return;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line, " \t\r\n");
        if (line.empty()) {
            continue;
        }
        const size_t equals = line.find('=');
        const std::string name = line.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        values.emplace(name, value);
    }
}

int32_t ParseProxyType(const std::string& text) {
    if (text == "None") return 0;
    if (text == "HTTP") return 1;
    if (text == "SOCKS4") return 2;
    if (text == "SOCKS5") return 3;
    return -1;
}

void SplitHostPort(const std::string& text, std::string& host, std::string& port) {
    const size_t colon = text.find(':');
    host = text.substr(0, colon);
    port = colon == std::string::npos ? std::string() : text.substr(colon + 1);
}

std::string GetHostAndPort(const std::string& uriText) {
    const Uri uri = Uri::Parse(uriText);
    return uri.Port.empty() ? uri.Host : uri.Host + ":" + uri.Port;
}

void ParseHostPortList(const std::string& text, std::vector<std::string>& list) {
    list.clear();
    size_t start = 0;
    while (true) {
        const size_t end = text.find_first_of(",;", start);
        const std::string item = text.substr(start, end == std::string::npos ? end : end - start);
        list.push_back(item.empty() ? item : GetHostAndPort(item));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

std::string UnixTimeToSecondsText(const UnixTime& time) { return std::to_string(time.Seconds()); }

UnixTime UnixTimeFromSecondsText(const std::string& text) {
    std::istringstream stream(text);
    int64_t seconds = 0;
    if (!(stream >> seconds)) {
        seconds = 0;
    }
    return UnixTime::FromSeconds(seconds);
}

int32_t GetSecondsSince1970(int64_t microsecondsSince1970) {
    return static_cast<int32_t>(microsecondsSince1970 / 1000000);
}
