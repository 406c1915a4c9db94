#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace codebase_test {

// A fresh folder under the temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string Path() const { return m_path.string(); }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Collects the expressions that reach the assertion hook while it lives.
class AssertionRecorder {
public:
    AssertionRecorder();
    ~AssertionRecorder();
    AssertionRecorder(const AssertionRecorder&) = delete;
    AssertionRecorder& operator=(const AssertionRecorder&) = delete;
    const std::vector<std::string>& Expressions() const;
};

// Runs a program with arguments (no shell); returns its standard output.
std::string RunProgram(const std::vector<std::string>& arguments, int* exitCode = nullptr);

}  // namespace codebase_test
