/*
 * These helpers wrap the real file system so that each changing operation counts one step first:
 * create, write, truncate, file sync, folder sync, rename and remove. The step numbered crashAt
 * throws Crash instead of running. Reads, sizes, locks, existence checks and opens pass straight
 * through without counting. Every file handed out is wrapped in a CrashingFile that draws on its
 * owner's counter, so writes to files and operations on the folder share one numbering. RunPython
 * runs a script through the helper program runner.
 */
#include "TableFileTestSupport.h"

#include <stdexcept>

namespace tablefile_test {

// The argument list is the interpreter, "-c", the script text, and then the caller's arguments in
// order.
std::string RunPython(const std::string& script, const std::vector<std::string>& arguments, int* exitCode) {
    std::vector<std::string> all = {"/usr/bin/python3", "-c", script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return xbase::test::RunProgram(all, exitCode);
}

namespace {

xbase::IFileSystem& Real() { return xbase::DefaultFileSystem(); }

class CrashingFile : public xbase::IFile {
public:
    // The wrapper keeps a reference to its owner, so the CrashingFileSystem must outlive every
    // file it hands out.
    CrashingFile(CrashingFileSystem& owner, std::unique_ptr<xbase::IFile> real)
        : m_owner(owner), m_real(std::move(real)) {}
    size_t Read(uint64_t offset, void* buffer, size_t n) override { return m_real->Read(offset, buffer, n); }
    void Write(uint64_t offset, const void* data, size_t n) override {
        m_owner.Step();
        m_real->Write(offset, data, n);
    }
    uint64_t Size() override { return m_real->Size(); }
    void Truncate(uint64_t size) override {
        m_owner.Step();
        m_real->Truncate(size);
    }
    void Sync() override {
        m_owner.Step();
        m_real->Sync();
    }
    bool TryLock(bool exclusive) override { return m_real->TryLock(exclusive); }
    int64_t ModificationTime() override { return m_real->ModificationTime(); }
    const std::string& Path() const override { return m_real->Path(); }
    void SetPath(const std::string& path) override { m_real->SetPath(path); }

private:
    CrashingFileSystem& m_owner;
    std::unique_ptr<xbase::IFile> m_real;
};

}  // namespace

void CrashingFileSystem::Step() {
    // The counter is compared before it is incremented, so crashAt 0 crashes the first step.
    // Because the counter has moved past crashAt after the throw, each instance crashes at most
    // once.
    if (m_step++ == m_crashAt) {
        throw Crash{};
    }
}

std::unique_ptr<xbase::IFile> CrashingFileSystem::Open(const std::string& path, bool writable) {
    auto file = Real().Open(path, writable);
    // A failed open stays null instead of being wrapped.
    return file ? std::make_unique<CrashingFile>(*this, std::move(file)) : nullptr;
}

std::unique_ptr<xbase::IFile> CrashingFileSystem::Create(const std::string& path) {
    // The step comes before the real create, so a crash here leaves no new file.
    Step();
    return std::make_unique<CrashingFile>(*this, Real().Create(path));
}

bool CrashingFileSystem::Exists(const std::string& path) { return Real().Exists(path); }

void CrashingFileSystem::Rename(const std::string& from, const std::string& to) {
    Step();
    Real().Rename(from, to);
}

void CrashingFileSystem::Remove(const std::string& path) {
    Step();
    Real().Remove(path);
}

void CrashingFileSystem::SyncFolderOf(const std::string& path) {
    Step();
    Real().SyncFolderOf(path);
}

}  // namespace tablefile_test
