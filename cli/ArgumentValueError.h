#pragma once

#include <string>

#include "base/MessageStream.h"

namespace CommandLine {

// What a converter builds when a value cannot be converted: a reason stream,
// the argument name and the value (masked when secret). Throw() raises
// InvalidArgumentValueException with the reason as its message.
class ArgumentValueError {
public:
    ArgumentValueError(std::string name, std::string value)
        : m_name(std::move(name)), m_value(std::move(value)) {}

    MessageStream& Reason() { return m_reason; }
    // The value is a secret: the error shows "***" in its place.
    ArgumentValueError& MarkSecret() {
        m_secret = true;
        return *this;
    }
    [[noreturn]] void Throw() const;

private:
    MessageStream m_reason;
    std::string m_name;
    std::string m_value;
    bool m_secret = false;
};

}  // namespace CommandLine
