#pragma once

// A file system that lets a number of writes through, writes half of the
// next one, and from then on fails everything, as a machine that lost
// power in the middle of that write would. Syncs are skipped: the order of
// the writes is what is under test.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codebase/engine/EngineError.h"
#include "codebase/engine/IFileSystem.h"

namespace xbase::test {

struct FaultState {
    int64_t writesLeft = -1;  // writes still allowed; -1 = unlimited
    bool dead = false;
    std::vector<std::string> syncs;  // the paths synced, in order
};

class FaultyFile : public IFile {
public:
    FaultyFile(std::unique_ptr<IFile> inner, FaultState& state) : m_inner(std::move(inner)), m_state(state) {}
    size_t Read(uint64_t offset, void* buffer, size_t n) override { return m_inner->Read(offset, buffer, n); }
    void Write(uint64_t offset, const void* data, size_t n) override {
        CheckAlive();
        if (m_state.writesLeft == 0) {
            m_inner->Write(offset, data, n / 2);
            m_state.dead = true;
            Fail(ErrorCode::WriteFile, Path() + ": injected failure");
        }
        if (m_state.writesLeft > 0) {
            --m_state.writesLeft;
        }
        m_inner->Write(offset, data, n);
    }
    uint64_t Size() override { return m_inner->Size(); }
    void Truncate(uint64_t size) override {
        CheckAlive();
        m_inner->Truncate(size);
    }
    void Sync() override {
        CheckAlive();
        m_state.syncs.push_back(Path());
    }
    bool TryLock(bool exclusive) override { return m_inner->TryLock(exclusive); }
    int64_t ModificationTime() override { return m_inner->ModificationTime(); }
    const std::string& Path() const override { return m_inner->Path(); }
    void SetPath(const std::string& path) override { m_inner->SetPath(path); }

private:
    void CheckAlive() {
        if (m_state.dead) {
            Fail(ErrorCode::WriteFile, Path() + ": process gone");
        }
    }
    std::unique_ptr<IFile> m_inner;
    FaultState& m_state;
};

class FaultyFileSystem : public IFileSystem {
public:
    FaultState state;

    std::unique_ptr<IFile> Open(const std::string& path, bool writable) override {
        auto file = DefaultFileSystem().Open(path, writable);
        return file ? std::make_unique<FaultyFile>(std::move(file), state) : nullptr;
    }
    std::unique_ptr<IFile> Create(const std::string& path) override {
        CheckAlive();
        return std::make_unique<FaultyFile>(DefaultFileSystem().Create(path), state);
    }
    bool Exists(const std::string& path) override { return DefaultFileSystem().Exists(path); }
    void Rename(const std::string& from, const std::string& to) override {
        CheckAlive();
        DefaultFileSystem().Rename(from, to);
    }
    void Remove(const std::string& path) override {
        CheckAlive();
        DefaultFileSystem().Remove(path);
    }
    void SyncFolderOf(const std::string&) override { CheckAlive(); }

private:
    void CheckAlive() {
        if (state.dead) {
            Fail(ErrorCode::WriteFile, "process gone");
        }
    }
};

}  // namespace xbase::test
