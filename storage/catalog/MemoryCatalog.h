#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "storage/catalog/ICatalog.h"

// One entry of a memory tree, keyed by its whole path.
class MemoryCatalogItem {
public:
    explicit MemoryCatalogItem(SharedPath path) : m_path(std::move(path)) {}
    virtual ~MemoryCatalogItem() = default;
    virtual int64_t GetSize() const = 0;
    virtual bool IsDirectory() const = 0;
    std::string GetName() const { return m_path.Leaf(); }
    const SharedPath& GetPath() const { return m_path; }
    void SetPath(SharedPath path) { m_path = std::move(path); }

private:
    SharedPath m_path;
};

class MemoryCatalogFile : public MemoryCatalogItem {
public:
    using MemoryCatalogItem::MemoryCatalogItem;
    int64_t GetSize() const override { return static_cast<int64_t>(m_content.size()); }
    bool IsDirectory() const override { return false; }
    std::vector<uint8_t>& Content() { return m_content; }

private:
    std::vector<uint8_t> m_content;
};

class MemoryCatalogFolder : public MemoryCatalogItem {
public:
    using MemoryCatalogItem::MemoryCatalogItem;
    int64_t GetSize() const override { return 0; }
    bool IsDirectory() const override { return true; }
    std::set<std::shared_ptr<MemoryCatalogItem>>& Children() { return m_children; }

private:
    std::set<std::shared_ptr<MemoryCatalogItem>> m_children;
};

// The tree of one memory catalog (or of all shared ones): a folder map and
// a file map keyed by path, and one recursive lock that every operation holds.
class MemoryCatalogStorage {
public:
    MemoryCatalogStorage();

    std::vector<FileInfo> List(const SharedPath& folder);
    void CreateFolder(const SharedPath& path);
    void RemoveFile(const SharedPath& path);
    void RemoveFolder(const SharedPath& path);
    void RenameFile(const SharedPath& from, const SharedPath& to);
    void RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite);
    bool GetFileInfo(const SharedPath& path, FileInfo& info);
    std::shared_ptr<MemoryCatalogFile> GetFile(const SharedPath& path, bool create);

    std::recursive_mutex& Lock() { return m_lock; }

private:
    void RemoveTree(const std::shared_ptr<MemoryCatalogFolder>& folder);

    std::map<SharedPath, std::shared_ptr<MemoryCatalogFolder>> m_folders;
    std::map<SharedPath, std::shared_ptr<MemoryCatalogFile>> m_files;
    std::recursive_mutex m_lock;
};

// The process-wide tree of the shared memory catalogs: created by the first
// shared catalog, let go when the last one ends.
namespace MemoryCatalogSharedRoot {
std::shared_ptr<MemoryCatalogStorage> Acquire();
// Logs an error when the root holds no tree.
void Release(const std::shared_ptr<MemoryCatalogStorage>& storage);
}  // namespace MemoryCatalogSharedRoot

// The path-based catalog in memory. A private catalog owns a scratch tree;
// shared catalogs all work on the process-wide tree. Files are written to
// "~" and the name beside them and appear under their name at the writer's
// Close after an ended transfer. Removing a folder needs it empty (code
// 240). Operations on one tree are serialised; transfers run outside the
// lock, so a file is not read or removed by another thread while written.
class MemoryCatalog : public ICatalog {
public:
    MemoryCatalog(bool shared, int64_t defaultChunk);
    ~MemoryCatalog() override;
    MemoryCatalog(const MemoryCatalog&) = delete;
    MemoryCatalog& operator=(const MemoryCatalog&) = delete;

    std::vector<FileInfo> List(const SharedPath& folder) override { return m_storage->List(folder); }
    void CreateFolder(const SharedPath& path) override { m_storage->CreateFolder(path); }
    void RemoveFile(const SharedPath& path) override { m_storage->RemoveFile(path); }
    void RemoveFolder(const SharedPath& path) override { m_storage->RemoveFolder(path); }
    void RenameFile(const SharedPath& from, const SharedPath& to) override { m_storage->RenameFile(from, to); }
    void RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) override {
        m_storage->RenameFolder(from, to, overwrite);
    }
    bool FolderExists(const SharedPath& path) override;
    DataStreamPtr CreateFileReader(const SharedPath& path) override;
    DataStreamPtr CreateFileWriter(const SharedPath& path) override;
    bool FileExists(const SharedPath& path) override { return FolderExists(path); }
    bool GetFileInfo(const SharedPath& path, FileInfo& info) override { return m_storage->GetFileInfo(path, info); }
    void CreateMarker(const SharedPath& path) override { m_storage->GetFile(path, true); }
    void RemoveMarker(const SharedPath& path) override { RemoveFile(path); }
    void RenameMarker(const SharedPath& from, const SharedPath& to) override { RenameFile(from, to); }
    bool MarkerExists(const SharedPath& path) override { return FileExists(path); }

private:
    std::shared_ptr<MemoryCatalogStorage> m_storage;
    bool m_shared;
    int64_t m_defaultChunk;
};
