#pragma once

#include <memory>

#include "storage/catalog/CatalogMethod.h"
#include "storage/catalog/ICatalog.h"

// Builds a new decorated catalog (and for a stream call reopens the stream
// where its transfer began); valid only during OnMethodFailed.
class IDecorateeRecreator {
public:
    virtual void Recreate() = 0;
    virtual ~IDecorateeRecreator() = default;
};

// Told of every call through a methodwise decorator. Throwing from
// BeforeMethod refuses the call before it reaches the catalog.
class ICatalogMethodHandler {
public:
    virtual void BeforeMethod(CatalogMethod method) = 0;
    virtual void AfterMethod(CatalogMethod method) = 0;
    virtual void OnMethodFailed(CatalogMethod method, IDecorateeRecreator& recreator) = 0;
    virtual ~ICatalogMethodHandler() = default;
};

class ICatalogCreator {
public:
    virtual CatalogPtr CreateCatalog() = 0;
    virtual void Abort() = 0;
    virtual ~ICatalogCreator() = default;
};

// Wraps a catalog and reports every catalog call, and every call on the
// streams it hands out and their callbacks (GetState and GetName aside), to
// the handler. A failed call is told with a recreator that builds a new
// decorated catalog through the creator. No locks: with a recreating
// handler one thread at a time. Streams keep the decorator alive when it is
// held by a shared pointer; otherwise it must outlive them.
class MethodwiseCatalogDecorator : public ICatalog, public std::enable_shared_from_this<MethodwiseCatalogDecorator> {
public:
    MethodwiseCatalogDecorator(CatalogPtr decorated, std::shared_ptr<ICatalogMethodHandler> handler,
                               std::unique_ptr<ICatalogCreator> creator);

    std::vector<FileInfo> List(const SharedPath& folder) override;
    void CreateFolder(const SharedPath& path) override;
    void RemoveFile(const SharedPath& path) override;
    void RemoveFolder(const SharedPath& path) override;
    void RenameFile(const SharedPath& from, const SharedPath& to) override;
    void RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) override;
    bool FolderExists(const SharedPath& path) override;
    DataStreamPtr CreateFileReader(const SharedPath& path) override;
    DataStreamPtr CreateListedFileReader(const SharedPath& path, uint64_t listedSize) override;
    DataStreamPtr CreateFileWriter(const SharedPath& path) override;
    // Reported as a reader's creation; the decorated catalog reads the file
    // itself, so the calls it makes on its own reader are not reported,
    // those on the writer (from its own catalog) are.
    void CopyListedFile(const SharedPath& path, uint64_t listedSize, const DataStreamPtr& writer,
                        uint64_t attempts) override;
    bool FileExists(const SharedPath& path) override;
    bool GetFileInfo(const SharedPath& path, FileInfo& info) override;
    void CreateMarker(const SharedPath& path) override;
    void RemoveMarker(const SharedPath& path) override;
    void RenameMarker(const SharedPath& from, const SharedPath& to) override;
    bool MarkerExists(const SharedPath& path) override;

    // Replaces the decorated catalog by a new one from the creator.
    void RecreateDecoratee();

    // Reports one call: before, the call, then after or failed.
    template <typename Call>
    auto Report(CatalogMethod method, IDecorateeRecreator& recreator, const Call& call);

    ICatalogCreator* Creator() const { return m_creator.get(); }

private:
    template <typename Call>
    auto ReportCatalogCall(CatalogMethod method, const Call& call);

    CatalogPtr m_decorated;
    std::shared_ptr<ICatalogMethodHandler> m_handler;
    std::unique_ptr<ICatalogCreator> m_creator;
};

template <typename Call>
auto MethodwiseCatalogDecorator::Report(CatalogMethod method, IDecorateeRecreator& recreator, const Call& call) {
    m_handler->BeforeMethod(method);
    try {
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            m_handler->AfterMethod(method);
        } else {
            auto result = call();
            m_handler->AfterMethod(method);
            return result;
        }
    } catch (const std::exception&) {
        m_handler->OnMethodFailed(method, recreator);
        throw;
    } catch (...) {
        m_handler->AfterMethod(method);
        throw;
    }
}

namespace SynchronizationLegacy {

class ICatalogMethodHandler {
public:
    virtual void BeforeMethod(CatalogMethod method) = 0;
    virtual void AfterMethod(CatalogMethod method) = 0;
    virtual void OnMethodFailed(CatalogMethod method) = 0;
    virtual ~ICatalogMethodHandler() = default;
};

// The navigable twin: reports every catalog, stream and callback call,
// GetState and GetName included; there is no recreation.
class MethodwiseCatalogDecorator : public ICatalog {
public:
    MethodwiseCatalogDecorator(CatalogPtr decorated, std::shared_ptr<ICatalogMethodHandler> handler);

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
    CatalogPtr m_decorated;
    std::shared_ptr<ICatalogMethodHandler> m_handler;
};

}  // namespace SynchronizationLegacy
