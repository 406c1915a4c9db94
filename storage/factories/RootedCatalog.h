/*
 * Wraps another catalog so that callers see only the part below one folder: every call goes to the
 * inner catalog unchanged, except that each path argument is first joined below the root. Results,
 * streams and exceptions pass back from the inner catalog untouched.
 */
#pragma once

#include "storage/catalog/ICatalog.h"

// Another catalog seen from one of its folders: every path is put below the root.
class RootedCatalog : public ICatalog {
public:
    RootedCatalog(CatalogPtr inner, SharedPath root) : m_inner(std::move(inner)), m_root(std::move(root)) {}

    // The folder is rooted before listing. The returned entries are handed back exactly as the
    // inner catalog gives them.
    std::vector<FileInfo> List(const SharedPath& folder) override { return m_inner->List(In(folder)); }
    void CreateFolder(const SharedPath& path) override { m_inner->CreateFolder(In(path)); }
    void RemoveFile(const SharedPath& path) override { m_inner->RemoveFile(In(path)); }
    void RemoveFolder(const SharedPath& path) override { m_inner->RemoveFolder(In(path)); }
    void RenameFile(const SharedPath& from, const SharedPath& to) override { m_inner->RenameFile(In(from), In(to)); }
    void RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) override {
        m_inner->RenameFolder(In(from), In(to), overwrite);
    }
    bool FolderExists(const SharedPath& path) override { return m_inner->FolderExists(In(path)); }
    DataStreamPtr CreateFileReader(const SharedPath& path) override { return m_inner->CreateFileReader(In(path)); }
    DataStreamPtr CreateFileWriter(const SharedPath& path) override { return m_inner->CreateFileWriter(In(path)); }
    bool FileExists(const SharedPath& path) override { return m_inner->FileExists(In(path)); }
    bool GetFileInfo(const SharedPath& path, FileInfo& info) override { return m_inner->GetFileInfo(In(path), info); }
    void CreateMarker(const SharedPath& path) override { m_inner->CreateMarker(In(path)); }
    void RemoveMarker(const SharedPath& path) override { m_inner->RemoveMarker(In(path)); }
    void RenameMarker(const SharedPath& from, const SharedPath& to) override { m_inner->RenameMarker(In(from), In(to)); }
    bool MarkerExists(const SharedPath& path) override { return m_inner->MarkerExists(In(path)); }

private:
    // Builds the inner path by appending the given path to a copy of the root with SharedPath's /=
    // operator, so m_root itself never changes. How an empty path joins is left to that operator.
    SharedPath In(const SharedPath& path) const {
        SharedPath full = m_root;
        full /= path;
        return full;
    }

    // Every forwarded call goes to this catalog, which may be shared with other owners.
    CatalogPtr m_inner;
    SharedPath m_root;
};
