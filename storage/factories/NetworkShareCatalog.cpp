/*
 * Connects network shares for catalogs of both generations through one replaceable connector,
 * tells share paths apart, and implements the current catalog over a share. The catalog takes its
 * connection from NetworkShareConnectionRegistry under the registry lock when it is built. It
 * connects before the first operation that needs the share, and gives the connection back on
 * destruction, disconnecting when it was the last holder. The connector is process-wide state,
 * read on every connect.
 */
#include "storage/factories/NetworkShareCatalog.h"

#include <mutex>

#include "core/logging/LogRecord.h"
#include "core/logging/NetworkShares.h"

namespace {

std::mutex g_networkShareConnectorLock;
// Empty until a test sets one; while empty, the system connect is used.
NetworkShareCatalog::Connector g_networkShareConnector;

}  // namespace

void ConnectNetworkShareThroughHook(const std::string& share, const std::string& user, const std::string& password) {
    // The connector is copied under the lock and called outside it. A slow connect then does not
    // block SetConnector, and a connector that calls SetConnector does not deadlock on the
    // non-recursive mutex.
    NetworkShareCatalog::Connector connector;
    {
        std::lock_guard<std::mutex> lock(g_networkShareConnectorLock);
        connector = g_networkShareConnector;
    }
    if (connector) {
        connector(share, user, password);
    } else {
        ConnectNetworkShare(share, user, password);
    }
}

bool IsNetworkSharePath(const std::string& text) {
    // For example, \\srv\share and //srv/share pass. C:\data fails the separator test, and
    // \\?\C:\data fails the device list. A single character cannot hold two separators.
    if (text.size() < 2) return false;
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (!separator(text[0]) || !separator(text[1])) return false;
    // rfind at position 0 tests only for a prefix.
    for (const char* device : {"\\\\?\\", "\\??\\", "\\\\.\\"}) {
        if (text.rfind(device, 0) == 0) return false;
    }
    return true;
}

void NetworkShareCatalog::SetConnector(Connector connector) {
    std::lock_guard<std::mutex> lock(g_networkShareConnectorLock);
    g_networkShareConnector = std::move(connector);
}

NetworkShareCatalog::NetworkShareCatalog(const SharedPath& root, const std::string& user, const std::string& password,
                                         int32_t useSystemLister)
    : m_inner(root, useSystemLister, 0) {
    // Throws for a root that holds no share ("//server" alone).
    const std::string share = GetNetworkShareRoot(root.String());
    std::lock_guard<std::recursive_mutex> lock(NetworkShareConnectionRegistry::Lock());
    m_connection = NetworkShareConnectionRegistry::Acquire(share, user, password);
}

NetworkShareCatalog::~NetworkShareCatalog() {
    try {
        std::lock_guard<std::recursive_mutex> lock(NetworkShareConnectionRegistry::Lock());
        // The count is read before Release. Two means only the registry and this catalog hold the
        // connection, so the share is disconnected once nothing else uses it.
        const bool last = m_connection.use_count() == 2;
        NetworkShareConnectionRegistry::Release(m_connection);
        if (last && m_connection->connected) {
            DisconnectNetworkShare(m_connection->shareRoot);
            m_connection->connected = false;
        }
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning) << "NetworkShareCatalog: " << failure.what();
    }
}

ICatalog& NetworkShareCatalog::Connected() {
    // The flag is set only after the connect returns, so a failed connect is retried at the next
    // operation.
    if (!m_connection->connected) {
        ConnectNetworkShareThroughHook(m_connection->shareRoot, m_connection->userName, m_connection->password);
        m_connection->connected = true;
    }
    return m_inner;
}

std::vector<FileInfo> NetworkShareCatalog::List(const SharedPath& folder) { return Connected().List(folder); }
void NetworkShareCatalog::CreateFolder(const SharedPath& path) { Connected().CreateFolder(path); }
void NetworkShareCatalog::RemoveFile(const SharedPath& path) { Connected().RemoveFile(path); }
void NetworkShareCatalog::RemoveFolder(const SharedPath& path) { Connected().RemoveFolder(path); }
void NetworkShareCatalog::RenameFile(const SharedPath& from, const SharedPath& to) { Connected().RenameFile(from, to); }
void NetworkShareCatalog::RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) {
    Connected().RenameFolder(from, to, overwrite);
}
bool NetworkShareCatalog::FolderExists(const SharedPath& path) { return Connected().FolderExists(path); }
DataStreamPtr NetworkShareCatalog::CreateFileReader(const SharedPath& path) { return Connected().CreateFileReader(path); }
DataStreamPtr NetworkShareCatalog::CreateFileWriter(const SharedPath& path) { return Connected().CreateFileWriter(path); }
bool NetworkShareCatalog::FileExists(const SharedPath& path) { return Connected().FileExists(path); }
bool NetworkShareCatalog::GetFileInfo(const SharedPath& path, FileInfo& info) { return m_inner.GetFileInfo(path, info); }
void NetworkShareCatalog::CreateMarker(const SharedPath& path) { Connected().CreateMarker(path); }
void NetworkShareCatalog::RemoveMarker(const SharedPath& path) { Connected().RemoveMarker(path); }
void NetworkShareCatalog::RenameMarker(const SharedPath& from, const SharedPath& to) { Connected().RenameMarker(from, to); }
bool NetworkShareCatalog::MarkerExists(const SharedPath& path) { return Connected().MarkerExists(path); }
