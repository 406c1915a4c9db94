/*
 * Runs every catalog and stream call through RunRetryable, with the failure type that each family
 * retries. Each public function hands a lambda to CatalogRetried, CatalogRetriedRemoval or
 * CatalogRetriedCopy, and all three end in CatalogRunRetryable. That function wraps the action so
 * an UnauthorizedException leaves the retry loop inside a private carrier and is rethrown
 * unchanged outside it. Removals and renames count a lost connection as success when a follow-up
 * existence check finds the source gone. Copies keep one pump across attempts and roll it back
 * between them.
 */
#include "storage/catalog/CatalogRetries.h"

#include "core/logging/AssertionHook.h"
#include "core/util/RetryableAction.h"
#include "storage/catalog/ScopedCatalogDescent.h"
#include "storage/catalog/StreamPumps.h"

namespace {

// Carries a failure past the retry loop: refused credentials stay refused,
// however often they are sent again.
struct CatalogRetriesPassThrough {
    // The caught UnauthorizedException, which CatalogRunRetryable rethrows as it was.
    std::exception_ptr failure;
};

template <typename Action>
auto CatalogRetriesUnlessRefused(const Action& action) {
    // Captures the action by reference; the wrapper is used only inside CatalogRunRetryable, while
    // the caller's action still lives.
    return [&action] {
        try {
            return action();
        } catch (const UnauthorizedException&) {
            // The carrier is unrelated to any Failure type, so the retry loop lets it pass at
            // once, even where UnauthorizedException would otherwise match Failure.
            throw CatalogRetriesPassThrough{std::current_exception()};
        }
    };
}

template <typename Failure, typename Action, typename Hook>
auto CatalogRunRetryable(const Action& action, Hook hook, uint64_t attempts) {
    try {
        return RunRetryable<Failure>(CatalogRetriesUnlessRefused(action), hook, attempts);
    } catch (const CatalogRetriesPassThrough& passed) {
        // Callers see the original UnauthorizedException, not the carrier.
        std::rethrow_exception(passed.failure);
    }
}

template <typename Failure, typename Action>
auto CatalogRetried(const Action& action, uint64_t attempts) {
    // The empty hook means nothing is undone between attempts.
    return CatalogRunRetryable<Failure>(action, NoRetryHook{}, attempts);
}

// A removal or rename that lost its connection took effect when its source is gone.
template <typename Failure, typename Action, typename SourceExists>
void CatalogRetriedRemoval(const Action& action, const SourceExists& sourceExists, uint64_t attempts) {
    CatalogRunRetryable<Failure>(
        [&] {
            try {
                action();
            } catch (const NoConnectionException&) {
                // The storage may have done the work before the connection broke. When the source
                // is gone, the failure is dropped and the attempt counts as done; while the source
                // is still there, the rethrow lets the loop try again. The existence check runs
                // its own retry loop.
                if (sourceExists()) throw;
            }
        },
        NoRetryHook{}, attempts);
}

// The bytes the successful pass moved: with a count, fewer only where the source ended first.
template <typename Failure, typename Pump>
int64_t CatalogRetriedCopy(const DataStreamPtr& source, const DataStreamPtr& target, OptionalByteCount count,
                           uint64_t attempts) {
    // One pump serves every attempt, so the rollback hook resets the same pump that the next
    // Transfer uses.
    Pump pump(source, target);
    // The second lambda is the retry hook: after a failed pass it rolls the pump back, so the next
    // pass starts where the first began.
    return CatalogRunRetryable<Failure>(
        [&] {
            const int64_t transfered = pump.Transfer(count);
            // Checks that a pass never moves more than the count: with a count of 100, a pass of
            // 80 bytes holds and a pass of 120 bytes trips the check.
            QUINDLE_ASSERT(transfered <= count.GetValue(transfered));
            return transfered;
        },
        [&] { pump.Rollback(); }, attempts);
}

template <typename Failure>
void CatalogRetriedClose(const DataStreamPtr& stream, uint64_t attempts) {
    // A null stream is skipped without entering the retry loop.
    if (!stream) return;
    CatalogRetried<Failure>([&] { stream->Close(); }, attempts);
}

}  // namespace

std::vector<FileInfo> ListWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts) {
    return CatalogRetried<RetryableActionException>([&] { return catalog.List(path); }, attempts);
}

void CreateFolderWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts) {
    CatalogRetried<RetryableActionException>([&] { catalog.CreateFolder(path); }, attempts);
}

void RemoveFileWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts) {
    // After a lost connection, the removal counts as done once FileExists reports the file gone.
    CatalogRetriedRemoval<RetryableActionException>(
        [&] { catalog.RemoveFile(path); }, [&] { return FileExistsWithRetries(catalog, path, attempts); },
        attempts);
}

void RemoveFolderWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts) {
    CatalogRetried<RetryableActionException>([&] { catalog.RemoveFolder(path); }, attempts);
}

void RenameFolderWithRetries(ICatalog& catalog, const SharedPath& from, const SharedPath& to, bool overwrite,
                             uint64_t attempts) {
    // After a lost connection, the rename counts as done once the parent's listing no longer shows
    // the source as a folder.
    CatalogRetriedRemoval<RetryableActionException>(
        [&] { catalog.RenameFolder(from, to, overwrite); },
        [&] { return IsListedAsFolderWithRetries(catalog, from, attempts); }, attempts);
}

bool FolderExistsWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts) {
    return CatalogRetried<RetryableActionException>([&] { return catalog.FolderExists(path); }, attempts);
}

DataStreamPtr CreateFileReaderWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts) {
    return CatalogRetried<RetryableActionException>([&] { return catalog.CreateFileReader(path); }, attempts);
}

DataStreamPtr CreateFileWriterWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts) {
    return CatalogRetried<RetryableActionException>([&] { return catalog.CreateFileWriter(path); }, attempts);
}

bool FileExistsWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts) {
    return CatalogRetried<RetryableActionException>([&] { return catalog.FileExists(path); }, attempts);
}

bool GetFileInfoWithRetries(ICatalog& catalog, const SharedPath& path, FileInfo& info, uint64_t attempts) {
    return CatalogRetried<RetryableActionException>([&] { return catalog.GetFileInfo(path, info); }, attempts);
}

void RenameMarkerWithRetries(ICatalog& catalog, const SharedPath& from, const SharedPath& to,
                             uint64_t attempts) {
    // After a lost connection, the rename counts as done once the old marker name no longer
    // exists.
    CatalogRetriedRemoval<RetryableActionException>(
        [&] { catalog.RenameMarker(from, to); }, [&] { return FileExistsWithRetries(catalog, from, attempts); },
        attempts);
}

bool IsListedAsFolderWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts) {
    const std::string leaf = path.Leaf();
    for (const FileInfo& entry : ListWithRetries(catalog, path.Parent(), attempts)) {
        // Names are compared byte-wise; a file that carries the leaf's name does not count as a
        // folder.
        if (entry.GetName() == leaf && entry.IsDirectory) return true;
    }
    return false;
}

void CloseStreamWithRetries(const DataStreamPtr& stream, uint64_t attempts) {
    CatalogRetriedClose<RetryableActionException>(stream, attempts);
}

void CloseStreamQuietly(const DataStreamPtr& stream, uint64_t attempts) noexcept {
    // Catches every failure, including a refused login that passed through the retry loop.
    try {
        CloseStreamWithRetries(stream, attempts);
    } catch (...) {
    }
}

int64_t TransferWithRetries(const DataStreamPtr& source, const DataStreamPtr& target, OptionalByteCount count,
                            uint64_t attempts) {
    // The writer-driven pump yields the byte count that is returned.
    return CatalogRetriedCopy<RetryableActionException, WriterDrivenStreamPump>(source, target, count, attempts);
}

void PushTransferWithRetries(const DataStreamPtr& source, const DataStreamPtr& target, OptionalByteCount count,
                             uint64_t attempts) {
    // The pumped byte count is dropped here.
    CatalogRetriedCopy<RetryableActionException, ReaderDrivenStreamPump>(source, target, count, attempts);
}

void PushTransferWithRetries(const DataStreamPtr& source, const DataStreamPtr& target, uint64_t attempts) {
    // Copies without a count.
    PushTransferWithRetries(source, target, OptionalByteCount(), attempts);
}

