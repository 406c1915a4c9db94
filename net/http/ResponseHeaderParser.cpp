/*
 * Turns each header line the transfer library hands over into the shared response and into the
 * sink's callbacks. A status line resets the response and reopens the head. After interim or
 * redirect replies, only the last head's status and headers remain. A blank line marks the head
 * ended only once some status line was seen. Header lines fill the header map and, for x-errorcode
 * and x-errormessage, the response's error fields, then go to the sink. Every line, a broken one
 * included, is reported as fully consumed, so a bad line never stops the transfer.
 */
#include "net/http/ResponseHeaderParser.h"

#include <charconv>
#include <string>

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/HttpBasics.h"
#include "net/http/IHttpClient.h"

namespace {

// A decimal number that fits; 0 otherwise (an absent or broken code is no code).
int32_t ResponseHeaderParserErrorCode(const std::string& value) {
    int32_t code = 0;
    const char* begin = value.data();
    // from_chars takes no leading plus, so it is skipped by hand; "+12" gives 12, while "12x"
    // fails the end check and an overflowing value fails the error check, both giving 0.
    if (!value.empty() && value[0] == '+') ++begin;
    const auto [end, error] = std::from_chars(begin, value.data() + value.size(), code);
    return error == std::errc() && end == value.data() + value.size() ? code : 0;
}

// The scan of the status line also takes "-2" or " 7" for a code; only
// "HTTP/x.y " and three digits make one.
bool ResponseHeaderParserHasThreeDigitCode(const std::string& line) {
    const size_t blank = line.find(' ');
    // The code needs the blank plus three characters: for "HTTP/1.1 20" the blank is at 8 and the
    // size 11 is below 12, so there is no code.
    if (blank == std::string::npos || line.size() < blank + 4) return false;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
    }
    // The three digits must end the line or be followed by a blank or line break, so "HTTP/1.1
    // 2000" is refused.
    return line.size() == blank + 4 || line[blank + 4] == ' ' || line[blank + 4] == '\r' ||
           line[blank + 4] == '\n';
}

}  // namespace

size_t ResponseHeaderParser::OnHeaderLine(const char* data, size_t length) {
    const std::string line(data, length);
    // A blank line seen before any status line leaves m_headEnded false.
    if (line == "\r\n" || line == "\n") {
        m_headEnded = m_statusSeen;
        return length;
    }
    if (line.rfind("HTTP/", 0) == 0) {
        m_statusSeen = true;
        // HeadEnded stays false until this status line's own blank line arrives.
        m_headEnded = false;
        uint32_t major = 0, minor = 0, code = 0, statusClass = 0;
        std::string reason;
        if (ParseHttpStatusLine(line, major, minor, code, statusClass, reason) &&
            ResponseHeaderParserHasThreeDigitCode(line)) {
            // Starting from a fresh response drops the headers and error fields of any earlier
            // interim or redirect head.
            m_response = HttpResponse();
            m_response.m_versionMajor = major;
            m_response.m_versionMinor = minor;
            m_response.m_statusCode = static_cast<int32_t>(code);
            m_response.m_statusClass = static_cast<int32_t>(statusClass);
            m_response.m_reasonPhrase = reason;
            m_sink.OnStatus(m_response.m_statusCode, reason);
        } else {
            // A refused status line still counts as seen and still reopens the head, but the
            // response keeps its earlier values.
            LogRecordStart(LogLevel::Warning)
                << "Failed to parse HTTP status line \"" << line << "\".";
        }
        return length;
    }
    std::string name;
    std::string value;
    // A line that starts with ":" names no header.
    if (line[0] == ':' || !ParseHttpHeaderLine(line, name, value)) {
        LogRecordStart(LogLevel::Warning) << "Failed to parse HTTP header line \"" << line << "\".";
        return length;
    }
    // A repeated name keeps its last value in the map, while the sink is told of every line.
    m_response.m_headers[name] = value;
    if (name == "x-errorcode") m_response.m_errorCode = ResponseHeaderParserErrorCode(value);
    if (name == "x-errormessage") m_response.m_errorMessage = value;
    m_sink.OnHeader(name, value);
    return length;
}
