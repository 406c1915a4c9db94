#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "storage/catalog/ICatalog.h"

// The catalog over a local folder. Crash-proof: a file written through it
// exists under its name only after its writer completed a transfer and was
// closed; until then the data goes to "~", the name and the writer's own
// suffix beside it, and Close flushes that file, renames it over the
// target in one atomic step and flushes the folder (once for a whole
// batch, when a FolderFlushBatch is open on the closing thread). Temporaries that
// writers of ended processes left go when the target is next written. Paths that would leave the root are refused.
// Markers are empty files. No locks: one thread at a time per object.
class CrashProofLocalFileSystem : public ICatalog {
public:
    // useSystemLister 1: the system's folder listing, else FileSystemHelper's.
    // listMissingAsEmpty 1: List of a missing folder is empty and creates
    // nothing; else List creates the folder first.
    CrashProofLocalFileSystem(const SharedPath& root, int32_t useSystemLister = 0,
                              int32_t listMissingAsEmpty = 0);

    std::vector<FileInfo> List(const SharedPath& folder) override;
    void CreateFolder(const SharedPath& path) override;
    void RemoveFile(const SharedPath& path) override;
    // Removes an empty folder only; trees go through RemoveFolderRecursively.
    void RemoveFolder(const SharedPath& path) override;
    void RenameFile(const SharedPath& from, const SharedPath& to) override;
    void RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) override;
    bool FolderExists(const SharedPath& path) override;
    DataStreamPtr CreateFileReader(const SharedPath& path) override;
    DataStreamPtr CreateFileWriter(const SharedPath& path) override;
    bool FileExists(const SharedPath& path) override;
    bool GetFileInfo(const SharedPath& path, FileInfo& info) override;
    void CreateMarker(const SharedPath& path) override;
    void RemoveMarker(const SharedPath& path) override { RemoveFile(path); }
    void RenameMarker(const SharedPath& from, const SharedPath& to) override;
    bool MarkerExists(const SharedPath& path) override { return FileExists(path); }

    const SharedPath& Root() const { return m_root; }

private:
    // The full path as the failure texts show it (also for a refused path).
    std::string Shown(const SharedPath& relative) const { return (m_root / relative).String(); }
    // Runs steps on the checked full path under the failure conversion.
    void Guarded(const std::string& text, int32_t code, const SharedPath& relative,
                 const std::function<void(const std::string& full)>& steps);
    bool ExistsTest(const char* kind, const SharedPath& path);

    SharedPath m_root;
    int32_t m_useSystemLister;
    int32_t m_listMissingAsEmpty;
};
