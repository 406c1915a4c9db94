#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

// A copyable handle to one shared text stream. Copies write into the same
// text, so a message can be composed across helper functions and then
// handed to an exception or a log record. Not locked: one thread at a time.
class MessageStream {
public:
    MessageStream();

    std::string GetText() const;

    template <typename T>
    MessageStream& operator<<(const T& value) {
        if (m_stream) {
            *m_stream << value;
        }
        return *this;
    }

private:
    std::shared_ptr<std::ostringstream> m_stream;
};

// A message stream whose error code is chosen where the failure is raised.
class CodedMessageStream : public MessageStream {
public:
    explicit CodedMessageStream(int32_t code) : m_code(code) {}
    int32_t Code() const { return m_code; }

    template <typename T>
    CodedMessageStream& operator<<(const T& value) {
        MessageStream::operator<<(value);
        return *this;
    }

private:
    int32_t m_code;
};
