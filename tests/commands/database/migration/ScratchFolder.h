#pragma once

#include <filesystem>

namespace migrationtest {

// A scratch folder, removed with everything in it, in memory where the
// machine has a memory file system: SQLite targets and CodeBase tables
// sync their writes, which on a disk takes most of a migration's time.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace migrationtest
