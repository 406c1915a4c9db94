#pragma once

#include <ostream>
#include <utility>

#include "core/logging/OptionalNonEmptyString.h"

// A value with a presence flag; the optional members of the domain records.
template <typename T>
class OptionalValue {
public:
    OptionalValue() = default;
    OptionalValue(const T& value) : m_value(value), m_present(true) {}  // NOLINT: implicit
    OptionalValue(T&& value) : m_value(std::move(value)), m_present(true) {}  // NOLINT

    // An absent member that still holds `value`, for types without a default.
    static OptionalValue Absent(T value) {
        OptionalValue result(std::move(value));
        result.m_present = false;
        return result;
    }

    OptionalValue& operator=(const T& value) {
        m_value = value;
        m_present = true;
        return *this;
    }

    bool IsPresent() const { return m_present; }
    // The held value; for an absent one, whatever default it holds.
    const T& Value() const { return m_value; }
    T& Value() { return m_value; }
    void Reset() {
        m_value = T();
        m_present = false;
    }

    friend bool operator==(const OptionalValue& a, const OptionalValue& b) {
        if (a.m_present != b.m_present) return false;
        return !a.m_present || a.m_value == b.m_value;
    }

private:
    T m_value{};
    bool m_present = false;
};

// The text of an optional text; throws RichTypes 3 when absent or unspecified.
inline const std::string& GetText(const OptionalValue<OptionalNonEmptyString>& value) {
    return value.Value().Get();
}

inline std::ostream& operator<<(std::ostream& stream,
                                const OptionalValue<OptionalNonEmptyString>& value) {
    if (!value.IsPresent()) {
        return stream << "OptionalNonEmptyString is not specified";
    }
    return stream << value.Value().Get();
}
