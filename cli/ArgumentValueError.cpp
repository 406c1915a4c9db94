#include "cli/ArgumentValueError.h"

#include "cli/Exceptions.h"

namespace CommandLine {

void ArgumentValueError::Throw() const {
    throw InvalidArgumentValueException(m_reason.GetText(), m_name, m_secret ? kSecretValueMask : m_value, 1);
}

}  // namespace CommandLine
