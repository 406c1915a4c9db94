/*
 * Implements the navigable catalog over a local folder. It keeps the current folder as a path plus
 * a depth counted from the root. Most name-based calls compose a full path from these and run
 * their file-system steps inside LocalCatalogGuard::Run, passing a failure text, a numeric code
 * and the native path. A writer puts its data in a temporary "_" file beside the target. Only if
 * EndTransfer marked the transfer complete does Close hand that file to BackgroundFileCommits or
 * replace the target itself; otherwise the temporary file is deleted.
 */
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"

#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "storage/catalog/BackgroundFileCommits.h"
#include "storage/catalog/CatalogNames.h"
#include "storage/catalog/LocalCatalogGuard.h"
#include "storage/catalog/LocalFileDataStream.h"
#include "storage/catalog/StaleWriterTemporaries.h"

namespace SynchronizationLegacy {

namespace {

// Wraps the native form of a path in double quotes for failure texts.
std::string LegacyLocalQuoted(const std::string& path) { return "\"" + LocalCatalogGuard::Native(path) + "\""; }

// The writer: the data goes to a temporary "_" file of its own, Close moves
// it into place.
class LegacyCrashProofWriteDataStream : public IDataStream {
public:
    // Both paths are fixed from the folder that was current when the writer was made, so a later
    // Descend or Ascend on the catalog does not move them. The inner stream gets the temporary
    // path in Write mode and the target's native form.
    LegacyCrashProofWriteDataStream(SharedPath folder, std::string name,
                                    std::shared_ptr<BackgroundFileCommits> commits)
        : m_folder(std::move(folder)),
          m_name(std::move(name)),
          m_temporary((m_folder / WriterTemporaryName("_", m_name)).String()),
          m_target((m_folder / m_name).String()),
          m_inner(std::make_shared<LocalFileDataStream>(m_temporary, LocalFileDataStream::Write,
                                                        LocalCatalogGuard::Native(m_target))),
          m_commits(std::move(commits)) {}

    // Runs whether the writer closed or failed. The temporary file is removed unless Close handed
    // it to the background commits; after a local replace it is already gone, so the Exists test
    // skips it. Errors are swallowed because a destructor must not throw.
    ~LegacyCrashProofWriteDataStream() override {
        // An unfinished temporary file is never left behind.
        try {
            m_inner->Close();
            if (!m_handedOver && FileSystemHelper::Exists(m_temporary)) FileSystemHelper::Remove(m_temporary);
        } catch (...) {
        }
    }

    void Abort() override { m_inner->Abort(); }
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        try {
            return m_inner->Transfer(callback, count);
        } catch (const RetryableActionException&) {
            // Retryable failures pass through untouched, so a retry finds the temporary file and
            // the flags as they were.
            throw;
        } catch (...) {
            // Any other failure ends the writer. Marking it closed and not completed means a later
            // Close neither publishes the file nor logs it as unfinished. A failed removal is
            // ignored so that the original exception is the one rethrown.
            m_inner->Close();
            m_completed = false;
            m_closed = true;
            try {
                FileSystemHelper::Remove(m_temporary);
            } catch (...) {
            }
            throw;
        }
    }
    void StartTransfer() override {
        m_completed = false;
        m_inner->StartTransfer();
    }
    // Completion is set only after the inner EndTransfer returns; if that throws, the flag stays
    // false and Close will not publish a partial file.
    void EndTransfer() override {
        m_inner->EndTransfer();
        m_completed = true;
    }
    void RollbackTransfer() override {
        m_completed = false;
        m_inner->RollbackTransfer();
    }
    bool Skip(int64_t count) override { return m_inner->Skip(count); }
    // Close decides by m_completed. With background commits, the temporary and the target go to
    // Commit and the destructor leaves the temporary alone. Without them, the target is replaced
    // here, failing with code 222. A first Close of an unfinished writer only logs. If the replace
    // throws, the flags are not reset, so a later Close tries it again; otherwise both flags end
    // reset and later calls publish nothing.
    void Close() override {
        m_inner->Close();
        if (m_completed && m_commits) {
            m_commits->Commit(m_temporary, m_target, LocalCatalogGuard::Native(m_target));
            m_handedOver = true;
        } else if (m_completed) {
            LocalCatalogGuard::Run("Unable to create file", 222, LocalCatalogGuard::Native(m_target), [this] {
                // One flush per file: the data reaches the disk before the
                // rename, so the name never shows a partial file; a rename
                // lost to a power cut only means the file is fetched again.
                FileSystemHelper::ReplaceFile(m_target, m_temporary, FileSystemHelper::ReplaceDurability::NameMayLag);
            });
        } else if (!m_closed) {
            LogRecordStart(LogLevel::Debug)
                << "SynchronizationLegacy::`anonymous-namespace'::CrashProofLocalFileSystemWriteDataStream::Close"
                << ": transfer was not completed.";
        }
        m_completed = false;
        m_closed = true;
    }
    void Stop() override { m_inner->Stop(); }
    DataStreamState GetState() override { return m_inner->GetState(); }
    std::string GetName() override { return m_name; }
    uint64_t GetOccupiedSize() override { return FileSystemHelper::GetFileSize(m_target); }

private:
    SharedPath m_folder;
    std::string m_name;
    std::string m_temporary;
    std::string m_target;
    std::shared_ptr<LocalFileDataStream> m_inner;
    // Set: Close hands the finished file over instead of renaming it itself.
    std::shared_ptr<BackgroundFileCommits> m_commits;
    // Set once Commit has taken the temporary file; the destructor must then not delete it.
    bool m_handedOver = false;
    bool m_completed = false;
    bool m_closed = false;
};

}  // namespace

