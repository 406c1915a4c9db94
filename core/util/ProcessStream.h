#pragma once

#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "platform/ProcessDescriptors.h"

// One redirected standard stream of a child as the parent sees it: a
// buffered C file on the parent's end, a stream buffer over it and a
// standard stream over that. A stream that was not redirected has only its
// name, and asking for it throws code 13200.
class ProcessStream {
public:
    // A stream that was not redirected.
    explicit ProcessStream(std::string name);
    // Takes the descriptor; an invalid one (or one the C library cannot
    // open a file on) leaves a stream with its name only.
    ProcessStream(std::string name, platform::UniqueDescriptor descriptor, bool forWriting);
    ~ProcessStream();
    ProcessStream(const ProcessStream&) = delete;
    ProcessStream& operator=(const ProcessStream&) = delete;

    const std::string& Name() const { return m_name; }
    std::ostream& Writer();
    std::istream& Reader();

private:
    [[noreturn]] void ThrowInvalid() const;

    std::string m_name;
    std::shared_ptr<FILE> m_file;
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> m_buffer;
    std::unique_ptr<std::ostream> m_writer;
    std::unique_ptr<std::istream> m_reader;
};
