#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "storage/catalog/CatalogNames.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"

namespace SynchronizationLegacy {

// The navigable local catalog over a folder of a network share, connected
// once, before the first operation that needs it. Catalogs of this
// generation hold one connection per share (letter case ignored): a catalog
// made with other credentials takes the connection over, which is dropped
// and made again with the new credentials at the next operation.
class NetworkShareCatalog : public ICatalog {
public:
    // Throws Exception 105 for a root that names no share.
    NetworkShareCatalog(const std::string& root, const std::string& user, const std::string& password);
    ~NetworkShareCatalog() override;

    // Neither connects: they only move the current folder. A refused name
    // is passed on, since every later call would act on the wrong folder.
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
    // Answers without connecting.
    bool GetFileInfo(const std::string& name, FileInfo& info) override;
    void CreateMarker(const std::string& name) override;
    void RemoveMarker(const std::string& name) override;
    void RenameMarker(const std::string& from, const std::string& to) override;
    bool MarkerExists(const std::string& name) override;

    const std::shared_ptr<NetworkShareConnection>& Connection() const { return m_connection; }
    // The shares this generation holds connections for.
    static size_t RegisteredShares();

private:
    ICatalog& Connected();

    CrashProofLocalFileSystem m_inner;
    std::shared_ptr<NetworkShareConnection> m_connection;
};

}  // namespace SynchronizationLegacy
