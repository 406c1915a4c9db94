#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "storage/catalog/SharedPath.h"

// Pieces shared by the local catalogs of both generations.
namespace LocalCatalogGuard {

// The full path of a relative catalog path below the root. A relative path
// that is absolute, names a root, or holds a ".." element would leave the
// root: it is refused with a FileSystemError naming the path, which the
// operation's guard turns into its own failure.
std::string Compose(const SharedPath& root, const SharedPath& relative);
// The same for one name of the navigable catalogs: no separators, not "." or "..".
std::string ComposeName(const SharedPath& folder, const std::string& name);
// Refuses a name that is not one plain element (as ComposeName does).
void CheckName(const std::string& name);

// Whether the path, with every link in it resolved, still lies inside the
// root (or is the root itself); false when either cannot be resolved.
bool ResolvesInside(const std::string& path, const std::string& root);
// The same, and the path is a regular file (after its links).
bool IsRegularFileInside(const std::string& path, const std::string& root);

// IsRegularFileInside for the files of a walk below `walkRoot` (itself
// below `root`), at the cost of one resolution per walk instead of one per
// file: the walk root is resolved once; a folder below it that is no link
// lies inside when its parent does, which one look at the folder itself
// tells (once per folder, the answer kept for its files); a file that is no
// link lies where its folder lies. A link, file or folder, is resolved
// whole. One object serves one walk.
class FolderwiseInsideCheck {
public:
    FolderwiseInsideCheck(std::string root, std::string walkRoot)
        : m_root(std::move(root)), m_walkRoot(std::move(walkRoot)) {}
    bool IsRegularFileInside(const std::string& path);

private:
    bool FolderInside(const std::string& folder);

    std::string m_root;
    std::string m_walkRoot;
    std::unordered_map<std::string, bool> m_folders;
};

// Renames `source` to `target`, which the caller found missing. The rename
// itself refuses an existing target; one that another process or thread
// put there after the caller's look is refused as the look would have
// refused it: TargetResourceAlreadyExistsException with `existsText`
// (code 226), which the change log reads as a lost race.
void RenameRefusingExisting(const std::string& source, const std::string& target, const std::string& existsText);

// A path as the navigable catalogs write it in their texts ("\" for "/").
std::string Native(const std::string& path);

// Runs the steps of one operation; a FileSystemHelper failure becomes a
// GeneralSynchronizationException with the code and the text: `text`, a
// blank, the quoted path, ". Reason: " and the failure's text. Every
// other exception passes unchanged.
void Run(const std::string& text, int32_t code, const std::string& path,
         const std::function<void()>& steps);

}  // namespace LocalCatalogGuard
