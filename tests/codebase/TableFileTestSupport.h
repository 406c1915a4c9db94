#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Helpers for tests that look at table files directly.
namespace tablefile_test {

// A fresh folder under the temporary folder, removed with its contents.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs /usr/bin/python3 (the interpreter with the dbf module) on a script
// with arguments; returns standard output, exitCode gets the status.
std::string RunPython(const std::string& script, const std::vector<std::string>& arguments, int* exitCode);

}  // namespace tablefile_test
