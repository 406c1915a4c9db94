#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

// A path as the navigable catalogs write it in their texts ("\" for "/").
std::string Native(const std::string& path);

// Runs the steps of one operation; a FileSystemHelper failure becomes a
// GeneralSynchronizationException with the code and the text: `text`, a
// blank, the quoted path, ". Reason: " and the failure's text. Every
// other exception passes unchanged.
void Run(const std::string& text, int32_t code, const std::string& path,
         const std::function<void()>& steps);

}  // namespace LocalCatalogGuard
