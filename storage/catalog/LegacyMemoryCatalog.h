#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "storage/catalog/ICatalog.h"

namespace SynchronizationLegacy {

class MemoryCatalogFolder;

// One named entry of a navigable memory tree.
class MemoryCatalogItem {
public:
    MemoryCatalogItem(std::string name, bool folder, MemoryCatalogFolder* parent)
        : m_name(std::move(name)), m_folder(folder), m_parent(parent) {}
    virtual ~MemoryCatalogItem() = default;

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    bool IsFolder() const { return m_folder; }
    MemoryCatalogFolder* GetParent() const { return m_parent; }

private:
    std::string m_name;
    bool m_folder;
    MemoryCatalogFolder* m_parent;
};

class MemoryCatalogFile : public MemoryCatalogItem {
public:
    MemoryCatalogFile(std::string name, MemoryCatalogFolder* parent)
        : MemoryCatalogItem(std::move(name), false, parent) {}
    std::vector<uint8_t>& Content() { return m_content; }

private:
    std::vector<uint8_t> m_content;
};

// Children by name, in byte order. A root carries the lock of its tree.
class MemoryCatalogFolder : public MemoryCatalogItem {
public:
    MemoryCatalogFolder(std::string name, MemoryCatalogFolder* parent)
        : MemoryCatalogItem(std::move(name), true, parent) {}
    std::map<std::string, std::shared_ptr<MemoryCatalogItem>>& Children() { return m_children; }
    std::recursive_mutex& Lock() { return m_lock; }

private:
    std::map<std::string, std::shared_ptr<MemoryCatalogItem>> m_children;
    std::recursive_mutex m_lock;
};

// The named roots of the shared navigable memory catalogs: catalogs made
// with the same name see the same tree, while at least one of them lives.
namespace MemoryCatalogRegistry {
std::shared_ptr<MemoryCatalogFolder> Acquire(const std::string& name);
// Logs an error for a name that is not registered.
void Release(const std::string& name);
}  // namespace MemoryCatalogRegistry

// The navigable catalog in memory: a tree of named entries with a current
// folder. Files are written to "_" and the name and replace the target at
// the writer's Close after an ended transfer. Removals refuse a folder
// with entries (code 240). Operations on one tree are serialised by its
// lock; transfers run outside it.
class MemoryCatalog : public ICatalog {
public:
    MemoryCatalog(const std::string& name, bool shared, int64_t defaultChunk);
    ~MemoryCatalog() override;
    MemoryCatalog(const MemoryCatalog&) = delete;
    MemoryCatalog& operator=(const MemoryCatalog&) = delete;

    void Descend(const std::string& name, bool createIfMissing) override;
    void Ascend() override;
    std::vector<FileInfo> List() override;
    void CreateFolder(const std::string& name) override;
    void RemoveFile(const std::string& name) override;
    void RenameFile(const std::string& from, const std::string& to) override;
    void RemoveFolder(const std::string& name) override;
    void RenameFolder(const std::string& from, const std::string& to, bool overwrite) override;
    bool FolderExists(const std::string& name) override;
    DataStreamPtr CreateFileReader(const std::string& name) override;
    DataStreamPtr CreateFileWriter(const std::string& name) override;
    bool FileExists(const std::string& name) override;
    bool GetFileInfo(const std::string& name, FileInfo& info) override;
    void CreateMarker(const std::string& name) override;
    void RemoveMarker(const std::string& name) override { RemoveFile(name); }
    void RenameMarker(const std::string& from, const std::string& to) override { RenameFile(from, to); }
    bool MarkerExists(const std::string& name) override { return FileExists(name); }

private:
    std::shared_ptr<MemoryCatalogFolder> m_root;
    std::shared_ptr<MemoryCatalogFolder> m_current;
    std::string m_name;
    bool m_shared;
    int64_t m_defaultChunk;
};

}  // namespace SynchronizationLegacy
