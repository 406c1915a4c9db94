#include "core/util/ProcessStream.h"

#include "base/Exception.h"

namespace {
constexpr int32_t kProcessInvalidStream = 13200;
}

ProcessStream::ProcessStream(std::string name) : m_name(std::move(name)) {}

ProcessStream::ProcessStream(std::string name, platform::UniqueDescriptor descriptor,
                             bool forWriting)
    : m_name(std::move(name)) {
    if (!descriptor.IsValid()) {
        return;
    }
    int error = 0;
    FILE* file = platform::OpenDescriptorStream(descriptor.Get(), forWriting, error);
    if (file == nullptr) {
        return;  // the descriptor closes with its owner
    }
    descriptor.Release();  // the file owns it now
    m_file.reset(file, &std::fclose);
    m_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(
        file, forWriting ? std::ios::out : std::ios::in);
    if (forWriting) {
        m_writer = std::make_unique<std::ostream>(m_buffer.get());
    } else {
        m_reader = std::make_unique<std::istream>(m_buffer.get());
    }
}

ProcessStream::~ProcessStream() {
    // The standard stream first, then its buffer (which flushes), then the file.
    m_reader.reset();
    m_writer.reset();
    m_buffer.reset();
    m_file.reset();
}

std::ostream& ProcessStream::Writer() {
    if (!m_writer) {
        ThrowInvalid();
    }
    return *m_writer;
}

std::istream& ProcessStream::Reader() {
    if (!m_reader) {
        ThrowInvalid();
    }
    return *m_reader;
}

void ProcessStream::ThrowInvalid() const {
    ThrowExceptionWithCode(CodedMessageStream(kProcessInvalidStream)
                           << "Process has invalid " << m_name << " stream");
}
