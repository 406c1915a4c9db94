#pragma once

#include <atomic>
#include <boost/thread/recursive_mutex.hpp>
#include <memory>

#include "core/logging/AbortRegistry.h"
#include "storage/catalog/ICatalog.h"

// Serves one thread at a time and lets another thread abort the call in
// progress. Every call takes the object's recursive lock; Abort only tries
// it and never waits. An aborted object ends its running call at the next
// callback, or when the cut connection fails it, with
// TransferAbortedException (229, "Transfer was aborted."); an idle object
// passes the abort on and is not left aborted. Registered with the abort
// registry when created (weakly: destruction unregisters).
class InterruptibleCatalog : public ICatalog, public IAbortable {
public:
    // `innerAbortable` cuts the inner catalog's running request; not owned.
    static CatalogPtr Create(CatalogPtr inner, IAbortable* innerAbortable, std::weak_ptr<AbortRegistry> registry);

    InterruptibleCatalog(CatalogPtr inner, IAbortable* innerAbortable, std::weak_ptr<AbortRegistry> registry);

    void Abort() override;

    std::vector<FileInfo> List(const SharedPath& folder) override;
    void CreateFolder(const SharedPath& path) override;
    void RemoveFile(const SharedPath& path) override;
    void RemoveFolder(const SharedPath& path) override;
    void RenameFile(const SharedPath& from, const SharedPath& to) override;
    void RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) override;
    bool FolderExists(const SharedPath& path) override;
    DataStreamPtr CreateFileReader(const SharedPath& path) override;
    DataStreamPtr CreateFileWriter(const SharedPath& path) override;
    bool FileExists(const SharedPath& path) override;
    bool GetFileInfo(const SharedPath& path, FileInfo& info) override;
    void CreateMarker(const SharedPath& path) override;
    void RemoveMarker(const SharedPath& path) override;
    void RenameMarker(const SharedPath& from, const SharedPath& to) override;
    bool MarkerExists(const SharedPath& path) override;

    bool IsAborted() const { return m_aborted; }

private:
    template <typename Call>
    auto Guarded(const Call& call);

    CatalogPtr m_inner;
    IAbortable* m_innerAbortable;
    std::weak_ptr<AbortRegistry> m_registry;
    std::atomic<bool> m_aborted{false};
    boost::recursive_mutex m_lock;
};

// Wraps a stream under the same rules; registered with the same registry.
DataStreamPtr MakeInterruptibleDataStream(DataStreamPtr inner, const std::weak_ptr<AbortRegistry>& registry);

namespace SynchronizationLegacy {

class InterruptibleCatalog : public ICatalog, public IAbortable {
public:
    static CatalogPtr Create(CatalogPtr inner, IAbortable* innerAbortable, std::weak_ptr<AbortRegistry> registry);

    InterruptibleCatalog(CatalogPtr inner, IAbortable* innerAbortable, std::weak_ptr<AbortRegistry> registry);

    void Abort() override;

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
    void RemoveMarker(const std::string& name) override;
    void RenameMarker(const std::string& from, const std::string& to) override;
    bool MarkerExists(const std::string& name) override;

private:
    template <typename Call>
    auto Guarded(const Call& call);

    CatalogPtr m_inner;
    IAbortable* m_innerAbortable;
    std::weak_ptr<AbortRegistry> m_registry;
    std::atomic<bool> m_aborted{false};
    boost::recursive_mutex m_lock;
};

}  // namespace SynchronizationLegacy
