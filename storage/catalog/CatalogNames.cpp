/*
 * Parses catalog family names, forms temporary names for uploads and writers, and keeps the
 * process-wide registry of network share connections. The registry maps a (share root, user name)
 * pair to one shared connection record and guards it with a recursive mutex. Acquire returns the
 * existing record or creates one. Release erases the record only when the registry's pointer and
 * the caller's are its last two holders. Size counts the entries.
 */
#include "storage/catalog/CatalogNames.h"

#include <array>
#include <atomic>
#include <cctype>

#include "platform/ProcessImage.h"

namespace {

// Passes each byte to toupper as unsigned char, so bytes above 127 never reach it as negative
// values; strings of different lengths are unequal at once.
bool CatalogNamesEqualIgnoreCase(const std::string& left, const std::string& right) {
    if (left.size() != right.size()) return false;
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(left[i])) != std::toupper(static_cast<unsigned char>(right[i]))) {
            return false;
        }
    }
    return true;
}

std::recursive_mutex g_networkShareLock;
std::map<std::pair<std::string, std::string>, std::shared_ptr<NetworkShareConnection>> g_networkShares;

}  // namespace

RemoteCatalogFamily RemoteCatalogFamilyFromString(const std::string& text) {
    // Several spellings lead to one family; the loop returns the first match in table order.
    static const std::array<std::pair<const char*, RemoteCatalogFamily>, 6> kNames = {{
        {"FS", RemoteCatalogFamily::FileSystem},
        {"AZURE", RemoteCatalogFamily::Azure},
        {"WEBDAV", RemoteCatalogFamily::WebDav},
        {"WEBDAVN", RemoteCatalogFamily::WebDav},
        {"WEBDAVS", RemoteCatalogFamily::WebDavs},
        {"WEBDAVNS", RemoteCatalogFamily::WebDavs},
    }};
    for (const auto& [name, family] : kNames) {
        if (CatalogNamesEqualIgnoreCase(text, name)) return family;
    }
    throw Exception("Invalid RemoteCatalogFamily " + text, 105);
}

std::string WriterTemporaryName(const std::string& prefix, const std::string& leaf) {
    static std::atomic<uint64_t> writers{0};
    // Example: prefix "~", leaf "a.txt", process 4120 and the third call anywhere in the process
    // give "~a.txt.4120-3"; the atomic counter keeps two threads from drawing one number.
    return prefix + leaf + "." + std::to_string(platform::CurrentProcessId()) + "-" + std::to_string(++writers);
}

SharedPath TemporaryUploadPath(const SharedPath& file) {
    const std::string name = CatalogNames::kUploadPrefix + file.Leaf();
    const SharedPath parent = file.Parent();
    // Example: "d/f.bin" gives "d/_f.bin", while "f.bin" with no parent gives just "_f.bin".
    return parent.Empty() ? SharedPath(name) : parent / name;
}

namespace NetworkShareConnectionRegistry {

std::recursive_mutex& Lock() { return g_networkShareLock; }

std::shared_ptr<NetworkShareConnection> Acquire(const std::string& shareRoot, const std::string& userName,
                                                const std::string& password) {
    std::lock_guard<std::recursive_mutex> lock(g_networkShareLock);
    // operator[] inserts an empty pointer for a new key, which the next line fills; a later caller
    // with the same key gets the first record, and its own password is ignored.
    auto& entry = g_networkShares[{shareRoot, userName}];
    if (!entry) entry = std::make_shared<NetworkShareConnection>(NetworkShareConnection{shareRoot, userName, password, false});
    return entry;
}

void Release(const std::shared_ptr<NetworkShareConnection>& connection) {
    std::lock_guard<std::recursive_mutex> lock(g_networkShareLock);
    if (!connection) return;
    const auto found = g_networkShares.find({connection->shareRoot, connection->userName});
    // A use count of 2 means only the table and the caller hold the record; any other holder keeps
    // the entry. The comparison with found->second leaves alone a newer record registered under
    // the same key.
    if (found != g_networkShares.end() && found->second == connection && connection.use_count() == 2) {
        g_networkShares.erase(found);
    }
}

size_t Size() {
    std::lock_guard<std::recursive_mutex> lock(g_networkShareLock);
    return g_networkShares.size();
}

}  // namespace NetworkShareConnectionRegistry
