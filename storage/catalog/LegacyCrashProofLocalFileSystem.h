#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "storage/catalog/ICatalog.h"

class BackgroundFileCommits;

namespace SynchronizationLegacy {

// The navigable catalog over a local folder, crash-proof like its
// path-based twin: a file is written to "_" and its name in the same
// folder and renamed over the target (flushed, atomically) when a
// completed writer closes. Names are single elements; the current folder
// never leaves the root. Failure texts show paths in native form.
class CrashProofLocalFileSystem : public ICatalog {
public:
    explicit CrashProofLocalFileSystem(const std::string& root);
    // Completed writers hand their files to `commits` instead of renaming
    // them before Close returns; its Finish tells when they are in place.
    CrashProofLocalFileSystem(const std::string& root, std::shared_ptr<BackgroundFileCommits> commits);

    // Enters the folder without checking or creating it.
    void Descend(const std::string& name, bool createIfMissing) override;
    // At the root: reported to the assertion hook, and nothing changes.
    void Ascend() override;
    std::vector<FileInfo> List() override;
    void CreateFolder(const std::string& name) override;
    void RemoveFile(const std::string& name) override;
    void RenameFile(const std::string& from, const std::string& to) override;
    // Removes an empty folder only.
    void RemoveFolder(const std::string& name) override;
    void RenameFolder(const std::string& from, const std::string& to, bool overwrite) override;
    bool FolderExists(const std::string& name) override;
    DataStreamPtr CreateFileReader(const std::string& name) override;
    DataStreamPtr CreateFileWriter(const std::string& name) override;
    bool FileExists(const std::string& name) override;
    bool GetFileInfo(const std::string& name, FileInfo& info) override;
    void CreateMarker(const std::string& name) override;
    void RemoveMarker(const std::string& name) override { RemoveFile(name); }
    void RenameMarker(const std::string& from, const std::string& to) override;
    bool MarkerExists(const std::string& name) override { return FileExists(name); }

    const SharedPath& CurrentFolder() const { return m_current; }

private:
    std::string Shown(const std::string& name) const;
    void Guarded(const std::string& text, int32_t code, const std::string& name,
                 const std::function<void(const std::string& full)>& steps);
    bool ExistsTest(const char* kind, const std::string& name);

    SharedPath m_current;
    uint64_t m_depth = 0;
    std::shared_ptr<BackgroundFileCommits> m_commits;
};

}  // namespace SynchronizationLegacy
