#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "codebase/engine/IFileSystem.h"
#include "tests/codebase/engine/EngineTestSupport.h"

// Helpers for tests that look at table files directly.
namespace tablefile_test {

using ScratchFolder = xbase::test::TempFolder;
using xbase::test::ReadBytes;
using xbase::test::WriteBytes;

// Runs /usr/bin/python3 (the interpreter with the dbf module) on a script
// with arguments; returns standard output, exitCode gets the status.
std::string RunPython(const std::string& script, const std::vector<std::string>& arguments, int* exitCode);

// Thrown where CrashingFileSystem lets the process die.
struct Crash {};

// Passes every call to the real file system until the changing operation
// numbered crashAt (create, write, truncate, sync, rename, remove), which
// throws Crash instead of running.
class CrashingFileSystem : public xbase::IFileSystem {
public:
    explicit CrashingFileSystem(int crashAt) : m_crashAt(crashAt) {}
    void Step();

    std::unique_ptr<xbase::IFile> Open(const std::string& path, bool writable) override;
    std::unique_ptr<xbase::IFile> Create(const std::string& path) override;
    bool Exists(const std::string& path) override;
    void Rename(const std::string& from, const std::string& to) override;
    void Remove(const std::string& path) override;
    void SyncFolderOf(const std::string& path) override;

private:
    int m_crashAt;
    int m_step = 0;
};

}  // namespace tablefile_test
