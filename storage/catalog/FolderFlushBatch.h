#pragma once

#include <set>
#include <string>

// The folder flushes of files put in place on one thread, gathered so that
// each folder is flushed once for a whole batch of renames into it. While a
// batch is open on a thread, a crash-proof writer closed there flushes its
// data and renames the file into place, and leaves its folder to the batch:
// such a file is on the disk under its name only once Flush has returned.
// Batches do not nest; one thread, one batch.
class FolderFlushBatch {
public:
    FolderFlushBatch();
    // Flushes what is still gathered.
    ~FolderFlushBatch();
    FolderFlushBatch(const FolderFlushBatch&) = delete;
    FolderFlushBatch& operator=(const FolderFlushBatch&) = delete;

    // The batch open on the calling thread, or null.
    static FolderFlushBatch* OnThisThread();

    void Add(const std::string& folder);
    // Flushes every folder added since the last flush, once each. A file
    // system that cannot flush folders is no failure, as for a single file.
    void Flush();

private:
    std::set<std::string> m_folders;
};
