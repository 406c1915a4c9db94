#include "TableFileTestSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace tablefile_test {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "table-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string RunPython(const std::string& script, const std::vector<std::string>& arguments, int* exitCode) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> all = {"/usr/bin/python3", "-c", script};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(pipeFds[0]);
    int status = 127;
    if (spawned == 0) {
        ::waitpid(pid, &status, 0);
        status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    *exitCode = status;
    return output;
}

namespace {

xbase::IFileSystem& Real() { return xbase::DefaultFileSystem(); }

class CrashingFile : public xbase::IFile {
public:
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
    if (m_step++ == m_crashAt) {
        throw Crash{};
    }
}

std::unique_ptr<xbase::IFile> CrashingFileSystem::Open(const std::string& path, bool writable) {
    auto file = Real().Open(path, writable);
    return file ? std::make_unique<CrashingFile>(*this, std::move(file)) : nullptr;
}

std::unique_ptr<xbase::IFile> CrashingFileSystem::Create(const std::string& path) {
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
