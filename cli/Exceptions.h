#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"

// Failures of the command-line framework. The name-keeping ones carry the
// name the user typed rather than a text; the error report makes the text.
namespace CommandLine {

// What errors and logs show in place of a secret argument's value.
inline constexpr const char kSecretValueMask[] = "***";

class Exception : public ::Exception {
public:
    Exception(const std::string& message, int32_t exitCode)
        : ::Exception(message, 101), m_exitCode(exitCode) {}
    int32_t ExitCode() const { return m_exitCode; }

private:
    int32_t m_exitCode;
};

class NameKeepingException : public Exception {
public:
    NameKeepingException(std::string name, int32_t exitCode)
        : Exception(std::string(), exitCode), m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }

protected:
    NameKeepingException(const std::string& message, std::string name, int32_t exitCode)
        : Exception(message, exitCode), m_name(std::move(name)) {}

private:
    std::string m_name;
};

#define QUINDLE_NAME_KEEPING_EXCEPTION(ClassName)                     \
    class ClassName : public NameKeepingException {                   \
    public:                                                           \
        using NameKeepingException::NameKeepingException;             \
        ClassName(std::string name, int32_t exitCode)                 \
            : NameKeepingException(std::move(name), exitCode) {}      \
    }

QUINDLE_NAME_KEEPING_EXCEPTION(UnknownCommandException);
QUINDLE_NAME_KEEPING_EXCEPTION(AmbiguousCommandException);
QUINDLE_NAME_KEEPING_EXCEPTION(UnknownArgumentException);
QUINDLE_NAME_KEEPING_EXCEPTION(AmbiguousArgumentException);
QUINDLE_NAME_KEEPING_EXCEPTION(MissingArgumentValueException);
QUINDLE_NAME_KEEPING_EXCEPTION(UnexpectedArgumentValueException);

#undef QUINDLE_NAME_KEEPING_EXCEPTION

// Kind 0: a mandatory argument is missing; 1: given more than once.
class ArgumentOccurenceException : public NameKeepingException {
public:
    enum Kind : int32_t { Missing = 0, Repeated = 1 };
    ArgumentOccurenceException(std::string fullName, int32_t kind, int32_t exitCode)
        : NameKeepingException(std::move(fullName), exitCode), m_kind(kind) {}
    int32_t GetKind() const { return m_kind; }

private:
    int32_t m_kind;
};

// The message is the reason text (may be empty).
class InvalidArgumentValueException : public NameKeepingException {
public:
    InvalidArgumentValueException(const std::string& reason, std::string name, std::string value,
                                  int32_t exitCode)
        : NameKeepingException(reason, std::move(name), exitCode), m_value(std::move(value)) {}
    const std::string& Value() const { return m_value; }

private:
    std::string m_value;
};

}  // namespace CommandLine
