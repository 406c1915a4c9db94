#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A file opened for appending (O_APPEND): every write lands at the current
// end of the file, also when other processes append to it at the same time,
// and each Write is one system call, so lines of several writers do not mix.
class AppendOnlyFile {
public:
    // The `error` of Open when the path names a FIFO, device or folder.
    static constexpr int kNotARegularFile = -1;
    // The `error` of Open when the file or its folder is a symbolic link.
    static constexpr int kSymbolicLink = -2;

    // Opens or creates the file (mode 0644 before the umask); null when it
    // cannot be opened, with the error number in `error` (or
    // kNotARegularFile or kSymbolicLink). Only regular files are opened,
    // never through a symbolic link as the file or its folder, and the open
    // never blocks.
    static std::unique_ptr<AppendOnlyFile> Open(const std::string& path, int& error);

    ~AppendOnlyFile();
    AppendOnlyFile(const AppendOnlyFile&) = delete;
    AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;

    // False when not all bytes could be written.
    bool Write(std::string_view bytes);
    // The file's size now (the end where the next write goes); -1 on failure.
    int64_t Size() const;
    // False when closing reported an error; the file is closed either way.
    bool Close();

private:
    explicit AppendOnlyFile(int descriptor) : m_descriptor(descriptor) {}
    int m_descriptor;
};

}  // namespace platform
