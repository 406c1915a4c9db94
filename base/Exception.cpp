#include "base/Exception.h"

#include <utility>

Exception::Exception(std::string message, int32_t code)
    : m_code(code), m_message(std::move(message)) {}

Exception::Exception(int32_t code) : m_code(code) {}

const char* Exception::what() const noexcept { return m_message.c_str(); }

void ThrowException101(MessageStream stream) { throw Exception(stream.GetText(), 101); }

void ThrowSpecificException105(MessageStream stream) {
    throw SpecificException<105>(stream.GetText());
}

void ThrowSpecificException106(MessageStream stream) {
    throw SpecificException<106>(stream.GetText());
}

void ThrowExceptionWithCode(CodedMessageStream stream) {
    throw Exception(stream.GetText(), stream.Code());
}
