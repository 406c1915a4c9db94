/*
 * Keeps one process-wide list of share connections for the navigable network-share catalog,
 * guarded by a recursive mutex. Each catalog finds or adds the entry for its share under that lock
 * when it is built. It connects the entry through the hook before each operation that touches the
 * share. On destruction it removes and disconnects the entry once no other catalog holds it.
 * Moving the current folder and GetFileInfo go straight to the inner local catalog and never
 * connect.
 */
#include "storage/factories/LegacyNetworkShareCatalog.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "core/logging/LogRecord.h"
#include "core/logging/NetworkShares.h"
#include "storage/factories/NetworkShareCatalog.h"

namespace SynchronizationLegacy {

namespace {

std::recursive_mutex g_legacyNetworkShareLock;
// Each entry is shared by every catalog of its share. The list's own reference is why the
// destructor treats a count of two as the last user.
std::vector<std::shared_ptr<NetworkShareConnection>> g_legacyNetworkShares;

// Compares share roots with letter case ignored, using tolower on unsigned chars. Lengths are
// checked first so std::equal never reads past the right text. For example, \\Srv\Data matches
// \\srv\data, but \\srv\data2 does not.
bool LegacyNetworkShareSame(const std::string& left, const std::string& right) {
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The connection is dropped even when the system refuses: it is made again
// before it is used.
void LegacyNetworkShareDisconnect(NetworkShareConnection& connection) {
    // There is nothing to undo for a connection that was never made or is already dropped.
    if (!connection.connected) return;
    try {
        DisconnectNetworkShare(connection.shareRoot);
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning) << "ConnectionGuard: " << failure.what();
    }
    connection.connected = false;
}

}  // namespace

// Runs the lookup and insert under the registry lock, so two catalogs of one share cannot both add
// an entry.
NetworkShareCatalog::NetworkShareCatalog(const std::string& root, const std::string& user, const std::string& password)
    : m_inner(root) {
    // Throws for a root that holds no share ("//server" alone).
    const std::string share = GetNetworkShareRoot(root);
    std::lock_guard<std::recursive_mutex> lock(g_legacyNetworkShareLock);
    const auto found = std::find_if(g_legacyNetworkShares.begin(), g_legacyNetworkShares.end(),
                                    [&](const auto& entry) { return LegacyNetworkShareSame(entry->shareRoot, share); });
    // For the first catalog of this share, a new entry starts disconnected and holds these
    // credentials.
    if (found == g_legacyNetworkShares.end()) {
        m_connection = std::make_shared<NetworkShareConnection>(NetworkShareConnection{share, user, password, false});
        g_legacyNetworkShares.push_back(m_connection);
        return;
    }
    m_connection = *found;
    // Other credentials change the connection for every catalog of the share. It is dropped at
    // once, and the next operation of any of them reconnects as the new user.
    if (m_connection->userName != user || m_connection->password != password) {
        LegacyNetworkShareDisconnect(*m_connection);
        m_connection->userName = user;
        m_connection->password = password;
    }
}

NetworkShareCatalog::~NetworkShareCatalog() {
    // A destructor must not throw, so failures while locking or disconnecting are only logged as
    // warnings.
    try {
        std::lock_guard<std::recursive_mutex> lock(g_legacyNetworkShareLock);
        // Held by the registry and this catalog alone: the last user is gone.
        if (m_connection.use_count() == 2) {
            const std::string share = m_connection->shareRoot;
            // Removes by share name rather than by pointer. The constructor reuses any matching
            // entry, so each share has at most one.
            std::erase_if(g_legacyNetworkShares,
                          [&](const auto& entry) { return LegacyNetworkShareSame(entry->shareRoot, share); });
            LegacyNetworkShareDisconnect(*m_connection);
        }
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning) << "NetworkShareCatalog: " << failure.what();
    }
}

// The count is read under the lock, but it can change as soon as it is returned.
size_t NetworkShareCatalog::RegisteredShares() {
    std::lock_guard<std::recursive_mutex> lock(g_legacyNetworkShareLock);
    return g_legacyNetworkShares.size();
}

ICatalog& NetworkShareCatalog::Connected() {
    // The flag is set only after the hook returns. A failed connect therefore throws to the caller
    // and is tried again at the next operation.
    if (!m_connection->connected) {
        ConnectNetworkShareThroughHook(m_connection->shareRoot, m_connection->userName, m_connection->password);
        m_connection->connected = true;
    }
    return m_inner;
}

void NetworkShareCatalog::Descend(const std::string& name, bool createIfMissing) {
    m_inner.Descend(name, createIfMissing);
}
void NetworkShareCatalog::Ascend() { m_inner.Ascend(); }
std::vector<FileInfo> NetworkShareCatalog::List() { return Connected().List(); }
void NetworkShareCatalog::CreateFolder(const std::string& name) { Connected().CreateFolder(name); }
void NetworkShareCatalog::RemoveFile(const std::string& name) { Connected().RemoveFile(name); }
void NetworkShareCatalog::RenameFile(const std::string& from, const std::string& to) { Connected().RenameFile(from, to); }
void NetworkShareCatalog::RemoveFolder(const std::string& name) { Connected().RemoveFolder(name); }
void NetworkShareCatalog::RenameFolder(const std::string& from, const std::string& to, bool overwrite) {
    Connected().RenameFolder(from, to, overwrite);
}
bool NetworkShareCatalog::FolderExists(const std::string& name) { return Connected().FolderExists(name); }
DataStreamPtr NetworkShareCatalog::CreateFileReader(const std::string& name) { return Connected().CreateFileReader(name); }
DataStreamPtr NetworkShareCatalog::CreateFileWriter(const std::string& name) { return Connected().CreateFileWriter(name); }
bool NetworkShareCatalog::FileExists(const std::string& name) { return Connected().FileExists(name); }
bool NetworkShareCatalog::GetFileInfo(const std::string& name, FileInfo& info) { return m_inner.GetFileInfo(name, info); }
void NetworkShareCatalog::CreateMarker(const std::string& name) { Connected().CreateMarker(name); }
void NetworkShareCatalog::RemoveMarker(const std::string& name) { Connected().RemoveMarker(name); }
void NetworkShareCatalog::RenameMarker(const std::string& from, const std::string& to) {
    Connected().RenameMarker(from, to);
}
bool NetworkShareCatalog::MarkerExists(const std::string& name) { return Connected().MarkerExists(name); }

}  // namespace SynchronizationLegacy
