#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The cause of refusing what the document/literal services never send.
inline std::string NeverSentByTheService(const std::string& cause) {
    return cause + "; the service's replies are document/literal and never use it";
}

// Reads a reply's XML as it arrives, in pieces, before the runtime parses
// it, and finds what the reply-shape check refuses there: markup
// declarations, a second Body, and lists the runtime would build and then
// search once for each of their items (its cost grows with the square of
// their length, where an honest reply's are short):
//   - the attributes of one element (the runtime looks each up among those
//     it keeps, which are the element's and the previous one's: the check
//     drops the others as each element begins),
//   - the namespace declarations in scope (the runtime looks a prefix up
//     among them at every qualified name);
// and an attribute value longer than any the services send (the runtime
// gathers one whole, in a buffer it doubles as the value grows).
// A byte costs the scan a constant; the scan keeps one entry per
// namespace-declaring open element, within the bound.
class ReplyMarkupScan {
public:
    // An honest reply declares the service's thirty-odd namespaces on its
    // envelope and gives a member at most an xsi:type, an xsi:nil and a
    // few declarations of its own; these bounds are several times that.
    static constexpr size_t kMostAttributesOnAnElement = 256;
    static constexpr size_t kMostNamespacesInScope = 256;
    // An honest attribute value is a namespace name, a type name or a flag,
    // a few dozen bytes; this bound is a thousand times that.
    static constexpr size_t kLongestAttributeValue = 64 * 1024;

    // Scans the next piece. Returns why the reply is refused ("it holds
    // ..."), or an empty text while nothing in the bytes seen so far
    // refuses it. Once it found something, it keeps returning that.
    const std::string& Feed(const char* data, size_t length);

private:
    enum class State {
        Text,
        Open,
        Bang,
        Comment,
        CData,
        Instruction,
        EndTag,
        ElementName,
        InTag,
        EmptyTagEnd,
        AttributeName,
        AfterAttributeName,
        BeforeValue,
        QuotedValue,
        UnquotedValue,
    };

    // Takes one byte of a tag or a section; false once a finding was made.
    bool Step(char c);
    bool StepInTag(char c);
    bool StartSection(char c);
    bool EndElementName();
    bool EndAttributeName();
    bool CountValue(size_t bytes);
    void OpenElement(bool empty);
    void CloseElement();
    bool Find(std::string cause);
    void EnterSection(State state);
    void CloseSection(char c, char closer, int needed);

    State m_state = State::Text;
    std::string m_finding;
    // Of markup sections: what followed "<!", and how many closing
    // characters came in a row.
    std::string m_lead;
    int m_run = 0;
    char m_quote = '"';
    // The element whose start tag is read: its name, its attributes and
    // namespace declarations so far, the start of the attribute whose name
    // or value is read, and how much of that value came.
    std::string m_element;
    size_t m_attributes = 0;
    size_t m_declarations = 0;
    std::string m_attribute;
    size_t m_valueBytes = 0;
    // The open elements, the namespace declarations in scope, and for each
    // open element that declares any, its depth and how many.
    uint64_t m_depth = 0;
    size_t m_inScope = 0;
    std::vector<std::pair<uint64_t, size_t>> m_declaring;
    int m_bodies = 0;
};
