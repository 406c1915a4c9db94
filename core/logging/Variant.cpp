#include "core/logging/Variant.h"

#include "app/base/RichTypes.h"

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
    case Text: return std::stoll(m_text);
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
