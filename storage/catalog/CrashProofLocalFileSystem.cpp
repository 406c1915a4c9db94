/*
 * Serves a catalog over a local folder tree in which a written file appears whole or not at all. A
 * writer puts its data into a uniquely named "~" temporary beside the target. After a completed
 * transfer, Close replaces the target in one rename and either flushes the folder itself or hands
 * that to the thread's FolderFlushBatch. The other operations compose the full path from the root
 * and the relative path, and run their steps under LocalCatalogGuard::Run with a failure text and
 * code. Listing can use the platform lister or the helper, and can report a missing folder as
 * empty.
 */
#include "storage/catalog/CrashProofLocalFileSystem.h"

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/SynchronizationException.h"
#include "platform/Files.h"
#include "storage/catalog/CatalogNames.h"
#include "storage/catalog/FolderFlushBatch.h"
#include "storage/catalog/LocalCatalogGuard.h"
#include "storage/catalog/LocalFileDataStream.h"
#include "storage/catalog/StaleWriterTemporaries.h"

namespace {

std::string CrashProofQuoted(const std::string& path) { return "\"" + path + "\""; }

// The writer: data goes to the temporary file, Close moves it into place.
class CrashProofLocalFileSystemWriteDataStream : public IDataStream {
public:
    // Relies on declaration order: m_target and m_temporary are initialised before m_inner is
    // built from them.
    CrashProofLocalFileSystemWriteDataStream(std::string target, std::string temporary)
        : m_target(std::move(target)),
          m_temporary(std::move(temporary)),
          m_inner(std::make_shared<LocalFileDataStream>(m_temporary, LocalFileDataStream::Write, m_target)) {}

    // After a Close without a completed transfer the temporary is still there and is removed here;
    // after a completed Close the rename has moved it, so the existence test finds nothing.
    // Failures are swallowed because the destructor must not throw.
    ~CrashProofLocalFileSystemWriteDataStream() override {
        try {
            m_inner->Close();
            if (FileSystemHelper::Exists(m_temporary)) FileSystemHelper::Remove(m_temporary);
        } catch (...) {
        }
    }

    void Abort() override { m_inner->Abort(); }
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        return m_inner->Transfer(callback, count);
    }
    void StartTransfer() override {
        // A new pass starts incomplete; only EndTransfer marks the data ready to move into place.
        m_completed = false;
        m_inner->StartTransfer();
    }
    void EndTransfer() override {
        m_inner->EndTransfer();
        // Set only after the inner stream ends its transfer without throwing.
        m_completed = true;
    }
    void RollbackTransfer() override {
        // A rolled-back pass must not be moved over the target by a later Close.
        m_completed = false;
        m_inner->RollbackTransfer();
    }
    bool Skip(int64_t count) override { return m_inner->Skip(count); }

    void Close() override {
        m_inner->Close();
        // Only a completed transfer replaces the target; otherwise the temporary stays until the
        // destructor removes it.
        if (m_completed) {
            // Flushes the data, gives it the old file's mode, renames it over
            // the target atomically and flushes the folder (or leaves that to
            // the thread's batch): the target is the old file or the new one,
            // never neither.
            FolderFlushBatch* batch = FolderFlushBatch::OnThisThread();
            LocalCatalogGuard::Run("Unable to create file", 222, m_target, [this, batch] {
                FileSystemHelper::ReplaceFile(m_target, m_temporary,
                                              batch ? FileSystemHelper::ReplaceDurability::NameMayLag
                                                    : FileSystemHelper::ReplaceDurability::DataAndName);
            });
            // With a batch, the parent folder is queued so the batch flushes it later.
            if (batch) batch->Add(SharedPath(m_target).Parent().String());
        } else if (!m_closed) {
            LogRecordStart(LogLevel::Debug)
                << "`anonymous-namespace'::CrashProofLocalFileSystemWriteDataStream::Close"
                << ": transfer was not completed.";
        }
        // Cleared so that a repeated Close does not replace the target a second time.
        m_completed = false;
        m_closed = true;
    }

    void Stop() override { m_inner->Stop(); }
    DataStreamState GetState() override { return m_inner->GetState(); }
    // Named after the target's leaf, not after the temporary.
    std::string GetName() override { return SharedPath(m_target).Leaf(); }
    uint64_t GetOccupiedSize() override {
        // Measures the target, so before Close it reports the old file's size, not the bytes
        // written so far.
        if (!FileSystemHelper::Exists(m_target)) {
            throw ResourceNotFoundException("Failed to get occupied size of file " +
                                            CrashProofQuoted(m_target) + ". The file does not exist.");
        }
        return FileSystemHelper::GetFileSize(m_target);
    }

private:
    std::string m_target;
    std::string m_temporary;
    std::shared_ptr<LocalFileDataStream> m_inner;
    bool m_completed = false;
    bool m_closed = false;
};

