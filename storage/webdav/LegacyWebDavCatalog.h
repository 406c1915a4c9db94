#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/webdav/WebDavCatalog.h"

namespace SynchronizationLegacy {

// The navigable WebDAV catalog: a current folder moved by Descend and
// Ascend, every other operation on one name in it, with the protocol,
// failure rules and address switching of the path-based catalog. Names are
// single elements: "", ".", ".." and names holding "/" or "\" are refused.
// A missing folder fails to list, unless it lies below a Descend that asked
// for creation, where it is made and listed.
class WebDavCatalog : public ICatalog, public IAbortable {
public:
    explicit WebDavCatalog(WebDavLink link);

    void Abort() override { m_paths.Abort(); }
    void Descend(const std::string& name, bool createIfMissing) override;
    // Throws GeneralSynchronizationException "Cannot ascend: root reached." (101) at the root.
    void Ascend() override;
    std::vector<FileInfo> List() override;
    void CreateFolder(const std::string& name) override { m_paths.CreateFolder(PathOf(name)); }
    void RemoveFile(const std::string& name) override { m_paths.RemoveFile(PathOf(name)); }
    void RenameFile(const std::string& from, const std::string& to) override {
        m_paths.RenameFile(PathOf(from), PathOf(to));
    }
    void RemoveFolder(const std::string& name) override { m_paths.RemoveFolder(PathOf(name)); }
    void RenameFolder(const std::string& from, const std::string& to, bool overwrite) override {
        m_paths.RenameFolder(PathOf(from), PathOf(to), overwrite);
    }
    bool FolderExists(const std::string& name) override { return m_paths.FolderExists(PathOf(name)); }
    DataStreamPtr CreateFileReader(const std::string& name) override { return m_paths.CreateFileReader(PathOf(name)); }
    DataStreamPtr CreateFileWriter(const std::string& name) override { return m_paths.CreateFileWriter(PathOf(name)); }
    bool FileExists(const std::string& name) override { return m_paths.FileExists(PathOf(name)); }
    bool GetFileInfo(const std::string& name, FileInfo& info) override {
        return m_paths.GetFileInfo(PathOf(name), info);
    }
    void CreateMarker(const std::string& name) override { m_paths.CreateMarker(PathOf(name)); }
    void RemoveMarker(const std::string& name) override { m_paths.RemoveMarker(PathOf(name)); }
    void RenameMarker(const std::string& from, const std::string& to) override {
        m_paths.RenameMarker(PathOf(from), PathOf(to));
    }
    bool MarkerExists(const std::string& name) override { return m_paths.MarkerExists(PathOf(name)); }

private:
    SharedPath PathOf(const std::string& name) const;

    WebDavLink m_link;
    ::WebDavCatalog m_paths;
    SharedPath m_current;
    int32_t m_depth = 0;
    int32_t m_creationDepth = -1;
};

}  // namespace SynchronizationLegacy
