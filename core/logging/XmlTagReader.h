#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A forward-only reader of the tags and texts of an XML text, enough to
// pick values out of WebDAV replies. Attributes are not read. The text is
// not copied and must outlive the reader; the reader never reads past its
// end, whatever the text holds.
class XmlTagReader {
public:
    enum Kind : int32_t { None = 0, StartTag = 1, EndTag = 2, TextToken = 3 };

    // A zero-terminated text.
    explicit XmlTagReader(const char* text);
    // A text of the given length (it need not be zero-terminated).
    XmlTagReader(const char* text, size_t length);

    // Moves to the next token; false at the end of the text.
    bool Next();
    bool IsStartTag(const std::string& localName) const;
    bool IsEndTag(const std::string& localName) const;
    // The current tag's name after its first ':'.
    std::string LocalName() const;
    // The tag's name with its prefix, or the raw text of a text token.
    std::string Text() const;
    bool IsText() const { return m_kind == TextToken; }
    bool IsSelfClosing() const { return m_selfClosing; }
    int32_t GetKind() const { return m_kind; }
    // True once the text ended inside a tag or processing instruction.
    bool IsMalformed() const { return m_malformed; }
    // How far into the text the reader has read: the end of the current
    // token, or of the text once Next returned false.
    size_t Offset() const { return static_cast<size_t>(m_cursor - m_textStart); }

private:
    bool ReadTag(Kind kind);

    const char* m_textStart;
    const char* m_cursor;
    const char* m_textEnd;
    const char* m_start = nullptr;
    const char* m_end = nullptr;
    int32_t m_kind = None;
    bool m_selfClosing = false;
    bool m_malformed = false;
};
