#include "model/ItemPath.h"

namespace {

constexpr size_t ReservedComponents = 10;

// Handles a separator (or the end) at write position p after a component of
// length n; returns how far p advances.
size_t HandleSeparator(std::string& text, std::vector<ItemPath::Span>& spans, size_t p,
                       size_t n, bool dropDoubled) {
    if (p == 1 && !text.empty() && text[0] == '\\') {
        // The second of two leading separators: kept in the text, no span.
        return 1;
    }
    if (p == 0 && n == 0 && !text.empty()) {
        spans.push_back({0, 1});  // the root
        return 1;
    }
    if (spans.empty() && n != 0) {
        spans.push_back({0, 0});  // marks a relative path
    }
    if (n != 0) {
        spans.push_back({p - n, n});
        return 1;
    }
    if (spans.empty()) {
        spans.push_back({p, 0});
        return 1;
    }
    if (spans.size() <= 1 || !dropDoubled) {
        return 1;
    }
    // A doubled or trailing separator.
    text.erase(p - 1, 1);
    return 0;
}

}  // namespace

ItemPath ItemPath::FromText(const std::string& input) { return Parse(input, true); }

ItemPath ItemPath::FromTextKeepingSeparators(const std::string& input) { return Parse(input, false); }

ItemPath ItemPath::Parse(const std::string& input, bool dropDoubled) {
    auto value = std::make_shared<Value>();
    value->Text = input;
    value->Components.reserve(ReservedComponents);
    size_t p = 0;
    size_t n = 0;
    for (char c : input) {
        if (c == '/' || c == '\\') {
            value->Text[p] = '\\';
            p += HandleSeparator(value->Text, value->Components, p, n, dropDoubled);
            n = 0;
        } else {
            ++p;
            ++n;
        }
    }
    HandleSeparator(value->Text, value->Components, p, n, dropDoubled);
    return ItemPath(std::move(value));
}

ItemPath ItemPath::Clone() const {
    if (!m_value) {
        return ItemPath();
    }
    return ItemPath(std::make_shared<const Value>(*m_value));
}

const std::string& ItemPath::Text() const {
    static const std::string empty;
    return m_value ? m_value->Text : empty;
}

const std::vector<ItemPath::Span>& ItemPath::Components() const {
    static const std::vector<Span> none;
    return m_value ? m_value->Components : none;
}

std::string_view ItemPath::Component(size_t index) const {
    const std::vector<Span>& spans = Components();
    if (index >= spans.size()) {
        return std::string_view();
    }
    return std::string_view(Text()).substr(spans[index].Start, spans[index].Length);
}
