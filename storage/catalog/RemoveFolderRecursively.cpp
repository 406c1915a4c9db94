/*
 * Deletes a folder tree depth first. Each subfolder is emptied through the retry wrappers before
 * it is removed, and each file is removed on its own.
 */
#include "storage/catalog/RemoveFolderRecursively.h"

#include "core/util/SynchronizationException.h"

void RemoveFolderContents(ICatalog& catalog, const SharedPath& folder, uint64_t attempts) {
    for (const FileInfo& entry : ListWithRetries(catalog, folder, attempts)) {
        const SharedPath child = folder / entry.GetName();
        if (entry.IsDirectory) {
            RemoveFolderContents(catalog, child, attempts);
            // Unlike the top folder, a subfolder that is already gone here is not forgiven:
            // ResourceNotFoundException propagates and stops the removal.
            RemoveFolderWithRetries(catalog, child, attempts);
        } else {
            RemoveFileWithRetries(catalog, child, attempts);
        }
    }
}

void RemoveFolderRecursively(ICatalog& catalog, const SharedPath& folder, uint64_t attempts) {
    RemoveFolderContents(catalog, folder, attempts);
    if (folder.String().empty()) return;
    try {
        RemoveFolderWithRetries(catalog, folder, attempts);
    } catch (const ResourceNotFoundException&) {
        // Removed by someone else meanwhile: that is what was asked.
    }
}