std::vector<FileInfo> CrashProofSystemList(const std::string& folder) {
    std::vector<platform::FolderEntry> entries;
    const platform::SystemError error = platform::ListFolder(folder, entries);
    // Failures with codes 2 and 18 are not thrown; the entries gathered so far, which may be none,
    // are returned.
    if (error.Failed() && error.code != 2 && error.code != 18) {
        FileSystemHelper::ThrowError(error, folder, "", FileSystemHelper::Code::ListDirectory);
    }
    std::vector<FileInfo> result;
    for (const platform::FolderEntry& entry : entries) {
        // Entries the platform marks as not existing are left out.
        if (!entry.exists) continue;
        FileInfo info;
        info.Name = entry.name;
        info.LastWriteTime = entry.lastWriteTime;
        // Folders always report size 0.
        info.Size = entry.isDirectory ? 0 : entry.size;
        info.IsDirectory = entry.isDirectory;
        result.push_back(info);
    }
    return result;
}

}  // namespace

// m_root is the root's text joined onto an empty path; each option is turned on only by the value
// 1.
CrashProofLocalFileSystem::CrashProofLocalFileSystem(const SharedPath& root, int32_t useSystemLister,
                                                     int32_t listMissingAsEmpty)
    : m_root(SharedPath() / root.String()),
      m_useSystemLister(useSystemLister),
      m_listMissingAsEmpty(listMissingAsEmpty) {}

void CrashProofLocalFileSystem::Guarded(const std::string& text, int32_t code,
                                        const SharedPath& relative,
                                        const std::function<void(const std::string&)>& steps) {
    // The failure names the shown relative path, while the steps receive the full path; Compose
    // runs inside the guard, so its failure carries the same text and code.
    LocalCatalogGuard::Run(text, code, Shown(relative), [&] {
        steps(LocalCatalogGuard::Compose(m_root, relative));
    });
}

std::vector<FileInfo> CrashProofLocalFileSystem::List(const SharedPath& folder) {
    // With the flag set to 1 a missing folder lists as empty; otherwise the folder is created
    // below, so a missing folder lists as a new, empty one.
    if (m_listMissingAsEmpty == 1 && !FolderExists(folder)) return {};
    Guarded("Unable to create directory", 230, folder, [](const std::string& full) {
        FileSystemHelper::CreateDirectoriesIfMissing(full);
    });
    std::vector<FileInfo> entries;
    // The failure text uses the native form of the shown path.
    LocalCatalogGuard::Run("Unable to list directory", 224, LocalCatalogGuard::Native(Shown(folder)), [&] {
        const std::string full = LocalCatalogGuard::Compose(m_root, folder);
        // Either lister gets the same full path; only the flag value 1 picks the platform lister.
        entries = m_useSystemLister == 1 ? CrashProofSystemList(full) : FileSystemHelper::ListDirectory(full);
    });
    return entries;
}

void CrashProofLocalFileSystem::CreateFolder(const SharedPath& path) {
    Guarded("Unable to create directory", 230, path, [](const std::string& full) {
        FileSystemHelper::CreateDirectoriesIfMissing(full);
    });
}

void CrashProofLocalFileSystem::RemoveFile(const SharedPath& path) {
    Guarded("Unable to remove file", 225, path, [](const std::string& full) {
        // Removing a missing file is not an error.
        if (FileSystemHelper::Exists(full)) FileSystemHelper::Remove(full);
    });
}

void CrashProofLocalFileSystem::RemoveFolder(const SharedPath& path) {
    Guarded("Unable to remove directory", 225, path, [](const std::string& full) {
        // A missing folder, or a path that is a file, fails with ResourceNotFoundException.
        if (!FileSystemHelper::IsDirectory(full)) {
            throw ResourceNotFoundException("Directory " + CrashProofQuoted(full) + " does not exist.");
        }
        // A folder with content is refused by the system (not empty).
        FileSystemHelper::Remove(full);
    });
}

void CrashProofLocalFileSystem::RenameFile(const SharedPath& from, const SharedPath& to) {
    Guarded("Unable to rename file", 226, from, [&](const std::string& source) {
        const std::string target = LocalCatalogGuard::Compose(m_root, to);
        // Only a regular file may be renamed here; a folder at the source counts as missing.
        if (!FileSystemHelper::IsRegularFile(source)) {
            throw ResourceNotFoundException("File " + CrashProofQuoted(source) + " does not exist.");
        }
        const std::string exists = "File " + CrashProofQuoted(target) + " already exists.";
        // The early check gives the "already exists" failure with code 226; the rename below also
        // receives that text.
        if (FileSystemHelper::Exists(target)) throw TargetResourceAlreadyExistsException(exists, 226);
        LocalCatalogGuard::RenameRefusingExisting(source, target, exists);
    });
}

void CrashProofLocalFileSystem::RenameFolder(const SharedPath& from, const SharedPath& to,
                                             bool overwrite) {
    Guarded("Unable to rename directory", 226, from, [&](const std::string& source) {
        const std::string target = LocalCatalogGuard::Compose(m_root, to);
        if (!FileSystemHelper::IsDirectory(source)) {
            throw ResourceNotFoundException("Directory " + CrashProofQuoted(source) + " does not exist.");
        }
        const std::string exists = "Directory " + CrashProofQuoted(target) + " already exists.";
        if (FileSystemHelper::Exists(target)) {
            if (!overwrite) throw TargetResourceAlreadyExistsException(exists, 226);
            // With overwrite, the existing target and all its content are removed before the
            // rename.
            FileSystemHelper::RemoveAll(target);
        }
        LocalCatalogGuard::RenameRefusingExisting(source, target, exists);
    });
}

