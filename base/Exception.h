#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "base/MessageStream.h"

// The root of every failure the program raises: a program-wide numeric
// code and a UTF-8 message. what() returns the message as it is, also
// when it is empty.
class Exception : public std::exception {
public:
    Exception(std::string message, int32_t code);
    explicit Exception(int32_t code);
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    ~Exception() override = default;

    const char* what() const noexcept override;
    int32_t Code() const noexcept { return m_code; }
    const std::string& Message() const noexcept { return m_message; }

private:
    int32_t m_code;
    std::string m_message;
};

// An Exception whose code is fixed by its class.
template <int32_t N>
class SpecificException : public Exception {
public:
    static constexpr int32_t kCode = N;
    explicit SpecificException(std::string message) : Exception(std::move(message), N) {}
};

// The throw functions take the stream by value, so the caller's handle is
// released before the exception travels.
[[noreturn]] void ThrowException101(MessageStream stream);
[[noreturn]] void ThrowSpecificException105(MessageStream stream);
[[noreturn]] void ThrowSpecificException106(MessageStream stream);
[[noreturn]] void ThrowExceptionWithCode(CodedMessageStream stream);
