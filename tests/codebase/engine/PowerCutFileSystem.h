#pragma once

// A file system that remembers, per file, what the last sync made durable.
// A power cut after any write may leave each file as it was written or as
// it was at its last sync, or with every write since that sync but the
// first: unsynced writes reach the disk in no particular order. Like
// FaultyFileSystem it lets a number of
// writes through, writes half of the next one and then fails everything.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codebase/engine/EngineError.h"
#include "codebase/engine/IFileSystem.h"

namespace xbase::test {

// A write (or, with an empty content and truncate set, a resize) not synced yet.
struct UnsyncedChange {
    uint64_t offset;
    std::string bytes;
    bool truncate = false;
};

struct PowerCutState {
    int64_t writesLeft = -1;  // writes still allowed; -1 = unlimited
    bool dead = false;
    std::map<std::string, std::string> durable;  // path -> content at its last sync
    std::map<std::string, std::vector<UnsyncedChange>> unsynced;
    // Renames of a file with writes not synced yet: a cut right after one
    // leaves the new name on the file as its last sync left it.
    std::vector<std::string> unsyncedRenames;

    // Everything written so far reaches the disk, as between two sessions.
    void Settle(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        durable[path].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        unsynced[path].clear();
    }

    // The file after a cut that lost the first unsynced write but kept the
    // others; false when that is no different from one of the other states.
    bool AllButFirstWrite(const std::string& path, std::string& content) const {
        const auto changes = unsynced.find(path);
        const auto base = durable.find(path);
        if (changes == unsynced.end() || base == durable.end() || changes->second.size() < 2 ||
            changes->second.front().truncate) {
            return false;
        }
        content = base->second;
        for (size_t i = 1; i < changes->second.size(); ++i) {
            const UnsyncedChange& change = changes->second[i];
            if (change.truncate) {
                content.resize(static_cast<size_t>(change.offset));
                continue;
            }
            if (content.size() < change.offset + change.bytes.size()) {
                content.resize(static_cast<size_t>(change.offset + change.bytes.size()));
            }
            content.replace(static_cast<size_t>(change.offset), change.bytes.size(), change.bytes);
        }
        return true;
    }

    void CheckAlive(const std::string& path) const {
        if (dead) {
            Fail(ErrorCode::WriteFile, path + ": power gone");
        }
    }
};

class PowerCutFile : public IFile {
public:
    PowerCutFile(std::unique_ptr<IFile> inner, PowerCutState& state) : m_inner(std::move(inner)), m_state(state) {}
    size_t Read(uint64_t offset, void* buffer, size_t n) override { return m_inner->Read(offset, buffer, n); }
    void Write(uint64_t offset, const void* data, size_t n) override {
        m_state.CheckAlive(Path());
        const char* bytes = static_cast<const char*>(data);
        if (m_state.writesLeft == 0) {
            m_inner->Write(offset, data, n / 2);
            m_state.unsynced[Path()].push_back({offset, std::string(bytes, n / 2)});
            m_state.dead = true;
            Fail(ErrorCode::WriteFile, Path() + ": power cut");
        }
        if (m_state.writesLeft > 0) {
            --m_state.writesLeft;
        }
        m_inner->Write(offset, data, n);
        m_state.unsynced[Path()].push_back({offset, std::string(bytes, n)});
    }
    uint64_t Size() override { return m_inner->Size(); }
    void Truncate(uint64_t size) override {
        m_state.CheckAlive(Path());
        m_inner->Truncate(size);
        m_state.unsynced[Path()].push_back({size, {}, true});
    }
    void Sync() override {
        m_state.CheckAlive(Path());
        std::string content(static_cast<size_t>(m_inner->Size()), '\0');
        content.resize(m_inner->Read(0, content.data(), content.size()));
        m_state.durable[Path()] = std::move(content);
        m_state.unsynced[Path()].clear();
    }
    bool TryLock(bool exclusive) override { return m_inner->TryLock(exclusive); }
    int64_t ModificationTime() override { return m_inner->ModificationTime(); }
    const std::string& Path() const override { return m_inner->Path(); }
    void SetPath(const std::string& path) override { m_inner->SetPath(path); }

private:
    std::unique_ptr<IFile> m_inner;
    PowerCutState& m_state;
};

class PowerCutFileSystem : public IFileSystem {
public:
    PowerCutState state;

    std::unique_ptr<IFile> Open(const std::string& path, bool writable) override {
        auto file = DefaultFileSystem().Open(path, writable);
        return file ? std::make_unique<PowerCutFile>(std::move(file), state) : nullptr;
    }
    std::unique_ptr<IFile> Create(const std::string& path) override {
        state.CheckAlive(path);
        state.durable[path].clear();
        state.unsynced[path].clear();
        return std::make_unique<PowerCutFile>(DefaultFileSystem().Create(path), state);
    }
    bool Exists(const std::string& path) override { return DefaultFileSystem().Exists(path); }
    // Folder changes count as durable at once: the engine syncs the folder
    // right after each.
    void Rename(const std::string& from, const std::string& to) override {
        state.CheckAlive(from);
        if (!state.unsynced[from].empty()) {
            state.unsyncedRenames.push_back(from + " -> " + to);
        }
        DefaultFileSystem().Rename(from, to);
        auto moved = state.durable.find(from);
        if (moved != state.durable.end()) {
            state.durable[to] = std::move(moved->second);
            state.durable.erase(moved);
        }
        state.unsynced[to] = std::move(state.unsynced[from]);
        state.unsynced.erase(from);
    }
    void Remove(const std::string& path) override {
        state.CheckAlive(path);
        DefaultFileSystem().Remove(path);
        state.durable.erase(path);
        state.unsynced.erase(path);
    }
    void SyncFolderOf(const std::string& path) override { state.CheckAlive(path); }
};

}  // namespace xbase::test
