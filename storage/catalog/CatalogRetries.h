#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/util/RetryableAction.h"
#include "storage/catalog/ICatalog.h"

// Every catalog and stream operation that talks to storage runs through one
// of these: each runs the operation in the retry loop (a doubling wait from
// 2 ms up to 60 s) under the caller's attempts limit, N letting it run at
// most N + 1 times. Removals and renames that lose the connection ask
// whether the source is gone before they try again: when it is, the
// operation took effect before the connection broke.
//
// The path-based family retries every RetryableActionException; the
// navigable family (SynchronizationLegacy) only NoConnectionException.
// Everything else passes at once.

// No limit by count: only a failure's own time limit ends the retries.
constexpr uint64_t DefaultAttemptsLimit = std::numeric_limits<uint64_t>::max();

std::vector<FileInfo> ListWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts);
void CreateFolderWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts);
void RemoveFileWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts);
void RemoveFolderWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts);
void RenameFolderWithRetries(ICatalog& catalog, const SharedPath& from, const SharedPath& to,
                             bool overwrite, uint64_t attempts);
bool FolderExistsWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts);
DataStreamPtr CreateFileReaderWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts);
DataStreamPtr CreateFileWriterWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts);
bool FileExistsWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts);
bool GetFileInfoWithRetries(ICatalog& catalog, const SharedPath& path, FileInfo& info, uint64_t attempts);
void RenameMarkerWithRetries(ICatalog& catalog, const SharedPath& from, const SharedPath& to,
                             uint64_t attempts);
// True when the parent's listing holds a folder of the path's leaf.
bool IsListedAsFolderWithRetries(ICatalog& catalog, const SharedPath& path, uint64_t attempts);
// One call on a data stream (call(stream) returns its result) in the retry loop.
template <typename Call>
auto StreamCallWithRetries(const DataStreamPtr& stream, const Call& call, uint64_t attempts) {
    return RunRetryable<RetryableActionException>([&] { return call(*stream); }, NoRetryHook{}, attempts);
}
// A null stream does nothing.
void CloseStreamWithRetries(const DataStreamPtr& stream, uint64_t attempts);
// Never throws.
void CloseStreamQuietly(const DataStreamPtr& stream, uint64_t attempts) noexcept;
// One copy pass driven by the target (it asks the source for data); after a
// failed pass both streams roll back before the next. Leaves both open.
// Returns the bytes copied: fewer than the count where the source ended first.
int64_t TransferWithRetries(const DataStreamPtr& source, const DataStreamPtr& target,
                            OptionalByteCount count, uint64_t attempts);
// The same, driven by the source (it pushes its data into the target).
void PushTransferWithRetries(const DataStreamPtr& source, const DataStreamPtr& target,
                             OptionalByteCount count, uint64_t attempts);
void PushTransferWithRetries(const DataStreamPtr& source, const DataStreamPtr& target, uint64_t attempts);

namespace SynchronizationLegacy {

std::vector<FileInfo> ListCatalogFolderWithRetries(ICatalog& catalog, uint64_t attempts);
bool CatalogFileExistsWithRetries(ICatalog& catalog, const std::string& name, uint64_t attempts);
void CatalogRemoveFileWithRetries(ICatalog& catalog, const std::string& name, uint64_t attempts);
void RemoveFolderWithRetries(ICatalog& catalog, const std::string& name, uint64_t attempts);
DataStreamPtr CreateFileWriterWithRetries(ICatalog& catalog, const std::string& name, uint64_t attempts);
void CreateMarkerWithRetries(ICatalog& catalog, const std::string& name, uint64_t attempts);
void RenameMarkerWithRetries(ICatalog& catalog, const std::string& from, const std::string& to,
                             uint64_t attempts);
void CloseStreamWithRetries(const DataStreamPtr& stream, uint64_t attempts);
void CloseStreamQuietly(const DataStreamPtr& stream, uint64_t attempts) noexcept;
void TransferWithRetries(const DataStreamPtr& source, const DataStreamPtr& target,
                         OptionalByteCount count, uint64_t attempts);
void PushTransferWithRetries(const DataStreamPtr& source, const DataStreamPtr& target,
                             OptionalByteCount count, uint64_t attempts);
// Removes everything inside the current folder, depth first; the catalog
// ends in the folder where it started, also on failure.
void ClearCurrentFolderWithRetries(ICatalog& catalog, uint64_t attempts);
// Removes the folder at the relative path; the empty path clears the current folder.
void RemoveFolderTreeWithRetries(ICatalog& catalog, const std::string& path, uint64_t attempts);

}  // namespace SynchronizationLegacy
