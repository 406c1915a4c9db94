#include "core/util/HttpBasics.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "core/logging/AssertionHook.h"
#include "core/util/PercentCodec.h"
#include "core/util/TextUtilities.h"

namespace {

constexpr const char* kBlanks = " \t\r\n";

}  // namespace

std::string HttpMethodName(int32_t method) {
    static const char* const names[] = {"GET",      "HEAD",  "PUT",  "POST", "DELETE",
                                        "PATCH",    "PROPFIND", "MKCOL", "COPY", "MOVE"};
    if (method < 0 || method > 9) {
        QUINDLE_ASSERT(!"Undefined HTTP method");
        return std::string();
    }
    return names[method];
}

bool IsHttpSuccess(int32_t status) { return status >= 200 && status <= 299; }

std::string DescribeServiceHttpStatus(int32_t status) {
    static const std::pair<int32_t, const char*> kNames[] = {
        {400, "Bad Request"},       {401, "Unauthorized"},          {403, "Forbidden"},
        {404, "Not Found"},         {405, "Method Not Allowed"},    {408, "Request Timeout"},
        {413, "Content Too Large"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
        {502, "Bad Gateway"},       {503, "Service Unavailable"},   {504, "Gateway Timeout"},
    };
    std::string text = "The service answered HTTP " + std::to_string(status);
    for (const auto& [known, name] : kNames) {
        if (known == status) text += std::string(" (") + name + ")";
    }
    return text;
}

bool IsRetryableHttpStatus(int32_t status) {
    return status == 408 || status == 502 || status == 504;
}

bool IsServerUnavailableHttpStatus(int32_t status) { return status == 500 || status == 503; }

bool MayFollowTheRequestsWork(int32_t status) {
    return status == 408 || (status >= 500 && status <= 599 && status != 503);
}

bool IsUnauthorizedHttpStatus(int32_t status) { return status == 401; }

bool IsHttpStatusLine(const std::string& text) {
    return text.size() >= 5 && text.compare(0, 5, "HTTP/") == 0;
}

bool IsHeaderBlockEnd(const std::string& text) { return text == "\r\n"; }

bool ParseHttpStatusLine(const std::string& line, uint32_t& major, uint32_t& minor,
                         uint32_t& code, uint32_t& statusClass, std::string& reason) {
    if (line.size() <= 11) {
        return false;
    }
    unsigned a = 0, b = 0, c = 0;
    if (std::sscanf(line.c_str(), "HTTP/%u.%u %3u", &a, &b, &c) != 3) {
        return false;
    }
    major = a;
    minor = b;
    code = c;
    statusClass = code / 100;
    reason = Trim(line.substr(12), kBlanks);
    return true;
}

bool ParseHttpHeaderLine(const std::string& line, std::string& name, std::string& value) {
    const size_t colon = line.find(':');
    if (line.empty() || colon == std::string::npos) {
        return false;
    }
    name = ToLowerCopy(line.substr(0, colon));
    value = Trim(line.substr(colon + 1), kBlanks);
    return true;
}

int64_t ParseHttpDate(const std::string& text) {
    if (text.size() < 29) {
        return static_cast<int64_t>(std::time(nullptr));
    }
    auto digit = [&](size_t offset) { return text[offset] - '0'; };
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int month = 0;
    for (int i = 0; i < 12; ++i) {
        if (text.compare(8, 3, months[i]) == 0) {
            month = i;
            break;
        }
    }
    std::tm fields{};
    fields.tm_mday = digit(5) * 10 + digit(6);
    fields.tm_mon = month;
    fields.tm_year = digit(12) * 1000 + digit(13) * 100 + digit(14) * 10 + digit(15) - 1900;
    fields.tm_hour = digit(17) * 10 + digit(18);
    fields.tm_min = digit(20) * 10 + digit(21);
    fields.tm_sec = digit(23) * 10 + digit(24);
    return static_cast<int64_t>(timegm(&fields));
}

std::string GetLastPathSegment(const std::string& path) {
    const std::string decoded = PercentDecode(path);
    const size_t last = decoded.find_last_not_of('/');
    if (last == std::string::npos) {
        return decoded;
    }
    const std::string trimmed = decoded.substr(0, last + 1);
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}
