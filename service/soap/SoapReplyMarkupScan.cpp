/*
 * Scans a reply's XML as a state machine whose state survives between pieces, so a tag, name or
 * value may be split across calls of Feed. Feed skips text, quoted values and end tags with memchr
 * and hands every other byte to Step, which walks the states of start tags, sections and markup
 * declarations. Limits are checked as each attribute name ends and as value bytes are counted.
 * Depth and per-element declaration counts let namespace declarations leave scope when their
 * element closes. The first finding is stored by Find and ends all further scanning.
 */
#include "service/soap/SoapReplyMarkupScan.h"

#include <cstring>
#include <string_view>

#include "base/PrintableText.h"

namespace {

// The runtime keeps this much of an element's name; longer ones are the
// same to it.
constexpr size_t kKeptNameBytes = 1023;
// Of a name, what a message shows; of an attribute's, the scan itself needs
// only whether it is "xmlns" or begins with "xmlns:".
constexpr size_t kShownNameBytes = 65;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Shows at most 64 bytes of the name, made printable, and marks a longer one with "..."; as
// attribute names are kept to 65 bytes, a cut one still gets the mark.
std::string MarkupQuoted(std::string_view name) {
    const size_t shown = kShownNameBytes - 1;
    std::string text = PrintableText(name.substr(0, shown));
    if (name.size() > shown) text += "...";
    return "'" + text + "'";
}

// Only "xmlns" itself or a name beginning with "xmlns:" counts; "xmlnsx" is an ordinary attribute.
bool IsNamespaceDeclaration(std::string_view name) {
    return name == "xmlns" || name.substr(0, 6) == "xmlns:";
}

std::string_view LocalPart(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace

// The loop stops as soon as a finding exists, so after one no byte is scanned and the stored text
// is returned as it is.
const std::string& ReplyMarkupScan::Feed(const char* data, size_t length) {
    for (size_t at = 0; at < length && m_finding.empty(); ++at) {
        // Text and attribute values run up to one character: skipped whole.
        if (m_state == State::Text || m_state == State::QuotedValue || m_state == State::EndTag) {
            const char wanted = m_state == State::Text ? '<' : m_state == State::EndTag ? '>' : m_quote;
            // Trace: with pieces `<a x="12` and `3">`, the first ends in QuotedValue with 2 bytes
            // counted and no quote found; the second finds the quote at offset 1, counts 1 more (3
            // in all), switches to InTag, and its '>' opens the element at depth 1.
            const void* found = std::memchr(data + at, wanted, length - at);
            const size_t end =
                found == nullptr ? length : static_cast<size_t>(static_cast<const char*>(found) - data);
            // The bytes before the closing quote, or the rest of the piece when none is found, are
            // counted first, so a value split over pieces is bounded as a whole.
            if (m_state == State::QuotedValue && !CountValue(end - at)) break;
            if (found == nullptr) break;
            // At points at the wanted character; the loop's increment steps past it, so that
            // character is consumed by the state change below.
            at = end;
            if (m_state == State::Text) {
                m_state = State::Open;
            } else if (m_state == State::EndTag) {
                CloseElement();
                m_state = State::Text;
            } else {
                m_state = State::InTag;
            }
            continue;
        }
        Step(data[at]);
    }
    return m_finding;
}

// Feed relies on m_finding rather than on this result to stop.
bool ReplyMarkupScan::Step(char c) {
    switch (m_state) {
        case State::Open:
            if (c == '!') {
                m_state = State::Bang;
                m_lead.clear();
            } else if (c == '?') {
                EnterSection(State::Instruction);
            } else if (c == '/') {
                m_state = State::EndTag;
            } else if (!IsBlank(c)) {
                // A new start tag resets the per-element counts; the recursive call takes the
                // name's first byte again in ElementName.
                m_element.clear();
                m_attributes = 0;
                m_declarations = 0;
                m_state = State::ElementName;
                return Step(c);
            }
            return true;
        case State::Bang:
            return StartSection(c);
        case State::Comment:
            CloseSection(c, '-', 2);
            return true;
        case State::CData:
            CloseSection(c, ']', 2);
            return true;
        case State::Instruction:
            CloseSection(c, '?', 1);
            return true;
        case State::ElementName:
            if (IsBlank(c) || c == '>' || c == '/') {
                if (!EndElementName()) return false;
                m_state = State::InTag;
                return StepInTag(c);
            }
            // Bytes past 1023 are dropped, as the runtime takes such names as equal; the name
            // still ends at the next blank, '>' or '/'.
            if (m_element.size() < kKeptNameBytes) m_element += c;
            return true;
        case State::AttributeName:
            if (c == '=' || IsBlank(c) || c == '>' || c == '/') {
                if (!EndAttributeName()) return false;
                if (c == '=') {
                    m_state = State::BeforeValue;
                    return true;
                }
                m_state = State::AfterAttributeName;
                // AfterAttributeName takes the ending byte again, so a '>' or '/' right after the
                // name still ends the tag.
                return Step(c);
            }
            // Keeping 65 bytes is enough to tell a declaration and to mark a shown name as cut.
            if (m_attribute.size() < kShownNameBytes) m_attribute += c;
            return true;
        case State::AfterAttributeName:
            // An attribute without a value, as the runtime takes it.
            if (IsBlank(c)) return true;
            if (c == '=') {
                m_state = State::BeforeValue;
                return true;
            }
            m_state = State::InTag;
            return StepInTag(c);
        case State::BeforeValue:
            if (IsBlank(c)) return true;
            // Each value's count starts at zero; an unquoted value counts every byte, its first
            // included, through the recursive Step.
            m_valueBytes = 0;
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_state = State::QuotedValue;
                return true;
            }
            m_state = State::UnquotedValue;
            return Step(c);
        case State::UnquotedValue:
            if (IsBlank(c) || c == '>' || c == '/') {
                m_state = State::InTag;
                return StepInTag(c);
            }
            return CountValue(1);
        case State::InTag:
            return StepInTag(c);
        case State::EmptyTagEnd:
            if (IsBlank(c)) return true;
            // Any non-blank byte after '/' ends the tag, '>' or not; the element opens and closes
            // at once, so no depth is added.
            OpenElement(true);
            // The runtime takes whatever follows "/" as the tag's end.
            m_state = State::Text;
            return true;
        case State::Text:
        case State::EndTag:
        case State::QuotedValue:
            return true;
    }
    return true;
}

bool ReplyMarkupScan::StepInTag(char c) {
    if (IsBlank(c)) return true;
    if (c == '>') {
        OpenElement(false);
        m_state = State::Text;
    } else if (c == '/') {
        m_state = State::EmptyTagEnd;
    } else {
        m_attribute.assign(1, c);
        m_state = State::AttributeName;
    }
    return true;
}

// Comments, CDATA sections and processing instructions may hold any text;
// element tags and text cannot hold "<!", as a '<' in them is always
// escaped: anything else after "<!" is a markup declaration.
bool ReplyMarkupScan::StartSection(char c) {
    // m_lead grows until it equals, or stops being a prefix of, "--" or "[CDATA["; "<!D" is
    // refused at its first byte, "<!-x" at its second.
    m_lead += c;
    const auto begins = [&](std::string_view whole) { return whole.substr(0, m_lead.size()) == m_lead; };
    if (m_lead == "--") {
        EnterSection(State::Comment);
    } else if (m_lead == "[CDATA[") {
        EnterSection(State::CData);
    } else if (!begins("--") && !begins("[CDATA[")) {
        return Find(NeverSentByTheService("it holds a document type or other markup declaration (\"<!\")"));
    }
    return true;
}

void ReplyMarkupScan::EnterSection(State state) {
    m_state = state;
    m_run = 0;
}

// A section ends at '>' after at least `needed` of `closer` in a row.
void ReplyMarkupScan::CloseSection(char c, char closer, int needed) {
    // For "-->" the run reaches 2 before '>'; a longer run such as "--->" also ends it, while any
    // other byte, a '>' after a short run included, restarts the count.
    if (c == closer) {
        ++m_run;
    } else if (c == '>' && m_run >= needed) {
        m_state = State::Text;
    } else {
        m_run = 0;
    }
}

bool ReplyMarkupScan::EndElementName() {
    // The envelope's children: a second Body would be read past unseen.
    if (m_depth == 1 && LocalPart(m_element) == "Body" && ++m_bodies > 1) {
        return Find(NeverSentByTheService("its envelope holds more than one Body (" +
                                          MarkupQuoted(m_element) + " follows the first)"));
    }
    return true;
}

bool ReplyMarkupScan::EndAttributeName() {
    // Counted per start tag, so the 257th attribute name of one element is refused.
    if (++m_attributes > kMostAttributesOnAnElement) {
        return Find("element " + MarkupQuoted(m_element) + " holds more than " +
                    std::to_string(kMostAttributesOnAnElement) +
                    " attributes, where the service's replies hold a few");
    }
    if (IsNamespaceDeclaration(m_attribute)) {
        // A declaration counts toward its own element, to leave scope with it, and toward all
        // declarations now in scope.
        ++m_declarations;
        if (++m_inScope > kMostNamespacesInScope) {
            return Find("more than " + std::to_string(kMostNamespacesInScope) +
                        " namespace declarations are in scope at element " + MarkupQuoted(m_element) +
                        ", where the service's replies declare a few dozen");
        }
    }
    return true;
}

bool ReplyMarkupScan::CountValue(size_t bytes) {
    m_valueBytes += bytes;
    // The bound is inclusive: a value of exactly 65536 bytes passes, one byte more is refused.
    if (m_valueBytes <= kLongestAttributeValue) return true;
    return Find("element " + MarkupQuoted(m_element) + " holds attribute " + MarkupQuoted(m_attribute) +
                " with a value of more than " + std::to_string(kLongestAttributeValue) +
                " bytes, where the service's attribute values are names of a few dozen bytes");
}

void ReplyMarkupScan::OpenElement(bool empty) {
    // An empty element's declarations were added to m_inScope as its tag was read and leave scope
    // at once.
    if (empty) {
        // Its declarations end with it.
        m_inScope -= m_declarations;
        return;
    }
    ++m_depth;
    // The recorded depth lets CloseElement take the declarations out of scope only when this same
    // element ends.
    if (m_declarations > 0) m_declaring.emplace_back(m_depth, m_declarations);
}

void ReplyMarkupScan::CloseElement() {
    // An end tag with no open element changes nothing.
    if (m_depth == 0) return;
    // Entries are pushed in depth order, so only the innermost declaring element can match the
    // last one.
    if (!m_declaring.empty() && m_declaring.back().first == m_depth) {
        m_inScope -= m_declaring.back().second;
        m_declaring.pop_back();
    }
    --m_depth;
}

// Storing the cause is what stops Feed; the false return lets the calling step end early.
bool ReplyMarkupScan::Find(std::string cause) {
    m_finding = std::move(cause);
    return false;
}
