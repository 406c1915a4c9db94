#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Reads a proxy's reply to CONNECT one character at a time: status line,
// header lines, an empty line and a body of "Content-Length" bytes. Any
// character out of place, and a reply larger than kMaxReplyBytes, makes it
// invalid for good.
class ProxyReplyParser {
public:
    static constexpr size_t kMaxReplyBytes = 65536;

    void Consume(char c);
    bool IsValid() const { return m_state != 0; }
    bool IsComplete() const { return m_state == 11 && m_bodyCount == m_contentLength; }
    // A complete reply whose status is three digits from 200 to 299: only
    // then does the tunnel stand.
    bool IsSuccess() const;

    const std::string& Version() const { return m_version; }
    const std::string& StatusCode() const { return m_statusCode; }
    const std::string& Reason() const { return m_reason; }
    const std::map<std::string, std::string>& Headers() const { return m_headers; }

private:
    std::string m_version;
    std::string m_statusCode;
    std::string m_reason;
    std::string m_body;
    std::map<std::string, std::string> m_headers;
    std::string m_name;
    std::string m_value;
    int64_t m_bodyCount = 0;
    int64_t m_contentLength = 0;
    size_t m_consumed = 0;
    int m_state = 1;
};
