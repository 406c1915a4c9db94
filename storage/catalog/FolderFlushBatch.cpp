/*
 * Keeps a thread-local pointer to the batch open on each thread, set by the constructor and
 * cleared by the destructor after a last Flush. Add gathers folder paths in a set, so each folder
 * is flushed once.
 */
#include "storage/catalog/FolderFlushBatch.h"

#include "core/logging/AssertionHook.h"
#include "platform/Files.h"

namespace {

thread_local FolderFlushBatch* t_openBatch = nullptr;

}  // namespace

FolderFlushBatch::FolderFlushBatch() {
    QUINDLE_ASSERT(t_openBatch == nullptr);
    t_openBatch = this;
}

FolderFlushBatch::~FolderFlushBatch() {
    Flush();
    if (t_openBatch == this) t_openBatch = nullptr;
}

FolderFlushBatch* FolderFlushBatch::OnThisThread() { return t_openBatch; }

void FolderFlushBatch::Add(const std::string& folder) { m_folders.insert(folder); }

void FolderFlushBatch::Flush() {
    // Unchecked, as the folder flush after a single file's rename is.
    for (const std::string& folder : m_folders) platform::SyncPath(folder);
    m_folders.clear();
}
