#include "core/logging/Variant.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "base/RichTypes.h"

namespace {

// Base 10 as std::stoll reads it (leading blanks and a sign, trailing
// characters ignored), with the texts its failures carry in full.
int64_t ParseInt64(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin) {
        throw std::invalid_argument("invalid stoll argument");
    }
    if (errno == ERANGE) {
        throw std::out_of_range("stoll argument out of range");
    }
    return value;
}

}  // namespace

void Variant::SetText(std::string text) {
    m_text = std::move(text);
    m_kind = Text;
}

void Variant::SetInteger(int64_t value) {
    m_integer = value;
    m_kind = Integer;
}

int64_t Variant::ToInt64() const {
    switch (m_kind) {
    case Integer: return m_integer;
    case Text: return ParseInt64(m_text);
    default: ThrowRichTypesError(RichTypesError::UndefinedVariant);
    }
}

std::string Variant::ToString() const {
    switch (m_kind) {
    case Text: return m_text;
    case Integer: return std::to_string(m_integer);
    default: ThrowRichTypesError(RichTypesError::UndefinedVariant);
    }
}

int64_t Variant::ToInt64OrDefault(int64_t fallback) const {
    return IsDefined() ? ToInt64() : fallback;
}

int32_t Variant::ToIntOrDefault(int32_t fallback) const {
    return IsDefined() ? static_cast<int32_t>(ToInt64()) : fallback;
}

std::string Variant::ToStringOrDefault(const std::string& fallback) const {
    return IsDefined() ? ToString() : fallback;
}

bool operator==(const Variant& a, const Variant& b) {
    if (a.m_kind != b.m_kind) return false;
    switch (a.m_kind) {
    case Variant::Text: return a.m_text == b.m_text;
    case Variant::Integer: return a.m_integer == b.m_integer;
    default: return true;
    }
}
