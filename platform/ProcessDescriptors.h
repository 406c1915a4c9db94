#pragma once

#include <cstdio>
#include <string>

namespace platform {

// Owns one file descriptor and closes it when it goes.
class UniqueDescriptor {
public:
    UniqueDescriptor() = default;
    explicit UniqueDescriptor(int descriptor) : m_descriptor(descriptor) {}
    UniqueDescriptor(UniqueDescriptor&& other) noexcept : m_descriptor(other.Release()) {}
    UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept;
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;
    ~UniqueDescriptor() { Reset(); }

    int Get() const { return m_descriptor; }
    bool IsValid() const { return m_descriptor >= 0; }
    int Release();
    void Reset(int descriptor = -1);

private:
    int m_descriptor = -1;
};

// The system's text of an errno value.
std::string DescribeErrno(int errnoValue);

// A pipe whose both ends are closed on exec (the spawn hands the child its
// end explicitly). 0 or the errno.
int CreatePipePair(UniqueDescriptor& readEnd, UniqueDescriptor& writeEnd);
// Opens a file for appending, creating it when missing (mode 0644). 0 or the errno.
int OpenFileForAppend(const std::string& path, UniqueDescriptor& descriptor);
// Opens an existing file for reading. 0 or the errno.
int OpenFileForRead(const std::string& path, UniqueDescriptor& descriptor);
// Moves the descriptor's position to the given offset (-1 = its end). 0 or the errno.
int SeekDescriptor(int descriptor, long long offset);
// The current size of an open file. 0 or the errno.
int DescriptorFileSize(int descriptor, long long& size);
// A second descriptor on the same open file (closed on exec). 0 or the errno.
int DuplicateDescriptor(int descriptor, UniqueDescriptor& copy);

// A buffered C stream over the descriptor; it takes ownership of the
// descriptor (fclose closes it). nullptr and the errno on failure, the
// descriptor then still belongs to the caller.
FILE* OpenDescriptorStream(int descriptor, bool forWriting, int& error);

}  // namespace platform
