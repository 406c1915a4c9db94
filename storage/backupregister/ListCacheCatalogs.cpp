/*
 * Wraps a folder catalog so its file listing can be kept in a shared Cache and persisted to a
 * local file. The recording catalog passes each listing through and stores it in the cache. The
 * cheating catalog adds the cached names to the real listing, shields them from removal, and hands
 * out readers for them that refuse every use. Folder, marker, rename and info operations throw
 * code 106.
 */
#include "storage/backupregister/ListCacheCatalogs.h"

#include <exception>
#include <filesystem>
#include <fstream>

#include "base/Exception.h"
#include "core/logging/LogRecord.h"

namespace {

// Both overloads throw code 106; the second also names the file or folder involved.
[[noreturn]] void RefuseListCacheUse(const char* operation) {
    throw Exception(std::string("Unexpected usage of ") + operation, 106);
}
[[noreturn]] void RefuseListCacheUse(const char* operation, const std::string& name) {
    throw Exception(std::string("Unexpected usage of ") + operation + " on " + name, 106);
}

// Drops directory entries and keeps the order of the rest; the entries are moved out of the
// by-value argument.
std::vector<FileInfo> FilesOnly(std::vector<FileInfo> entries) {
    std::vector<FileInfo> files;
    for (FileInfo& entry : entries) {
        if (!entry.IsDirectory) files.push_back(std::move(entry));
    }
    return files;
}

// A stream that exists but refuses every transfer.
class StreamToCheatRemoteBackupRegisterSliceManipulator : public IDataStream {
public:
    // Only Close succeeds, so a caller's cleanup does not throw; any other use raises code 106
    // naming the operation and the file.
    explicit StreamToCheatRemoteBackupRegisterSliceManipulator(std::string name) : m_name(std::move(name)) {}

    void Abort() override { Refuse("Abort"); }
    int64_t Transfer(ITransferCallback&, OptionalByteCount) override { Refuse("Transfer"); }
    void StartTransfer() override { Refuse("StartTransfer"); }
    void EndTransfer() override { Refuse("EndTransfer"); }
    void RollbackTransfer() override { Refuse("RollbackTransfer"); }
    bool Skip(int64_t) override { Refuse("Skip"); }
    void Close() override {}
    void Stop() override { Refuse("Stop"); }
    DataStreamState GetState() override { Refuse("GetState"); }
    std::string GetName() override { Refuse("GetName"); }
    uint64_t GetOccupiedSize() override { Refuse("GetOccupiedSize"); }

private:
    [[noreturn]] void Refuse(const std::string& operation) const {
        throw Exception("Unexpected usage of `anonymous-namespace'::StreamToCheatRemoteBackupRegisterSliceManipulator::" +
                            operation + " on " + m_name,
                        106);
    }

    std::string m_name;
};

// Each failure is logged at Debug and skipped, so one undeletable file does not stop the others or
// the listing that called this.
void RemoveListedFiles(SynchronizationLegacy::ICatalog& catalog, const std::vector<FileInfo>& entries) {
    for (const FileInfo& entry : entries) {
        try {
            catalog.RemoveFile(entry.Name);
        } catch (const std::exception& failure) {
            LogRecordStart(LogLevel::Debug) << "CheatingListCacheCatalog::RemoveFiles: Unable to remove file '"
                                            << entry.Name << "': " << failure.what();
        }
    }
}

}  // namespace

void ListCacheCatalogBase::Cache::SetList(const std::vector<FileInfo>& list) {
    // GetList returns a reference to m_list, so SetList(GetList()) skips the self-copy and only
    // rewrites the file.
    if (&list != &m_list) m_list = list;
    SerializeList();
}

// Linear scan with an exact, case-sensitive name match.
bool ListCacheCatalogBase::Cache::Contains(const std::string& name) const {
    for (const FileInfo& entry : m_list) {
        if (entry.Name == name) return true;
    }
    return false;
}

