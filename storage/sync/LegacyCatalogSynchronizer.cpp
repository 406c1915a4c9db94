/*
 * Lets navigable catalogs, which hold a current folder moved by Descend and Ascend, stand in for
 * path-based ones, so the path-based synchronizer engine runs over them unchanged. Each path
 * operation splits the path into its folders and last name, descends through the folders with a
 * ScopedCatalogDescent, calls the navigable operation on that name, and leaves the descent when
 * the call returns. The factory and the constructors only wrap catalogs or factories and pass the
 * comparer and attempts limit on.
 */
#include "storage/sync/LegacyCatalogSynchronizer.h"

#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/ScopedCatalogDescent.h"

namespace SynchronizationLegacy {

namespace {

// Elements "/" and "." are dropped, so a path to the root yields no folders and the operation acts
// on the inner catalog's current folder.
std::vector<std::string> LegacySyncFolders(const SharedPath& path) {
    std::vector<std::string> folders;
    for (const std::string& element : path.Elements()) {
        if (element != "/" && element != ".") folders.push_back(element);
    }
    return folders;
}

// Each path-based catalog asked of it is a fresh navigable catalog seen through paths.
class LegacySyncFactory : public ::ICatalogFactory {
public:
    explicit LegacySyncFactory(std::shared_ptr<SynchronizationLegacy::ICatalogFactory> inner)
        : m_inner(std::move(inner)) {}
    ::CatalogPtr CreateCatalog(const std::string& root) override {
        // A null inner catalog stays null instead of being wrapped.
        const CatalogPtr catalog = m_inner->CreateLegacyCatalog(root);
        return catalog ? std::make_shared<PathCatalogOverNavigable>(catalog) : nullptr;
    }

private:
    std::shared_ptr<SynchronizationLegacy::ICatalogFactory> m_inner;
};

}  // namespace

template <typename Action>
auto PathCatalogOverNavigable::InFolderOf(const SharedPath& path, bool create, const Action& action) {
    // Example: for "a/b/c.txt" the folders are a and b and the name is c.txt; for the root path
    // both are empty and nothing is descended.
    std::vector<std::string> folders = LegacySyncFolders(path);
    const std::string name = folders.empty() ? std::string() : folders.back();
    if (!folders.empty()) folders.pop_back();
    ScopedCatalogDescent descent(*m_inner, folders, create);
    // The action's result is made while the descent is held, and the descent ends as the function
    // returns, so a returned stream is already bound to its file.
    return action(name);
}

std::vector<FileInfo> PathCatalogOverNavigable::List(const SharedPath& folder) {
    ScopedCatalogDescent descent(*m_inner, LegacySyncFolders(folder), false);
    return m_inner->List();
}
void PathCatalogOverNavigable::CreateFolder(const SharedPath& path) {
    // Descends with creation asked and then lists: on a navigable catalog such as the WebDAV one,
    // listing under a creating descent is what makes a missing folder.
    ScopedCatalogDescent descent(*m_inner, LegacySyncFolders(path), true);
    m_inner->List();
}
void PathCatalogOverNavigable::RemoveFile(const SharedPath& path) {
    InFolderOf(path, false, [&](const std::string& name) { m_inner->RemoveFile(name); });
}
void PathCatalogOverNavigable::RemoveFolder(const SharedPath& path) {
    InFolderOf(path, false, [&](const std::string& name) { m_inner->RemoveFolder(name); });
}
void PathCatalogOverNavigable::RenameFile(const SharedPath& from, const SharedPath& to) {
    // Only the last element of `to` is used, so the rename stays inside the folder of `from`;
    // RenameFolder and RenameMarker work the same way.
    InFolderOf(from, false, [&](const std::string& name) { m_inner->RenameFile(name, to.Leaf()); });
}
void PathCatalogOverNavigable::RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) {
    InFolderOf(from, false, [&](const std::string& name) { m_inner->RenameFolder(name, to.Leaf(), overwrite); });
}
bool PathCatalogOverNavigable::FolderExists(const SharedPath& path) {
    return InFolderOf(path, false, [&](const std::string& name) { return m_inner->FolderExists(name); });
}
DataStreamPtr PathCatalogOverNavigable::CreateFileReader(const SharedPath& path) {
    return InFolderOf(path, false, [&](const std::string& name) { return m_inner->CreateFileReader(name); });
}
DataStreamPtr PathCatalogOverNavigable::CreateFileWriter(const SharedPath& path) {
    // Creation is asked here so missing parent folders of a new file are made on the way down;
    // CreateMarker does the same, while every other operation needs the folders to exist.
    return InFolderOf(path, true, [&](const std::string& name) { return m_inner->CreateFileWriter(name); });
}
bool PathCatalogOverNavigable::FileExists(const SharedPath& path) {
    return InFolderOf(path, false, [&](const std::string& name) { return m_inner->FileExists(name); });
}
bool PathCatalogOverNavigable::GetFileInfo(const SharedPath& path, FileInfo& info) {
    return InFolderOf(path, false, [&](const std::string& name) { return m_inner->GetFileInfo(name, info); });
}
void PathCatalogOverNavigable::CreateMarker(const SharedPath& path) {
    InFolderOf(path, true, [&](const std::string& name) { m_inner->CreateMarker(name); });
}
void PathCatalogOverNavigable::RemoveMarker(const SharedPath& path) {
    InFolderOf(path, false, [&](const std::string& name) { m_inner->RemoveMarker(name); });
}
void PathCatalogOverNavigable::RenameMarker(const SharedPath& from, const SharedPath& to) {
    InFolderOf(from, false, [&](const std::string& name) { m_inner->RenameMarker(name, to.Leaf()); });
}
bool PathCatalogOverNavigable::MarkerExists(const SharedPath& path) {
    return InFolderOf(path, false, [&](const std::string& name) { return m_inner->MarkerExists(name); });
}

