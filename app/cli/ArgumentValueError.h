#pragma once

#include <string>

#include "app/base/MessageStream.h"

namespace CommandLine {

// What a converter builds when a value cannot be converted: a reason stream,
// the argument name and the value. Throw() raises
// InvalidArgumentValueException with the reason as its message.
class ArgumentValueError {
public:
    ArgumentValueError(std::string name, std::string value)
        : m_name(std::move(name)), m_value(std::move(value)) {}

    MessageStream& Reason() { return m_reason; }
    [[noreturn]] void Throw() const;

private:
    MessageStream m_reason;
    std::string m_name;
    std::string m_value;
};

}  // namespace CommandLine