bool CrashProofLocalFileSystem::ExistsTest(const char* kind, const SharedPath& path) {
    try {
        // Both FolderExists and FileExists test only existence, so a file satisfies FolderExists
        // and a folder satisfies FileExists.
        return FileSystemHelper::Exists(LocalCatalogGuard::Compose(m_root, path));
    } catch (const FileSystemHelper::FileSystemError& failure) {
        // Filesystem failures become GeneralSynchronizationException code 221 naming the shown
        // path; other exceptions pass unchanged.
        const std::string text = std::string("Unable to check ") + kind + " for existence: " + failure.what();
        throw GeneralSynchronizationException(
            text + " " + CrashProofQuoted(Shown(path)) + ". Reason: " + failure.what(), 221);
    }
}

bool CrashProofLocalFileSystem::FolderExists(const SharedPath& path) { return ExistsTest("folder", path); }

bool CrashProofLocalFileSystem::FileExists(const SharedPath& path) { return ExistsTest("file", path); }

DataStreamPtr CrashProofLocalFileSystem::CreateFileReader(const SharedPath& path) {
    DataStreamPtr reader;
    Guarded("Unable to create file reader", 223, path, [&](const std::string& full) {
        reader = std::make_shared<LocalFileDataStream>(full, LocalFileDataStream::Read);
    });
    return reader;
}

DataStreamPtr CrashProofLocalFileSystem::CreateFileWriter(const SharedPath& path) {
    std::string full;
    // The guard only composes and checks the full path under the writer's failure text.
    Guarded("Unable to create file writer", 223, path, [&](const std::string& checked) { full = checked; });
    const SharedPath target(full);
    // The target's parent is created first, so that the temporary can be opened beside the target.
    LocalCatalogGuard::Run("Unable to create directory", 230, target.Parent().String(), [&] {
        FileSystemHelper::CreateDirectoriesIfMissing(target.Parent().String());
    });
    // Clears this leaf's "~" temporaries left by earlier writers before a new one is named.
    StaleWriterTemporaries::RemoveFor(target.Parent().String(), "~", target.Leaf());
    DataStreamPtr writer;
    LocalCatalogGuard::Run("Unable to create file writer", 223, full, [&] {
        // Example: target "d/report.dat" gives "d/~report.dat.4120-7", in the same folder, so the
        // final rename stays within one folder.
        const std::string temporary = (target.Parent() / WriterTemporaryName("~", target.Leaf())).String();
        writer = std::make_shared<CrashProofLocalFileSystemWriteDataStream>(full, temporary);
    });
    return writer;
}

bool CrashProofLocalFileSystem::GetFileInfo(const SharedPath& path, FileInfo& info) {
    bool found = false;
    Guarded("Unable to get file info", 224, path, [&](const std::string& full) {
        // A missing path returns false and leaves info untouched.
        if (!FileSystemHelper::Exists(full)) return;
        FileInfo filled;
        filled.Name = SharedPath(full).Leaf();
        filled.IsDirectory = FileSystemHelper::IsDirectory(full);
        filled.Size = filled.IsDirectory ? 0 : FileSystemHelper::GetFileSize(full);
        // LastWriteTime is not filled here; the caller's info is replaced as a whole.
        filled.Existence = FileInfo::Everywhere;
        info = filled;
        found = true;
    });
    return found;
}

void CrashProofLocalFileSystem::CreateMarker(const SharedPath& path) {
    // The root is created first, so a marker can be written into a fresh catalog.
    Guarded("Unable to create directory", 230, SharedPath(), [](const std::string& root) {
        FileSystemHelper::CreateDirectoriesIfMissing(root);
    });
    Guarded("Unable to create marker", 222, path, [](const std::string& full) {
        // trunc empties an existing marker; the marker is only an empty file.
        const auto stream = FileSystemHelper::OpenOutputFileStream(full, std::ios::binary | std::ios::trunc);
        if (!stream || !stream->good()) {
            throw GeneralSynchronizationException(
                "Unable to create marker " + CrashProofQuoted(full) + ". Reason: Write stream in bad state.", 222);
        }
        stream->close();
    });
}

void CrashProofLocalFileSystem::RenameMarker(const SharedPath& from, const SharedPath& to) {
    Guarded("Unable to rename marker", 226, from, [&](const std::string& source) {
        const std::string target = LocalCatalogGuard::Compose(m_root, to);
        // Any existing source, file or folder, passes this check.
        if (!FileSystemHelper::Exists(source)) {
            throw ResourceNotFoundException("Marker " + CrashProofQuoted(source) + " does not exist.");
        }
        // Unlike RenameFile, the target is not checked; what happens to an existing target is left
        // to FileSystemHelper::Rename.
        FileSystemHelper::Rename(source, target);
    });
}
