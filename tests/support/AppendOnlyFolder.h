#pragma once

#include <string>

namespace testsupport {

// A folder whose entries may be added but not removed, for the life of the
// object (the file system's append-only flag): a run folder made in it
// empties, but its rmdir fails with EPERM, whoever runs the program. Setting
// the flag needs the CAP_LINUX_IMMUTABLE capability and a file system that
// knows it; where either is missing, Set() is false and Why() says so.
class AppendOnlyFolder {
public:
    explicit AppendOnlyFolder(std::string folder);
    // Clears the flag again, so that the folder can be removed.
    ~AppendOnlyFolder();
    AppendOnlyFolder(const AppendOnlyFolder&) = delete;
    AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;

    bool Set() const { return m_set; }
    const std::string& Why() const { return m_why; }

private:
    std::string m_folder;
    bool m_set = false;
    std::string m_why;
};

}  // namespace testsupport
