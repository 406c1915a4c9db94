#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage/catalog/ICatalog.h"

// A list cache keeps the listing of an account's register folder in memory
// and in a local file (one line a file: size, tab, modification time, tab,
// name). The catalogs stand for that one folder: they offer only what the
// slice synchronization needs and refuse the rest with code 106.
class ListCacheCatalogBase : public SynchronizationLegacy::ICatalog {
public:
    class Cache {
    public:
        explicit Cache(std::string path) : m_path(std::move(path)) {}
        // Replaces the list and rewrites the file; a failure to write is logged only.
        void SetList(const std::vector<FileInfo>& list);
        bool Contains(const std::string& name) const;
        const std::vector<FileInfo>& GetList() const { return m_list; }
        const std::string& Path() const { return m_path; }
        void SerializeList() const;

    private:
        std::string m_path;
        std::vector<FileInfo> m_list;
    };

    explicit ListCacheCatalogBase(SynchronizationLegacy::CatalogPtr behind) : m_behind(std::move(behind)) {}

    void Descend(const std::string& name, bool createIfMissing) override;
    void Ascend() override;
    void CreateFolder(const std::string& name) override;
    void RenameFile(const std::string& from, const std::string& to) override;
    void RemoveFolder(const std::string& name) override;
    void RenameFolder(const std::string& from, const std::string& to, bool overwrite) override;
    bool FolderExists(const std::string& name) override;
    DataStreamPtr CreateFileWriter(const std::string& name) override { return m_behind->CreateFileWriter(name); }
    bool FileExists(const std::string& name) override { return m_behind->FileExists(name); }
    bool GetFileInfo(const std::string& name, FileInfo& info) override;
    void CreateMarker(const std::string& name) override;
    void RemoveMarker(const std::string& name) override;
    void RenameMarker(const std::string& from, const std::string& to) override;
    bool MarkerExists(const std::string& name) override;

protected:
    SynchronizationLegacy::CatalogPtr m_behind;
};

// Every listing comes from the catalog behind and is written to the cache.
class RecordingListCacheCatalog : public ListCacheCatalogBase {
public:
    RecordingListCacheCatalog(SynchronizationLegacy::CatalogPtr behind, std::shared_ptr<Cache> cache)
        : ListCacheCatalogBase(std::move(behind)), m_cache(std::move(cache)) {}

    std::vector<FileInfo> List() override;
    void RemoveFile(const std::string& name) override { m_behind->RemoveFile(name); }
    DataStreamPtr CreateFileReader(const std::string& name) override { return m_behind->CreateFileReader(name); }
    void RenameMarker(const std::string& from, const std::string& to) override { m_behind->RenameMarker(from, to); }

private:
    std::shared_ptr<Cache> m_cache;
};

// Lists the catalog behind followed by the cached names, which count as
// existing files whose streams refuse every transfer. With remove on first
// list it deletes every file it lists the first time: it is kept for
// completeness and wired to nothing.
class CheatingListCacheCatalog : public ListCacheCatalogBase {
public:
    CheatingListCacheCatalog(SynchronizationLegacy::CatalogPtr behind, std::shared_ptr<Cache> cache,
                             bool removeOnFirstList)
        : ListCacheCatalogBase(std::move(behind)), m_cache(std::move(cache)), m_removeOnFirstList(removeOnFirstList) {}

    std::vector<FileInfo> List() override;
    void RemoveFile(const std::string& name) override;
    DataStreamPtr CreateFileReader(const std::string& name) override;
    bool FileExists(const std::string& name) override;

private:
    std::shared_ptr<Cache> m_cache;
    bool m_removeOnFirstList;
};
