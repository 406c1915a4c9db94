/*
 * Keeps local catalog operations inside their root. Compose, ComposeName and CheckName refuse
 * paths and names that would leave it. ResolvesInside compares resolved paths, and
 * FolderwiseInsideCheck keeps that answer per folder for one walk. Run and RenameRefusingExisting
 * turn FileSystemHelper failures into the exceptions the operations report.
 */
#include "storage/catalog/LocalCatalogGuard.h"

#include <algorithm>
#include <filesystem>

#include "core/util/FileSystemHelper.h"
#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogEntryName.h"

namespace LocalCatalogGuard {

namespace {

[[noreturn]] void RefuseLocalCatalogPath(const std::string& path) {
    throw FileSystemHelper::FileSystemError("The path \"" + path + "\" leaves the catalog root.",
                                            FileSystemHelper::Code::CheckPathExistence, path, "");
}

}  // namespace

std::string Compose(const SharedPath& root, const SharedPath& relative) {
    const std::string& text = relative.String();
    if (!text.empty()) {
        // A root "/" or a drive name ("C:") makes the path absolute.
        const bool drive = text.size() >= 2 && text[1] == ':';
        // Any text whose second character is ':' counts as a drive, so both "C:x" and "a:b" are
        // refused.
        if (text.front() == '/' || text.front() == '\\' || drive) RefuseLocalCatalogPath(text);
        for (const std::string& element : relative.Elements()) {
            // Only whole elements are compared, so "a/../b" is refused while "a..b" passes.
            if (element == "..") RefuseLocalCatalogPath(text);
        }
    }
    return (root / relative).String();
}

void CheckName(const std::string& name) {
    if (!IsPlainCatalogEntryName(name)) RefuseLocalCatalogPath(name);
}

std::string ComposeName(const SharedPath& folder, const std::string& name) {
    CheckName(name);
    return (folder / name).String();
}

std::string Native(const std::string& path) {
    std::string native = path;
    std::replace(native.begin(), native.end(), '/', '\\');
    return native;
}

void Run(const std::string& text, int32_t code, const std::string& path,
         const std::function<void()>& steps) {
    try {
        steps();
    } catch (const FileSystemHelper::FileSystemError& failure) {
        throw GeneralSynchronizationException(
            text + " \"" + path + "\". Reason: " + failure.what(), code);
    }
}

bool ResolvesInside(const std::string& path, const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code error;
    // weakly_canonical resolves the links of the existing leading part and normalises the rest, so
    // a path that does not exist yet can still be judged.
    const fs::path base = fs::weakly_canonical(root.empty() ? "." : root, error);
    if (error) return false;
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error) return false;
    // Compares element by element, not as text: with base /data/cat, /data/catalog/x differs at
    // cat against catalog and lies outside, while /data/cat/x matches the whole base.
    const auto [end, rest] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    (void)rest;
    return end == base.end();
}

bool IsRegularFileInside(const std::string& path, const std::string& root) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::status(path, error)) && ResolvesInside(path, root);
}

bool FolderwiseInsideCheck::IsRegularFileInside(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    // symlink_status does not follow a link, so a link is seen as one and resolved whole.
    const fs::file_status own = fs::symlink_status(path, error);
    if (error) return false;
    if (fs::is_symlink(own)) return LocalCatalogGuard::IsRegularFileInside(path, m_root);
    return fs::is_regular_file(own) && FolderInside(fs::path(path).parent_path().string());
}

bool FolderwiseInsideCheck::FolderInside(const std::string& folder) {
    namespace fs = std::filesystem;
    // Answers, false ones included, are kept for the object's life, so each folder is examined at
    // most once per walk.
    const auto known = m_folders.find(folder);
    if (known != m_folders.end()) return known->second;
    bool inside = false;
    // Below the walk root only when '/' follows it: with walk root /r/w, /r/w/a counts, but /r/wx
    // and /r/w itself do not.
    const bool belowWalkRoot = folder.size() > m_walkRoot.size() &&
                               folder.compare(0, m_walkRoot.size(), m_walkRoot) == 0 &&
                               folder[m_walkRoot.size()] == '/';
    if (belowWalkRoot) {
        std::error_code error;
        const fs::file_status own = fs::symlink_status(folder, error);
        if (!error && fs::is_symlink(own)) {
            inside = ResolvesInside(folder, m_root);
        } else {
            // Climbs parent by parent until it meets a kept answer or leaves the walk root's
            // subtree; a bare name's empty parent is resolved as ".".
            inside = !error && fs::is_directory(own) && FolderInside(fs::path(folder).parent_path().string());
        }
    } else {
        // The walk root, or a folder the walk did not come from: resolved whole.
        inside = ResolvesInside(folder.empty() ? "." : folder, m_root);
    }
    m_folders.emplace(folder, inside);
    return inside;
}

void RenameRefusingExisting(const std::string& source, const std::string& target, const std::string& existsText) {
    try {
        FileSystemHelper::Rename(source, target);
    } catch (const FileSystemHelper::FileSystemError&) {
        // The existence look runs only after a failed rename: a failure with the target present
        // becomes 226, any other failure is rethrown unchanged.
        if (FileSystemHelper::Exists(target)) throw TargetResourceAlreadyExistsException(existsText, 226);
        throw;
    }
}

}  // namespace LocalCatalogGuard
