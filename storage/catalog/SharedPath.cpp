/*
 * Implements SharedPath over one immutable shared string. Appending copies the text, turns "\"
 * into "/", and installs the new string, so other copies keep the old one. Comparison, Leaf and
 * Parent parse the text again with SharedPathSplit on every call.
 */
#include "storage/catalog/SharedPath.h"

#include <algorithm>
#include <cctype>

namespace {

// One shared empty string, so all default paths share a pointer and compare equal without parsing.
const std::shared_ptr<const std::string>& SharedPathEmptyText() {
    static const std::shared_ptr<const std::string> empty = std::make_shared<const std::string>();
    return empty;
}

void SharedPathAppend(std::string& path, std::string_view text) {
    // A leading "//:" is removed before the text is appended.
    if (text.size() >= 3 && text[0] == '/' && text[1] == '/' && text[2] == ':') text.remove_prefix(3);
    if (!path.empty()) {
        // Appending empty text to a non-empty path leaves it unchanged, with no separator added.
        if (text.empty()) return;
        const bool separated = text[0] == '/' || text[0] == '\\';
        // "a" + "b" gives "a/b"; "a/" + "b" and "a" + "\b" give "a/b"; "C:" + "x" gives "C:x",
        // with no separator after a colon.
        if (!separated && path.back() != '/' && path.back() != ':') path += '/';
    }
    for (const char c : text) path += c == '\\' ? '/' : c;
}

struct SharedPathElement {
    size_t start;
    std::string text;
};

// The elements with their offsets, and where the root (name and "/") ends.
std::vector<SharedPathElement> SharedPathSplit(const std::string& text, size_t& rootEnd) {
    std::vector<SharedPathElement> elements;
    size_t position = 0;
    const size_t size = text.size();
    // For "//server/share", the root name "//server" runs to the next "/". Three leading slashes
    // are not a root name.
    if (size > 2 && text[0] == '/' && text[1] == '/' && text[2] != '/') {
        position = std::min(text.find('/', 2), size);
        elements.push_back({0, text.substr(0, position)});
    } else if (size >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        position = 2;
        elements.push_back({0, text.substr(0, 2)});
    }
    // One root "/" element is recorded, and a run of slashes is collapsed into it.
    if (position < size && text[position] == '/') {
        elements.push_back({position, "/"});
        while (position < size && text[position] == '/') ++position;
    }
    rootEnd = position;
    while (position < size) {
        const size_t end = std::min(text.find('/', position), size);
        elements.push_back({position, text.substr(position, end - position)});
        position = end;
        while (position < size && text[position] == '/') ++position;
        // A trailing separator adds ".": "a/b/" splits into "a", "b", ".".
        if (end < size && position == size) elements.push_back({size, "."});
    }
    return elements;
}

}  // namespace

SharedPath::SharedPath() : m_text(SharedPathEmptyText()) {}

SharedPath::SharedPath(std::string_view text) : m_text(SharedPathEmptyText()) {
    if (!text.empty()) *this /= text;
}

SharedPath& SharedPath::operator/=(std::string_view text) {
    // Copy on write: the changed text goes into a new string, so no other copy of this path sees
    // the change.
    auto copy = std::make_shared<std::string>(*m_text);
    SharedPathAppend(*copy, text);
    m_text = std::move(copy);
    return *this;
}

SharedPath& SharedPath::operator/=(const SharedPath& other) {
    // keep holds the text alive when other is *this, because the append below replaces m_text.
    const std::shared_ptr<const std::string> keep = other.m_text;  // other may be *this
    return *this /= std::string_view(*keep);
}

std::vector<std::string> SharedPath::Elements() const {
    size_t rootEnd = 0;
    std::vector<std::string> result;
    for (auto& element : SharedPathSplit(*m_text, rootEnd)) result.push_back(std::move(element.text));
    return result;
}

bool SharedPath::operator<(const SharedPath& other) const {
    // The shared pointer gives a quick answer; otherwise the paths compare element by element, so
    // "a//b" equals "a/b".
    if (m_text == other.m_text) return false;
    const std::vector<std::string> mine = Elements();
    const std::vector<std::string> theirs = other.Elements();
    return std::lexicographical_compare(mine.begin(), mine.end(), theirs.begin(), theirs.end());
}

bool SharedPath::operator==(const SharedPath& other) const {
    return m_text == other.m_text || Elements() == other.Elements();
}

std::string SharedPath::Leaf() const {
    size_t rootEnd = 0;
    const auto elements = SharedPathSplit(*m_text, rootEnd);
    return elements.empty() ? std::string() : elements.back().text;
}

SharedPath SharedPath::Parent() const {
    size_t rootEnd = 0;
    const auto elements = SharedPathSplit(*m_text, rootEnd);
    // A path of a single element has the empty path as its parent; for example, the parent of "a"
    // is "".
    if (elements.size() <= 1) return SharedPath();
    // For "C:/a/b" the elements are "C:", "/", "a", "b", and "b" starts at 5, giving "C:/a/" and
    // then "C:/a" once trimmed. For "/a", trimming stops at rootEnd 1, which keeps "/".
    std::string parent = m_text->substr(0, elements.back().start);
    while (parent.size() > rootEnd && !parent.empty() && parent.back() == '/') parent.pop_back();
    // A root name followed by its root "/" keeps the "/".
    SharedPath result;
    result.m_text = std::make_shared<const std::string>(std::move(parent));
    return result;
}

SharedPath operator/(const SharedPath& left, const SharedPath& right) {
    SharedPath result = left;
    result /= right;
    return result;
}

SharedPath operator/(const SharedPath& left, std::string_view right) {
    SharedPath result = left;
    result /= right;
    return result;
}

SharedPath operator/(const SharedPath& left, const char* right) { return left / std::string_view(right); }

SharedPath operator/(const SharedPath& left, const std::string& right) {
    return left / std::string_view(right);
}
