/*
 * Maps each catalog operation onto WebDAV protocol calls made at the address that is current in
 * the link's shared UriSet. Most operations run inside RethrowWithAddressSwitch over that set,
 * while the file streams get their own copy of the link, so they share the connection and the
 * addresses. Removals and renames that fail are checked afterwards with existence queries, and the
 * failure is swallowed when the server already shows the wanted result. Markers are plain files,
 * written empty through the ordinary writer.
 */
#include "storage/webdav/WebDavCatalog.h"

#include "core/util/SynchronizationException.h"
#include "storage/webdav/WebDavDataStreams.h"

namespace {

// Supplies no bytes; with the count of 0 that CreateMarker passes, the writer never asks it for
// any, so the file is created with an empty body.
class WebDavEmptySource : public ITransferCallback {
public:
    uint64_t OnDataTransfered(const uint8_t*, uint64_t) override { return 0; }
    uint64_t OnNewDataRequested(uint8_t*, uint64_t) override { return 0; }
};

}  // namespace

// Each link gets a fresh UriSet, and every copy of the link (catalog and streams) shares it
// through the shared_ptr.
WebDavLink MakeWebDavLink(std::shared_ptr<IHttpRequest> connection, const std::vector<std::string>& baseAddresses,
                          std::shared_ptr<HttpConnectionSettings> settings) {
    return WebDavLink{std::move(connection), std::make_shared<UriSet>(baseAddresses), std::move(settings)};
}

WebDavCatalog::WebDavCatalog(WebDavLink link) : m_link(std::move(link)) {}

void WebDavCatalog::Abort() { m_link.connection->Abort(); }

// Recomputed on every call, so after a PickRandom each later request goes to the newly current
// address.
Uri WebDavCatalog::AddressOf(const SharedPath& path) const {
    return WebDavAddress(m_link.addresses->Current(), path);
}

std::vector<FileInfo> WebDavCatalog::List(const SharedPath& folder) {
    return RethrowWithAddressSwitch(*m_link.addresses, [&] {
        return WebDavList(*m_link.connection, AddressOf(folder), WebDavMissingFolder::Empty);
    });
}

void WebDavCatalog::CreateFolder(const SharedPath& path) {
    RethrowWithAddressSwitch(*m_link.addresses, [&] { WebDavCreateFolder(*m_link.connection, AddressOf(path)); });
}

void WebDavCatalog::RemoveFile(const SharedPath& path) {
    // The existence check costs a request but makes a missing file no error: nothing is removed
    // and nothing is thrown.
    if (!FileExists(path)) return;
    // ResourceNotFoundException means the file is already gone; any other failure is dropped only
    // when a second existence check finds no file.
    try {
        RethrowWithAddressSwitch(*m_link.addresses,
                                 [&] { WebDavRemove(*m_link.connection, AddressOf(path), false); });
    } catch (const ResourceNotFoundException&) {
    } catch (const std::exception&) {
        // Gone after all: the removal took effect before the failure.
        if (WebDavExists(*m_link.connection, AddressOf(path), false)) throw;
    }
}

void WebDavCatalog::RemoveFolder(const SharedPath& path) {
    // Unlike RemoveFile, a missing folder is reported: the listing runs with
    // WebDavMissingFolder::Fail and ResourceNotFoundException passes through unchanged. Other
    // failures, the not-empty refusal included, are swallowed only if the folder no longer exists.
    try {
        RethrowWithAddressSwitch(*m_link.addresses, [&] {
            // DELETE of a collection removes everything inside it; only an
            // empty folder may go, as in every other catalog.
            if (!WebDavList(*m_link.connection, AddressOf(path), WebDavMissingFolder::Fail).empty()) {
                throw GeneralSynchronizationException(
                    "[WebDAV Protocol] Failed to remove resource : the folder " + path.String() + " is not empty",
                    225);
            }
            WebDavRemove(*m_link.connection, AddressOf(path), true);
        });
    } catch (const ResourceNotFoundException&) {
        throw;
    } catch (const std::exception&) {
        if (WebDavExists(*m_link.connection, AddressOf(path), true)) throw;
    }
}

void WebDavCatalog::Rename(const SharedPath& from, const SharedPath& to, bool folder, bool overwrite) {
    // A failed precondition becomes TargetResourceAlreadyExistsException only when the target
    // really exists. Any other failure counts as success when the source is gone and the target is
    // there, as for a move that completed but whose reply was lost.
    try {
        RethrowWithAddressSwitch(*m_link.addresses, [&] {
            WebDavMove(*m_link.connection, AddressOf(from), AddressOf(to), folder, overwrite);
        });
    } catch (const ResourceNotFoundException&) {
        throw;
    } catch (const SynchronizationPreconditionFailedException&) {
        if (WebDavExists(*m_link.connection, AddressOf(to), folder)) {
            throw TargetResourceAlreadyExistsException("Target resource already exists", 226);
        }
        throw;
    } catch (const std::exception&) {
        if (WebDavExists(*m_link.connection, AddressOf(from), true)) throw;
        if (!WebDavExists(*m_link.connection, AddressOf(to), true)) throw;
    }
}

// Files never replace an existing target; only folders take the caller's overwrite choice.
void WebDavCatalog::RenameFile(const SharedPath& from, const SharedPath& to) { Rename(from, to, false, false); }

void WebDavCatalog::RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) {
    Rename(from, to, true, overwrite);
}

bool WebDavCatalog::FolderExists(const SharedPath& path) {
    return RethrowWithAddressSwitch(*m_link.addresses,
                                    [&] { return WebDavExists(*m_link.connection, AddressOf(path), true); });
}

// The stream takes a copy of the link, so it aborts and switches addresses together with this
// catalog.
DataStreamPtr WebDavCatalog::CreateFileReader(const SharedPath& path) {
    return std::make_shared<WebDavReadDataStream>(m_link, path);
}

DataStreamPtr WebDavCatalog::CreateFileWriter(const SharedPath& path) {
    return std::make_shared<WebDavWriteDataStream>(m_link, path);
}

bool WebDavCatalog::FileExists(const SharedPath& path) {
    return RethrowWithAddressSwitch(*m_link.addresses,
                                    [&] { return WebDavExists(*m_link.connection, AddressOf(path), false); });
}

bool WebDavCatalog::GetFileInfo(const SharedPath& path, FileInfo& info) {
    return RethrowWithAddressSwitch(*m_link.addresses, [&] {
        return WebDavGetResourceInfo(*m_link.connection, AddressOf(path), false, info);
    });
}

// A count of 0 makes the writer put straight to the final path, with no temporary file and no
// move.
void WebDavCatalog::CreateMarker(const SharedPath& path) {
    WebDavEmptySource empty;
    CreateFileWriter(path)->Transfer(empty, OptionalByteCount(0));
}
