/*
 * Parses a proxy's reply byte by byte with an integer state. States 1 to 3 read the version,
 * status and reason, separated by single spaces. States 4 and 9 expect the line feed after a
 * carriage return, and 5 to 8 read a header name, the colon with one space, and the value. State
 * 10 ends the headers, 11 reads the body, and 0 is the dead state that no byte leaves.
 * ProxyReplyLength turns the Content-Length value into the body size the parser then waits for.
 */
#include "net/addressing/ProxyReplyParser.h"

#include <cctype>

namespace {

// Leading white space and a sign, then digits up to the first other
// character; 0 without digits. Negative or oversized lengths give -1.
int64_t ProxyReplyLength(const std::string& text) {
    size_t position = 0;
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    int64_t value = 0;
    for (; position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]));
         ++position) {
        value = value * 10 + (text[position] - '0');
        // Checked per digit, so the value never overflows: "70000" is refused at its fifth digit,
        // which takes it past 65536.
        if (value > static_cast<int64_t>(ProxyReplyParser::kMaxReplyBytes)) return -1;
    }
    return negative && value != 0 ? -1 : value;
}

}  // namespace

void ProxyReplyParser::Consume(char c) {
    if (m_state == 0) return;
    // The limit counts every byte, status line and headers included, not just the body.
    if (++m_consumed > kMaxReplyBytes) {
        m_state = 0;
        return;
    }
    switch (m_state) {
        case 1:
            if (c == ' ')
                m_state = 2;
            else
                m_version += c;
            break;
        case 2:
            if (c == ' ')
                m_state = 3;
            else
                m_statusCode += c;
            break;
        case 3:
            if (c == '\r')
                m_state = 4;
            else
                m_reason += c;
            break;
        case 4: m_state = c == '\n' ? 5 : 0; break;
        case 5:
            if (c == '\r') {
                m_state = 10;
            } else {
                m_name += c;
                m_state = 6;
            }
            break;
        case 6:
            if (c == ':')
                m_state = 7;
            else
                m_name += c;
            break;
        case 7: m_state = c == ' ' ? 8 : 0; break;
        case 8:
            if (c == '\r')
                m_state = 9;
            else
                m_value += c;
            break;
        case 9:
            if (c != '\n') {
                m_state = 0;
                break;
            }
            // emplace keeps the first of repeated names, and "Content-Length" is matched only in
            // that exact case.
            m_headers.emplace(m_name, m_value);
            m_name.clear();
            m_value.clear();
            m_state = 5;
            break;
        case 10: {
            if (c != '\n') {
                m_state = 0;
                break;
            }
            const auto found = m_headers.find("Content-Length");
            m_contentLength = found == m_headers.end() ? 0 : ProxyReplyLength(found->second);
            m_bodyCount = 0;
            // A length that cannot be met is a broken reply, not a wait.
            m_state = m_contentLength < 0 ? 0 : 11;
            break;
        }
        case 11:
            if (m_bodyCount < m_contentLength) {
                m_body += c;
                ++m_bodyCount;
            } else {
                // A byte past the announced body length kills the parser: with Content-Length 2,
                // the third body byte sets state 0.
                m_state = 0;
            }
            break;
        default: m_state = 0;
    }
}

bool ProxyReplyParser::IsSuccess() const {
    // "204" passes; "20" and "2x4" do not.
    return IsComplete() && m_statusCode.size() == 3 && m_statusCode[0] == '2' &&
           std::isdigit(static_cast<unsigned char>(m_statusCode[1])) &&
           std::isdigit(static_cast<unsigned char>(m_statusCode[2]));
}
