#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The path of an item in a backup's file tree: a handle to an immutable
// shared value holding the path with backslash separators and the spans of
// its components. Copying the handle shares the value; Clone copies it.
class ItemPath {
public:
    struct Span {
        uint64_t Start = 0;
        uint64_t Length = 0;
        friend bool operator==(const Span&, const Span&) = default;
    };

    ItemPath() = default;

    // Slashes become backslashes; doubled and trailing separators go, except
    // the two of a leading "\\". A relative path starts with the span (0,0),
    // an absolute one with the root span (0,1).
    static ItemPath FromText(const std::string& text);
    // Slashes become backslashes and nothing else changes: a restore node's
    // path keeps every separator it came with ("C:\\" stays a drive root).
    // The spans follow the rules above, with no span for an empty component.
    static ItemPath FromTextKeepingSeparators(const std::string& text);

    void Reset() { m_value.reset(); }
    ItemPath Clone() const;

    bool IsEmpty() const { return m_value == nullptr; }
    // Empty text and no components for an empty handle.
    const std::string& Text() const;
    const std::vector<Span>& Components() const;
    std::string_view Component(size_t index) const;
    bool SharesValueWith(const ItemPath& other) const { return m_value == other.m_value; }

private:
    struct Value {
        std::string Text;
        std::vector<Span> Components;
    };
    explicit ItemPath(std::shared_ptr<const Value> value) : m_value(std::move(value)) {}
    static ItemPath Parse(const std::string& text, bool dropDoubled);

    std::shared_ptr<const Value> m_value;
};

// A record member of type ItemPath: copying or assigning the record gives it
// a path value of its own.
class ItemPathMember {
public:
    ItemPathMember() = default;
    ItemPathMember(ItemPath path) : m_path(std::move(path)) {}  // NOLINT: implicit by design
    ItemPathMember(const ItemPathMember& other) : m_path(other.m_path.Clone()) {}
    ItemPathMember& operator=(const ItemPathMember& other) {
        if (this != &other) m_path = other.m_path.Clone();
        return *this;
    }
    ItemPathMember(ItemPathMember&&) noexcept = default;
    ItemPathMember& operator=(ItemPathMember&&) noexcept = default;

    const ItemPath& Get() const { return m_path; }
    ItemPath& Get() { return m_path; }

private:
    ItemPath m_path;
};

// The path of a restore node (a restore service's file tree): each record
// holds a path value of its own.
using NodePath = ItemPathMember;
