#include "base/MessageStream.h"

MessageStream::MessageStream() : m_stream(std::make_shared<std::ostringstream>()) {}

std::string MessageStream::GetText() const { return m_stream ? m_stream->str() : std::string(); }
