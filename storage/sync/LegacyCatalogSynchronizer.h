#pragma once

#include <memory>
#include <string>

#include "storage/factories/ICatalogFactory.h"
#include "storage/sync/CatalogSynchronizer.h"

namespace SynchronizationLegacy {

// A navigable catalog seen through paths: every operation descends along
// the path's folders, acts on the last name and ascends again, so the
// catalog is back in its folder after each call, also after a failure.
// Streams are bound to their file when made and outlive the descent.
class PathCatalogOverNavigable : public ::ICatalog {
public:
    explicit PathCatalogOverNavigable(CatalogPtr inner) : m_inner(std::move(inner)) {}

    std::vector<FileInfo> List(const SharedPath& folder) override;
    void CreateFolder(const SharedPath& path) override;
    void RemoveFile(const SharedPath& path) override;
    void RemoveFolder(const SharedPath& path) override;
    void RenameFile(const SharedPath& from, const SharedPath& to) override;
    void RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) override;
    bool FolderExists(const SharedPath& path) override;
    DataStreamPtr CreateFileReader(const SharedPath& path) override;
    DataStreamPtr CreateFileWriter(const SharedPath& path) override;
    bool FileExists(const SharedPath& path) override;
    bool GetFileInfo(const SharedPath& path, FileInfo& info) override;
    void CreateMarker(const SharedPath& path) override;
    void RemoveMarker(const SharedPath& path) override;
    void RenameMarker(const SharedPath& from, const SharedPath& to) override;
    bool MarkerExists(const SharedPath& path) override;

private:
    template <typename Action>
    auto InFolderOf(const SharedPath& path, bool create, const Action& action);

    CatalogPtr m_inner;
};

// The synchronizer over navigable catalogs: the same scan, rules, threads,
// progress and failures as the path-based one, whose engine it runs over
// the catalogs seen through paths.
class CatalogSynchronizer : public ::CatalogSynchronizer {
public:
    CatalogSynchronizer(CatalogPtr source, CatalogPtr destination, std::unique_ptr<IFileInfoComparer> comparer,
                        uint64_t attemptsLimit);
    CatalogSynchronizer(std::shared_ptr<ICatalogFactory> sourceFactory,
                        std::shared_ptr<ICatalogFactory> destinationFactory,
                        std::unique_ptr<IFileInfoComparer> comparer, uint64_t attemptsLimit);
};

std::shared_ptr<CatalogSynchronizer> CreateCatalogSynchronizer(CatalogPtr source, CatalogPtr destination);
std::shared_ptr<CatalogSynchronizer> CreateCatalogSynchronizer(std::shared_ptr<ICatalogFactory> source,
                                                               std::shared_ptr<ICatalogFactory> destination);

}  // namespace SynchronizationLegacy