// Without background commits, completed writers replace their targets inside Close.
CrashProofLocalFileSystem::CrashProofLocalFileSystem(const std::string& root)
    : CrashProofLocalFileSystem(root, nullptr) {}

// The root becomes the first current folder, at depth 0.
CrashProofLocalFileSystem::CrashProofLocalFileSystem(const std::string& root,
                                                     std::shared_ptr<BackgroundFileCommits> commits)
    : m_current(SharedPath() / root), m_commits(std::move(commits)) {}

// Native form of the current folder plus the name; used in failure texts.
std::string CrashProofLocalFileSystem::Shown(const std::string& name) const {
    return LocalCatalogGuard::Native((m_current / name).String());
}

// ComposeName runs inside the guarded block too, so it is covered by the same text and code as the
// steps themselves.
void CrashProofLocalFileSystem::Guarded(const std::string& text, int32_t code, const std::string& name,
                                        const std::function<void(const std::string&)>& steps) {
    LocalCatalogGuard::Run(text, code, Shown(name), [&] { steps(LocalCatalogGuard::ComposeName(m_current, name)); });
}

// createIfMissing is ignored and only the name is checked. The folder may not exist until List,
// CreateFolder, CreateFileWriter or CreateMarker creates it.
void CrashProofLocalFileSystem::Descend(const std::string& name, bool) {
    LocalCatalogGuard::Run("Unable to descend to directory", 224, Shown(name),
                           [&] { LocalCatalogGuard::CheckName(name); });
    m_current /= name;
    ++m_depth;
}

// The depth counter, not the path, tells when the root is reached, so Ascend never moves above the
// root given at construction.
void CrashProofLocalFileSystem::Ascend() {
    if (m_depth == 0) {
        QUINDLE_ASSERT_TEXT("!\"Ascending from root level!\"");
        return;
    }
    m_current = m_current.Parent();
    --m_depth;
}

// A current folder that was entered but never created is made here, so listing it returns no
// entries instead of failing.
std::vector<FileInfo> CrashProofLocalFileSystem::List() {
    const std::string folder = m_current.String();
    std::vector<FileInfo> entries;
    LocalCatalogGuard::Run("Unable to list directory", 224, LocalCatalogGuard::Native(folder), [&] {
        FileSystemHelper::CreateDirectoriesIfMissing(folder);
        entries = FileSystemHelper::ListDirectory(folder);
    });
    return entries;
}

void CrashProofLocalFileSystem::CreateFolder(const std::string& name) {
    Guarded("Unable to create directory", 230, name,
            [](const std::string& full) { FileSystemHelper::CreateDirectoriesIfMissing(full); });
}

// A missing file is not an error; the call then does nothing.
void CrashProofLocalFileSystem::RemoveFile(const std::string& name) {
    Guarded("Unable to remove file", 225, name, [](const std::string& full) {
        if (FileSystemHelper::Exists(full)) FileSystemHelper::Remove(full);
    });
}

// The source must be a regular file and the target must not exist. The same "already exists" text
// is also passed to RenameRefusingExisting.
void CrashProofLocalFileSystem::RenameFile(const std::string& from, const std::string& to) {
    Guarded("Unable to rename file ", 226, from, [&](const std::string& source) {
        const std::string target = LocalCatalogGuard::ComposeName(m_current, to);
        if (!FileSystemHelper::IsRegularFile(source)) {
            throw ResourceNotFoundException("File " + LegacyLocalQuoted(source) + " does not exist.");
        }
        const std::string exists = "File " + LegacyLocalQuoted(target) + " already exists.";
        if (FileSystemHelper::Exists(target)) throw TargetResourceAlreadyExistsException(exists, 226);
        LocalCatalogGuard::RenameRefusingExisting(source, target, exists);
    });
}

void CrashProofLocalFileSystem::RemoveFolder(const std::string& name) {
    Guarded("Unable to remove directory", 225, name, [](const std::string& full) {
        if (!FileSystemHelper::IsDirectory(full)) {
            throw ResourceNotFoundException("Directory " + LegacyLocalQuoted(full) + " does not exist.");
        }
        FileSystemHelper::Remove(full);
    });
}

