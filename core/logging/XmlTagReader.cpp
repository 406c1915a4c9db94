#include "core/logging/XmlTagReader.h"

#include <cstring>

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

XmlTagReader::XmlTagReader(const char* text)
    : m_textStart(text), m_cursor(text), m_textEnd(text + (text ? std::strlen(text) : 0)) {}

XmlTagReader::XmlTagReader(const char* text, size_t length)
    : m_textStart(text), m_cursor(text), m_textEnd(text + length) {
    // Stop at an embedded zero as the zero-terminated form would.
    if (const void* zero = std::memchr(text, '\0', length)) {
        m_textEnd = static_cast<const char*>(zero);
    }
}

bool XmlTagReader::Next() {
    m_kind = None;
    while (m_cursor < m_textEnd) {
        if (*m_cursor == '<') {
            ++m_cursor;
            if (m_cursor < m_textEnd && *m_cursor == '/') {
                ++m_cursor;
                return ReadTag(EndTag);
            }
            if (m_cursor < m_textEnd && *m_cursor == '?') {
                const void* close = std::memchr(m_cursor, '>', static_cast<size_t>(m_textEnd - m_cursor));
                if (close == nullptr) {
                    m_cursor = m_textEnd;
                    m_malformed = true;
                    return false;
                }
                m_cursor = static_cast<const char*>(close) + 1;
                continue;
            }
            return ReadTag(StartTag);
        }
        const char* tokenStart = m_cursor;
        while (m_cursor < m_textEnd && IsWhiteSpace(*m_cursor)) {
            ++m_cursor;
        }
        if (m_cursor == m_textEnd) {
            return false;
        }
        if (*m_cursor == '<') {
            continue;  // white space alone is no token
        }
        const void* open = std::memchr(m_cursor, '<', static_cast<size_t>(m_textEnd - m_cursor));
        if (open == nullptr) {
            m_cursor = m_textEnd;  // trailing text is no token
            return false;
        }
        m_cursor = static_cast<const char*>(open);
        m_start = tokenStart;
        m_end = m_cursor;
        m_kind = TextToken;
        m_selfClosing = false;
        return true;
    }
    return false;
}

bool XmlTagReader::ReadTag(Kind kind) {
    const char* start = m_cursor;
    const char* nameEnd = nullptr;
    bool selfClosing = false;
    while (m_cursor < m_textEnd) {
        const char c = *m_cursor;
        const bool closesEmpty = c == '/' && m_cursor + 1 < m_textEnd && m_cursor[1] == '>';
        // The slash of "<x/>" ends the name; it is not part of it.
        if (nameEnd == nullptr && (IsWhiteSpace(c) || c == '>' || closesEmpty)) {
            nameEnd = m_cursor;
        }
        if (closesEmpty) {
            selfClosing = true;
        }
        ++m_cursor;
        if (c == '>') {
            m_start = start;
            m_end = nameEnd;
            m_kind = kind;
            m_selfClosing = selfClosing;
            return true;
        }
    }
    m_malformed = true;
    return false;
}

bool XmlTagReader::IsStartTag(const std::string& localName) const {
    return m_kind == StartTag && LocalName() == localName;
}

bool XmlTagReader::IsEndTag(const std::string& localName) const {
    return m_kind == EndTag && LocalName() == localName;
}

std::string XmlTagReader::LocalName() const {
    const std::string name = Text();
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string XmlTagReader::Text() const {
    if (m_kind == None || m_start == nullptr) {
        return std::string();
    }
    return std::string(m_start, m_end);
}
