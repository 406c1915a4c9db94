#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/util/Win32Helpers.h"
#include "storage/catalog/DataStream.h"
#include "storage/catalog/SharedPath.h"

// A storage tree of folders, files and markers, addressed by paths relative
// to the catalog's root (the empty path is the root). File contents move
// through the data streams that the catalog hands out. No locking: a catalog
// is used by one thread at a time unless its class says otherwise.
// Failures are synchronization exceptions with codes 221 to 230, or
// NoConnectionException for a lost connection, which callers retry.
class ICatalog {
public:
    // The entries directly inside the folder, never "." or "..".
    virtual std::vector<FileInfo> List(const SharedPath& folder) = 0;
    // Creates the folder and every missing parent.
    virtual void CreateFolder(const SharedPath& path) = 0;
    virtual void RemoveFile(const SharedPath& path) = 0;
    // Removes an empty folder; a missing one is ResourceNotFoundException.
    virtual void RemoveFolder(const SharedPath& path) = 0;
    virtual void RenameFile(const SharedPath& from, const SharedPath& to) = 0;
    virtual void RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) = 0;
    virtual bool FolderExists(const SharedPath& path) = 0;
    virtual DataStreamPtr CreateFileReader(const SharedPath& path) = 0;
    // A reader of a file that a listing showed with `listedSize` bytes. A
    // catalog that fetches a file whole before handing it on refuses one
    // that turns out longer; any other reads it as CreateFileReader does.
    virtual DataStreamPtr CreateListedFileReader(const SharedPath& path, uint64_t listedSize) {
        static_cast<void>(listedSize);
        return CreateFileReader(path);
    }
    virtual DataStreamPtr CreateFileWriter(const SharedPath& path) = 0;
    // Copies a file that a listing showed with `listedSize` bytes into
    // `writer` (a target's writer opened for it, not yet transferred to).
    // Never more than `listedSize` bytes are copied, and a file that brings
    // fewer fails with 223 and leaves the writer's transfer rolled back, so
    // a writer that shows a file at its Close only after a completed
    // transfer never shows a short one. A catalog that checks its files
    // may refuse one here. `attempts` bounds the retries of the reads. The
    // default reads through CreateListedFileReader, the writer driving.
    virtual void CopyListedFile(const SharedPath& path, uint64_t listedSize, const DataStreamPtr& writer,
                                uint64_t attempts);
    virtual bool FileExists(const SharedPath& path) = 0;
    // False, with the record untouched, when nothing exists at the path.
    virtual bool GetFileInfo(const SharedPath& path, FileInfo& info) = 0;
    virtual void CreateMarker(const SharedPath& path) = 0;
    virtual void RemoveMarker(const SharedPath& path) = 0;
    virtual void RenameMarker(const SharedPath& from, const SharedPath& to) = 0;
    virtual bool MarkerExists(const SharedPath& path) = 0;
    virtual ~ICatalog() = default;
};

using CatalogPtr = std::shared_ptr<ICatalog>;

namespace SynchronizationLegacy {

// The navigable catalog: a current folder moved by Descend and Ascend, and
// every other operation takes one name in it. Contracts as ICatalog's.
class ICatalog {
public:
    virtual void Descend(const std::string& name, bool createIfMissing) = 0;
    virtual void Ascend() = 0;
    virtual std::vector<FileInfo> List() = 0;
    virtual void CreateFolder(const std::string& name) = 0;
    virtual void RemoveFile(const std::string& name) = 0;
    virtual void RenameFile(const std::string& from, const std::string& to) = 0;
    virtual void RemoveFolder(const std::string& name) = 0;
    virtual void RenameFolder(const std::string& from, const std::string& to, bool overwrite) = 0;
    virtual bool FolderExists(const std::string& name) = 0;
    virtual DataStreamPtr CreateFileReader(const std::string& name) = 0;
    virtual DataStreamPtr CreateFileWriter(const std::string& name) = 0;
    virtual bool FileExists(const std::string& name) = 0;
    virtual bool GetFileInfo(const std::string& name, FileInfo& info) = 0;
    virtual void CreateMarker(const std::string& name) = 0;
    virtual void RemoveMarker(const std::string& name) = 0;
    virtual void RenameMarker(const std::string& from, const std::string& to) = 0;
    virtual bool MarkerExists(const std::string& name) = 0;
    virtual ~ICatalog() = default;
};

using CatalogPtr = std::shared_ptr<ICatalog>;

}  // namespace SynchronizationLegacy
