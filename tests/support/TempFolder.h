#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>

namespace testsupport {

// The memory folder of a test run, made and checked for leftovers by
// scripts/run-tests; /dev/shm itself when it is not set.
inline constexpr const char* kMemoryFolderVariable = "QUINDLE_TEST_MEMORY_DIR";

// A path that joins with text by + as well, as tests build file names and
// command lines both ways, and streams as plain text (unquoted), as
// configuration files and command lines want it.
class FolderPath : public std::filesystem::path {
public:
    using std::filesystem::path::path;
    FolderPath(std::filesystem::path path) : std::filesystem::path(std::move(path)) {}

    friend std::string operator+(const FolderPath& path, const std::string& text) {
        return path.string() + text;
    }
    friend std::string operator+(const FolderPath& path, const char* text) { return path.string() + text; }
    friend std::string operator+(const std::string& text, const FolderPath& path) {
        return text + path.string();
    }
    friend std::string operator+(const char* text, const FolderPath& path) { return text + path.string(); }
    friend std::ostream& operator<<(std::ostream& stream, const FolderPath& path) {
        return stream << path.string();
    }
};

// A fresh folder of a test's own, removed with everything in it at the end
// (write permission given back first, for tests that take it away).
class TempFolder {
public:
    enum class Place {
        Disk,
        // In memory where the machine has room there: SQLite files and xBase
        // tables sync every commit, which on a disk takes most of a long run.
        // Under the folder that kMemoryFolderVariable names when it is set.
        Memory,
    };

    // Under the system's temporary folder (or in memory, when asked).
    explicit TempFolder(Place place = Place::Disk);
    // Under the given folder.
    explicit TempFolder(const std::filesystem::path& parent);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const FolderPath& Path() const { return m_path; }
    // A name inside the folder, as text.
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    std::string operator/(const std::string& name) const { return File(name); }

    // Makes the folder usable by every user (for tests that drop privileges).
    void OpenToEveryone() const;

private:
    FolderPath m_path;
};

}  // namespace testsupport
