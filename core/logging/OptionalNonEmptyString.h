#pragma once

#include <ostream>
#include <string>

// A text that is either not specified or not empty.
class OptionalNonEmptyString {
public:
    OptionalNonEmptyString() = default;
    // Throws RichTypes 2 for an empty text.
    OptionalNonEmptyString(const std::string& text);  // NOLINT: implicit by design
    OptionalNonEmptyString(const char* text);         // NOLINT
    OptionalNonEmptyString& operator=(const std::string& text);
    OptionalNonEmptyString& operator=(const char* text);
    OptionalNonEmptyString(const OptionalNonEmptyString&) = default;
    OptionalNonEmptyString& operator=(const OptionalNonEmptyString&) = default;

    // Throws RichTypes 3 when not specified.
    const std::string& Get() const;
    bool IsSpecified() const { return m_specified; }

    friend bool operator==(const OptionalNonEmptyString& a, const OptionalNonEmptyString& b) {
        return a.m_specified == b.m_specified && a.m_text == b.m_text;
    }
    friend bool operator==(const OptionalNonEmptyString& a, const std::string& text) {
        return a.m_specified && a.m_text == text;
    }
    friend bool operator<(const OptionalNonEmptyString& a, const OptionalNonEmptyString& b);
    friend bool operator>(const OptionalNonEmptyString& a, const OptionalNonEmptyString& b) {
        return b < a;
    }

private:
    std::string m_text;
    bool m_specified = false;
};

std::ostream& operator<<(std::ostream& stream, const OptionalNonEmptyString& value);
