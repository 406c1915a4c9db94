#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "codebase/engine/Table.h"

namespace xbase::test {

// A fresh folder under the temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    TableFiles Table(const std::string& name) const { return TableFiles::InFolder(m_path.string(), name); }

private:
    std::filesystem::path m_path;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs a program with arguments (no shell); returns its standard output.
// exitCode receives the exit status.
std::string RunProgram(const std::vector<std::string>& arguments, int* exitCode = nullptr);

// A counted string as the table layer stores it in a 'C' field.
std::string Counted(const std::string& text, size_t width);

}  // namespace xbase::test
