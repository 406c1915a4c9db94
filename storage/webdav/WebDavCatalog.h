#pragma once

#include <memory>
#include <vector>

#include "core/logging/AbortRegistry.h"
#include "storage/catalog/ICatalog.h"
#include "storage/webdav/WebDavProtocol.h"

// A WebDAV server's folder tree as a catalog: every operation is one or a
// few requests on the one connection, at the current base address. A lost
// connection switches the address set and leaves as NoConnectionException
// naming the address that failed; the retry functions try again. The
// catalog never retries by itself. One thread at a time.
class WebDavCatalog : public ICatalog, public IAbortable {
public:
    explicit WebDavCatalog(WebDavLink link);

    // Cuts the connection's running transfer.
    void Abort() override;

    // A missing folder lists as empty.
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
    // A marker is an empty file.
    void CreateMarker(const SharedPath& path) override;
    void RemoveMarker(const SharedPath& path) override { RemoveFile(path); }
    void RenameMarker(const SharedPath& from, const SharedPath& to) override { RenameFile(from, to); }
    bool MarkerExists(const SharedPath& path) override { return FileExists(path); }

private:
    Uri AddressOf(const SharedPath& path) const;
    void Rename(const SharedPath& from, const SharedPath& to, bool folder, bool overwrite);

    WebDavLink m_link;
};

// The link of a catalog made over a request object and base address texts.
WebDavLink MakeWebDavLink(std::shared_ptr<IHttpRequest> connection,
                          const std::vector<std::string>& baseAddresses,
                          std::shared_ptr<HttpConnectionSettings> settings);
