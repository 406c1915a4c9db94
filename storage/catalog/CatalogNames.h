#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "base/Exception.h"
#include "storage/catalog/SharedPath.h"

// The families of remote catalogs a storage location names.
enum class RemoteCatalogFamily : int32_t {
    FileSystem = 0,  // "FS": a local folder or a mounted share
    WebDav = 1,      // "WEBDAV", "WEBDAVN": http://
    Azure = 2,       // "AZURE": named, but no catalog is built for it
    WebDavs = 3,     // "WEBDAVS", "WEBDAVNS": https://
};

// Case-insensitive; any other text throws Exception 105
// "Invalid RemoteCatalogFamily " and the text.
RemoteCatalogFamily RemoteCatalogFamilyFromString(const std::string& text);

// Fixed texts of the catalog code.
namespace CatalogNames {
inline constexpr const char* kFileSystemFamily = "FS";
inline constexpr const char* kWebDavFamily = "WEBDAV";
inline constexpr const char* kAzureFamily = "AZURE";
inline constexpr const char* kWebDavsFamily = "WEBDAVS";
// The context of every HTTP status failure of the WebDAV catalog.
inline constexpr const char* kWebDavProtocol = "[WebDAV Protocol]";
// Put before a file's name to form the temporary name of an upload.
inline constexpr const char* kUploadPrefix = "_";
// The required start of a "content-range" reply value.
inline constexpr const char* kContentRangeUnit = "bytes ";
// Element names of a PROPFIND reply, recognised by their local names.
inline constexpr const char* kMultistatus = "multistatus";
inline constexpr const char* kResponse = "response";
inline constexpr const char* kHref = "href";
inline constexpr const char* kPropstat = "propstat";
inline constexpr const char* kProp = "prop";
inline constexpr const char* kStatus = "status";
inline constexpr const char* kGetLastModified = "getlastmodified";
inline constexpr const char* kResourceType = "resourcetype";
inline constexpr const char* kGetContentLength = "getcontentlength";
}  // namespace CatalogNames

// A temporary name for one writer of the file `leaf`: the prefix, the leaf
// and a suffix that no other writer of this or another running process
// uses, so that two writers of one target never write into one file.
std::string WriterTemporaryName(const std::string& prefix, const std::string& leaf);

// The file's parent joined with "_" and its last component; the bare
// name for a path without a parent.
SharedPath TemporaryUploadPath(const SharedPath& file);

// One connection to a network share, shared by every catalog over the same
// share root and user name.
struct NetworkShareConnection {
    std::string shareRoot;
    std::string userName;
    std::string password;
    bool connected = false;
};

// The process-wide table of share connections, keyed by (share root, user
// name) compared byte-wise. Every use holds its recursive lock.
namespace NetworkShareConnectionRegistry {
std::recursive_mutex& Lock();
// The registered connection of the key, or a new unconnected one made of the three texts.
std::shared_ptr<NetworkShareConnection> Acquire(const std::string& shareRoot, const std::string& userName,
                                                const std::string& password);
// Erases the entry when the registry and the caller are its only holders.
void Release(const std::shared_ptr<NetworkShareConnection>& connection);
size_t Size();
}  // namespace NetworkShareConnectionRegistry

// A failure of the backup-register synchronization; code 101 unless given.
class BackupRegisterSynchronizationException : public Exception {
public:
    explicit BackupRegisterSynchronizationException(const std::string& message) : Exception(message, 101) {}
    BackupRegisterSynchronizationException(const std::string& message, int32_t code) : Exception(message, code) {}
};