namespace SynchronizationLegacy {

std::vector<FileInfo> ListCatalogFolderWithRetries(ICatalog& catalog, uint64_t attempts) {
    // Lists the catalog's current folder; in this family only NoConnectionException is retried.
    return CatalogRetried<NoConnectionException>([&] { return catalog.List(); }, attempts);
}

bool CatalogFileExistsWithRetries(ICatalog& catalog, const std::string& name, uint64_t attempts) {
    return CatalogRetried<NoConnectionException>([&] { return catalog.FileExists(name); }, attempts);
}

void CatalogRemoveFileWithRetries(ICatalog& catalog, const std::string& name, uint64_t attempts) {
    CatalogRetriedRemoval<NoConnectionException>(
        [&] { catalog.RemoveFile(name); }, [&] { return CatalogFileExistsWithRetries(catalog, name, attempts); },
        attempts);
}

void RemoveFolderWithRetries(ICatalog& catalog, const std::string& name, uint64_t attempts) {
    CatalogRetried<NoConnectionException>([&] { catalog.RemoveFolder(name); }, attempts);
}

DataStreamPtr CreateFileWriterWithRetries(ICatalog& catalog, const std::string& name, uint64_t attempts) {
    return CatalogRetried<NoConnectionException>([&] { return catalog.CreateFileWriter(name); }, attempts);
}

void CreateMarkerWithRetries(ICatalog& catalog, const std::string& name, uint64_t attempts) {
    CatalogRetried<NoConnectionException>([&] { catalog.CreateMarker(name); }, attempts);
}

void RenameMarkerWithRetries(ICatalog& catalog, const std::string& from, const std::string& to,
                             uint64_t attempts) {
    CatalogRetriedRemoval<NoConnectionException>(
        [&] { catalog.RenameMarker(from, to); },
        [&] { return CatalogFileExistsWithRetries(catalog, from, attempts); }, attempts);
}

void CloseStreamWithRetries(const DataStreamPtr& stream, uint64_t attempts) {
    CatalogRetriedClose<NoConnectionException>(stream, attempts);
}

void CloseStreamQuietly(const DataStreamPtr& stream, uint64_t attempts) noexcept {
    try {
        SynchronizationLegacy::CloseStreamWithRetries(stream, attempts);
    } catch (...) {
    }
}

void TransferWithRetries(const DataStreamPtr& source, const DataStreamPtr& target, OptionalByteCount count,
                         uint64_t attempts) {
    CatalogRetriedCopy<NoConnectionException, WriterDrivenStreamPump>(source, target, count, attempts);
}

void PushTransferWithRetries(const DataStreamPtr& source, const DataStreamPtr& target, OptionalByteCount count,
                             uint64_t attempts) {
    CatalogRetriedCopy<NoConnectionException, ReaderDrivenStreamPump>(source, target, count, attempts);
}

void ClearCurrentFolderWithRetries(ICatalog& catalog, uint64_t attempts) {
    // The listing is taken once, before any removal, so the entries removed inside the loop do not
    // change it.
    for (const FileInfo& entry : ListCatalogFolderWithRetries(catalog, attempts)) {
        const std::string& navigateTo = entry.GetName();
        if (!entry.IsDirectory) {
            CatalogRemoveFileWithRetries(catalog, navigateTo, attempts);
            continue;
        }
        // Descend must move exactly one level for the one-level guard below to bring the catalog
        // back.
        QUINDLE_ASSERT(navigateTo.find("/") == std::string::npos && navigateTo.find("\\") == std::string::npos);
        // Descend runs before the guard exists, so if it throws there is nothing to climb back
        // from.
        catalog.Descend(navigateTo, false);
        {
            // Leaving this block climbs back to the folder being cleared, also when the recursion
            // throws, so the emptied folder is then removed from its parent.
            ScopedCatalogDescent descent(catalog, 1);
            ClearCurrentFolderWithRetries(catalog, attempts);
        }
        RemoveFolderWithRetries(catalog, navigateTo, attempts);
    }
}

void RemoveFolderTreeWithRetries(ICatalog& catalog, const std::string& path, uint64_t attempts) {
    // An empty path clears the current folder itself and leaves the folder in place.
    if (path.empty()) {
        ClearCurrentFolderWithRetries(catalog, attempts);
        return;
    }
    // Example: "a/b/c" descends into "a/b" under a guard that lasts until return, then goes into
    // "c", clears it, climbs back out and removes "c".
    const SharedPath tree(path);
    std::vector<std::string> parent = tree.Parent().Elements();
    ScopedCatalogDescent descent(catalog, parent, false);
    // Folders are removed empty only, so the content goes first.
    catalog.Descend(tree.Leaf(), false);
    {
        // Brings the catalog back to the parent, so the leaf is removed from there.
        ScopedCatalogDescent inside(catalog, 1);
        ClearCurrentFolderWithRetries(catalog, attempts);
    }
    RemoveFolderWithRetries(catalog, tree.Leaf(), attempts);
}

}  // namespace SynchronizationLegacy
