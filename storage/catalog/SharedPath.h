#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A path value with "/" between elements: relative to a catalog's root, or
// a local folder. Copies share one stored text; a change gives the changed
// value a text of its own, so it never shows in another copy. Holds text
// only and touches neither the file system nor the network.
//
// Values may be copied and read from several threads; one value object is
// not changed from two threads at once.
class SharedPath {
public:
    SharedPath();
    // The empty path with the text appended ("\" becomes "/").
    SharedPath(std::string_view text);
    SharedPath(const char* text) : SharedPath(std::string_view(text)) {}
    SharedPath(const std::string& text) : SharedPath(std::string_view(text)) {}

    SharedPath& operator/=(std::string_view text);
    SharedPath& operator/=(const SharedPath& other);
    SharedPath& operator/=(const std::string& text) { return *this /= std::string_view(text); }
    SharedPath& operator/=(const char* text) { return *this /= std::string_view(text); }

    // Element by element; a path that is a prefix of another sorts first.
    bool operator<(const SharedPath& other) const;
    bool operator==(const SharedPath& other) const;

    const std::string& String() const { return *m_text; }
    bool Empty() const { return m_text->empty(); }
    // The last element; "" for the empty path, "." after a final separator.
    std::string Leaf() const;
    // Everything before the last element, without the separators in front
    // of it but keeping a root "/".
    SharedPath Parent() const;
    // The elements in order: a root name ("C:", "//server"), a root "/",
    // the names, and "." for a final separator.
    std::vector<std::string> Elements() const;

private:
    std::shared_ptr<const std::string> m_text;
};

SharedPath operator/(const SharedPath& left, const SharedPath& right);
SharedPath operator/(const SharedPath& left, std::string_view right);
SharedPath operator/(const SharedPath& left, const char* right);
SharedPath operator/(const SharedPath& left, const std::string& right);