// Without overwrite, an existing target fails with code 226. With it, whatever exists at the
// target, file or folder, goes through RemoveAll before the rename.
void CrashProofLocalFileSystem::RenameFolder(const std::string& from, const std::string& to, bool overwrite) {
    Guarded("Unable to rename directory ", 226, from, [&](const std::string& source) {
        const std::string target = LocalCatalogGuard::ComposeName(m_current, to);
        if (!FileSystemHelper::IsDirectory(source)) {
            throw ResourceNotFoundException("Directory " + LegacyLocalQuoted(source) + " does not exist.");
        }
        const std::string exists = "Directory " + LegacyLocalQuoted(target) + " already exists.";
        if (FileSystemHelper::Exists(target)) {
            if (!overwrite) throw TargetResourceAlreadyExistsException(exists, 226);
            FileSystemHelper::RemoveAll(target);
        }
        LocalCatalogGuard::RenameRefusingExisting(source, target, exists);
    });
}

// Tests only that some entry exists, so FolderExists is true for a file and FileExists is true for
// a folder. Only FileSystemError is turned into a GeneralSynchronizationException with code 221;
// other exceptions pass through.
bool CrashProofLocalFileSystem::ExistsTest(const char* kind, const std::string& name) {
    try {
        return FileSystemHelper::Exists(LocalCatalogGuard::ComposeName(m_current, name));
    } catch (const FileSystemHelper::FileSystemError& failure) {
        const std::string text = std::string("Unable to check ") + kind + " for existence: " + failure.what();
        throw GeneralSynchronizationException(text + " \"" + Shown(name) + "\". Reason: " + failure.what(), 221);
    }
}

bool CrashProofLocalFileSystem::FolderExists(const std::string& name) { return ExistsTest("folder", name); }

bool CrashProofLocalFileSystem::FileExists(const std::string& name) { return ExistsTest("file", name); }

// Failures while constructing the reader are reported with code 223.
DataStreamPtr CrashProofLocalFileSystem::CreateFileReader(const std::string& name) {
    DataStreamPtr reader;
    Guarded("Unable to create file reader", 223, name, [&](const std::string& full) {
        reader = std::make_shared<LocalFileDataStream>(full, LocalFileDataStream::Read);
    });
    return reader;
}

// The steps run in order. The empty guarded step only runs ComposeName under the writer's failure
// text. The current folder is then created so the temporary file has a place. Stale temporaries
// for this name are cleared before the new writer starts its own.
DataStreamPtr CrashProofLocalFileSystem::CreateFileWriter(const std::string& name) {
    Guarded("Unable to create file writer", 223, name, [](const std::string&) {});
    LocalCatalogGuard::Run("Unable to create directory", 230, LocalCatalogGuard::Native(m_current.String()),
                           [&] { FileSystemHelper::CreateDirectoriesIfMissing(m_current.String()); });
    StaleWriterTemporaries::RemoveFor(m_current.String(), "_", name);
    return std::make_shared<LegacyCrashProofWriteDataStream>(m_current, name, m_commits);
}

// For a missing entry, returns false and leaves info untouched. info is assigned only after every
// query has succeeded, and a folder gets size 0.
bool CrashProofLocalFileSystem::GetFileInfo(const std::string& name, FileInfo& info) {
    bool found = false;
    Guarded("Unable to get file info", 224, name, [&](const std::string& full) {
        if (!FileSystemHelper::Exists(full)) return;
        FileInfo filled;
        filled.Name = name;
        filled.IsDirectory = FileSystemHelper::IsDirectory(full);
        filled.Size = filled.IsDirectory ? 0 : FileSystemHelper::GetFileSize(full);
        info = filled;
        found = true;
    });
    return found;
}

// Creates the current folder first, then opens the marker truncated, so an existing marker ends up
// empty.
void CrashProofLocalFileSystem::CreateMarker(const std::string& name) {
    LocalCatalogGuard::Run("Unable to create directory", 230, LocalCatalogGuard::Native(m_current.String()),
                           [&] { FileSystemHelper::CreateDirectoriesIfMissing(m_current.String()); });
    Guarded("Unable to create marker", 222, name, [](const std::string& full) {
        const auto stream = FileSystemHelper::OpenOutputFileStream(full, std::ios::binary | std::ios::trunc);
        // A marker that could not be made is reported, not taken for made.
        if (!stream || !stream->good()) {
            throw GeneralSynchronizationException(
                "Unable to create marker " + LegacyLocalQuoted(full) + ". Reason: Write stream in bad state.", 222);
        }
    });
}

// The source may be a file or a folder. The target is not checked here, so what happens to an
// existing target is up to FileSystemHelper::Rename.
void CrashProofLocalFileSystem::RenameMarker(const std::string& from, const std::string& to) {
    Guarded("Unable to rename marker", 226, from, [&](const std::string& source) {
        const std::string target = LocalCatalogGuard::ComposeName(m_current, to);
        if (!FileSystemHelper::Exists(source)) {
            throw ResourceNotFoundException("Marker " + LegacyLocalQuoted(source) + " does not exist.");
        }
        FileSystemHelper::Rename(source, target);
    });
}

}  // namespace SynchronizationLegacy