CatalogSynchronizer::CatalogSynchronizer(CatalogPtr source, CatalogPtr destination,
                                         std::unique_ptr<IFileInfoComparer> comparer, uint64_t attemptsLimit)
    : ::CatalogSynchronizer(std::make_shared<PathCatalogOverNavigable>(std::move(source)),
                            std::make_shared<PathCatalogOverNavigable>(std::move(destination)), std::move(comparer),
                            attemptsLimit) {}

CatalogSynchronizer::CatalogSynchronizer(std::shared_ptr<ICatalogFactory> sourceFactory,
                                         std::shared_ptr<ICatalogFactory> destinationFactory,
                                         std::unique_ptr<IFileInfoComparer> comparer, uint64_t attemptsLimit)
    : ::CatalogSynchronizer(std::make_shared<LegacySyncFactory>(std::move(sourceFactory)),
                            std::make_shared<LegacySyncFactory>(std::move(destinationFactory)), std::move(comparer),
                            attemptsLimit) {}

std::shared_ptr<CatalogSynchronizer> CreateCatalogSynchronizer(CatalogPtr source, CatalogPtr destination) {
    // Uses DefaultFileInfoComparer, which compares kind, size and name but not the time.
    return std::make_shared<CatalogSynchronizer>(std::move(source), std::move(destination),
                                                 std::make_unique<DefaultFileInfoComparer>(), DefaultAttemptsLimit);
}

std::shared_ptr<CatalogSynchronizer> CreateCatalogSynchronizer(std::shared_ptr<ICatalogFactory> source,
                                                               std::shared_ptr<ICatalogFactory> destination) {
    return std::make_shared<CatalogSynchronizer>(std::move(source), std::move(destination),
                                                 std::make_unique<DefaultFileInfoComparer>(), DefaultAttemptsLimit);
}

}  // namespace SynchronizationLegacy