void ListCacheCatalogBase::Cache::SerializeList() const {
    try {
        const std::filesystem::path path(m_path);
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        std::ofstream out;
        // With these exception bits, a failing open or write throws and ends up as the Warning
        // below instead of going unnoticed.
        out.exceptions(std::ios::failbit | std::ios::badbit);
        // Truncating means the file holds only the current list. Binary mode keeps '\n' as the
        // line end on every platform.
        out.open(m_path, std::ios::out | std::ios::trunc | std::ios::binary);
        for (const FileInfo& entry : m_list) {
            out << int64_t(entry.Size) << '\t' << entry.LastWriteTime << '\t' << entry.Name << '\n';
            // Flushing after each line means that if a later line fails, the lines before it are
            // already in the file.
            out.flush();
        }
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning) << "ListCacheCatalogBase::Cache::SerializeList"
                                          << ": Unable to update cache: " << failure.what();
    }
}

void ListCacheCatalogBase::Descend(const std::string& name, bool) {
    RefuseListCacheUse("ListCacheCatalogBase::Descend", name);
}
void ListCacheCatalogBase::Ascend() { RefuseListCacheUse("ListCacheCatalogBase::Ascend"); }
void ListCacheCatalogBase::CreateFolder(const std::string& name) {
    RefuseListCacheUse("ListCacheCatalogBase::CreateFolder", name);
}
void ListCacheCatalogBase::RenameFile(const std::string& from, const std::string&) {
    RefuseListCacheUse("ListCacheCatalogBase::RenameFile", from);
}
void ListCacheCatalogBase::RemoveFolder(const std::string& name) {
    RefuseListCacheUse("ListCacheCatalogBase::RemoveFolder", name);
}
void ListCacheCatalogBase::RenameFolder(const std::string& from, const std::string&, bool) {
    RefuseListCacheUse("ListCacheCatalogBase::RenameFolder", from);
}
bool ListCacheCatalogBase::FolderExists(const std::string& name) {
    RefuseListCacheUse("ListCacheCatalogBase::FolderExists", name);
}
bool ListCacheCatalogBase::GetFileInfo(const std::string& name, FileInfo&) {
    RefuseListCacheUse("ListCacheCatalogBase::GetFileInfo", name);
}
void ListCacheCatalogBase::CreateMarker(const std::string& name) {
    RefuseListCacheUse("ListCacheCatalogBase::CreateMarker", name);
}
void ListCacheCatalogBase::RemoveMarker(const std::string& name) {
    RefuseListCacheUse("ListCacheCatalogBase::RemoveMarker", name);
}
void ListCacheCatalogBase::RenameMarker(const std::string& from, const std::string&) {
    RefuseListCacheUse("ListCacheCatalogBase::RenameMarker", from);
}
bool ListCacheCatalogBase::MarkerExists(const std::string& name) {
    RefuseListCacheUse("ListCacheCatalogBase::MarkerExists", name);
}

std::vector<FileInfo> RecordingListCacheCatalog::List() {
    // Only files reach the cache, so later Contains checks never match a folder name.
    std::vector<FileInfo> files = FilesOnly(m_behind->List());
    m_cache->SetList(files);
    return files;
}

std::vector<FileInfo> CheatingListCacheCatalog::List() {
    std::vector<FileInfo> files = FilesOnly(m_behind->List());
    // The flag is cleared before removing so a second List never removes again. The returned list
    // is still taken from before the removal.
    if (m_removeOnFirstList) {
        m_removeOnFirstList = false;
        RemoveListedFiles(*m_behind, files);
    }
    const std::vector<FileInfo>& cached = m_cache->GetList();
    // Cached names come after the real ones; a name present in both is listed twice.
    files.insert(files.end(), cached.begin(), cached.end());
    return files;
}

void CheatingListCacheCatalog::RemoveFile(const std::string& name) {
    // A cached name is never passed on, even when the catalog behind also holds a file by that
    // name.
    if (m_cache->Contains(name)) return;
    m_behind->RemoveFile(name);
}

DataStreamPtr CheatingListCacheCatalog::CreateFileReader(const std::string& name) {
    // Cached names always get the refusing stream, so any read of them throws code 106 on first
    // use.
    if (m_cache->Contains(name)) return std::make_shared<StreamToCheatRemoteBackupRegisterSliceManipulator>(name);
    return m_behind->CreateFileReader(name);
}

bool CheatingListCacheCatalog::FileExists(const std::string& name) {
    return m_cache->Contains(name) || m_behind->FileExists(name);
}
