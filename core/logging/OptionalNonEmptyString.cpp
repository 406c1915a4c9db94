#include "core/logging/OptionalNonEmptyString.h"

#include "base/RichTypes.h"

OptionalNonEmptyString::OptionalNonEmptyString(const std::string& text) { *this = text; }

OptionalNonEmptyString::OptionalNonEmptyString(const char* text) { *this = std::string(text); }

OptionalNonEmptyString& OptionalNonEmptyString::operator=(const std::string& text) {
    if (text.empty()) {
        ThrowRichTypesError(RichTypesError::EmptyNonEmptyString);
    }
    m_text = text;
    m_specified = true;
    return *this;
}

OptionalNonEmptyString& OptionalNonEmptyString::operator=(const char* text) {
    return *this = std::string(text);
}

const std::string& OptionalNonEmptyString::Get() const {
    if (!m_specified) {
        ThrowRichTypesError(RichTypesError::UninitializedNonEmptyString);
    }
    return m_text;
}

bool operator<(const OptionalNonEmptyString& a, const OptionalNonEmptyString& b) {
    if (a.m_specified && b.m_specified) {
        return a.m_text < b.m_text;
    }
    return !a.m_specified && b.m_specified;
}

std::ostream& operator<<(std::ostream& stream, const OptionalNonEmptyString& value) {
    return stream << value.Get();
}
