#pragma once

#include <cstdint>
#include <string>

// A value that is undefined, a text or a signed 64-bit integer. Using an
// undefined one throws RichTypes 4.
class Variant {
public:
    enum Kind : int32_t { Undefined = 0, Text = 1, Integer = 2 };

    Variant() = default;
    Variant(std::string text) : m_text(std::move(text)), m_kind(Text) {}  // NOLINT
    Variant(const char* text) : m_text(text), m_kind(Text) {}             // NOLINT
    Variant(int64_t value) : m_integer(value), m_kind(Integer) {}         // NOLINT

    void SetText(std::string text);
    void SetInteger(int64_t value);
    // Marks the value undefined; the stored members stay.
    void Clear() { m_kind = Undefined; }

    Kind GetKind() const { return m_kind; }
    bool IsDefined() const { return m_kind != Undefined; }
    bool IsUndefined() const { return m_kind == Undefined; }

    // A text converts as std::stoll does (leading blanks and sign accepted,
    // trailing characters ignored).
    int64_t ToInt64() const;
    std::string ToString() const;
    int64_t ToInt64OrDefault(int64_t fallback) const;
    int32_t ToIntOrDefault(int32_t fallback) const;
    std::string ToStringOrDefault(const std::string& fallback) const;

    friend bool operator==(const Variant& a, const Variant& b);

private:
    int64_t m_integer = 0;
    std::string m_text;
    Kind m_kind = Undefined;
};
