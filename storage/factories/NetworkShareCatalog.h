#pragma once

#include <functional>
#include <memory>
#include <string>

#include "storage/catalog/CatalogNames.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"

// The local catalog over a folder of a network share, which is connected
// once, before the first operation that needs it. Catalogs over the same
// share and user share one connection; it is released with the last of them.
class NetworkShareCatalog : public ICatalog {
public:
    // Connects a share (share root, user, password) or throws.
    using Connector = std::function<void(const std::string&, const std::string&, const std::string&)>;

    // Throws Exception 105 for a root that names no share.
    NetworkShareCatalog(const SharedPath& root, const std::string& user, const std::string& password,
                        int32_t useSystemLister);
    ~NetworkShareCatalog() override;

    // Tests replace the system's connect (for both generations); an empty
    // function restores it.
    static void SetConnector(Connector connector);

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
    // Answers without connecting.
    bool GetFileInfo(const SharedPath& path, FileInfo& info) override;
    void CreateMarker(const SharedPath& path) override;
    void RemoveMarker(const SharedPath& path) override;
    void RenameMarker(const SharedPath& from, const SharedPath& to) override;
    bool MarkerExists(const SharedPath& path) override;

    const std::shared_ptr<NetworkShareConnection>& Connection() const { return m_connection; }

private:
    ICatalog& Connected();

    CrashProofLocalFileSystem m_inner;
    std::shared_ptr<NetworkShareConnection> m_connection;
};

// Connects a share through the connector set for tests, else the system's.
void ConnectNetworkShareThroughHook(const std::string& share, const std::string& user, const std::string& password);

// Two leading separators ("\\server\share" or "//server/share"), and not
// one of the device forms "\\?\", "\??\" or "\\.\".
bool IsNetworkSharePath(const std::string& text);
