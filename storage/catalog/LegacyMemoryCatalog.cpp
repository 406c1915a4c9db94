/*
 * Keeps a navigable catalog as an in-memory tree of folders and files. The root is either private
 * to one MemoryCatalog or shared by name through a process-wide registry. Every tree access takes
 * the root's recursive lock, so catalogs and writers on one root serialize, and a locked method
 * may call another. The current folder is held by shared pointer, while children reach their
 * parents by raw pointer. Writers fill a "_" temporary file in the folder that was current at
 * creation and rename it over the target on a completed Close.
 */
#include "storage/catalog/LegacyMemoryCatalog.h"

#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogNames.h"
#include "storage/catalog/MemoryDataStreams.h"

namespace SynchronizationLegacy {

namespace {

using LegacyMemoryLock = std::lock_guard<std::recursive_mutex>;

// Quotes a name for error texts.
std::string LegacyMemoryQuoted(const std::string& name) { return "\"" + name + "\""; }

// Null when the folder has no child of that name.
std::shared_ptr<MemoryCatalogItem> LegacyMemoryChild(MemoryCatalogFolder& folder, const std::string& name) {
    const auto found = folder.Children().find(name);
    return found == folder.Children().end() ? nullptr : found->second;
}

// A folder of that name fails with code 106. An existing file is returned as it is, content kept.
// A missing one is created and added only when create is set.
std::shared_ptr<MemoryCatalogFile> LegacyMemoryGetFile(MemoryCatalogFolder& folder, const std::string& name,
                                                       bool create) {
    const std::shared_ptr<MemoryCatalogItem> child = LegacyMemoryChild(folder, name);
    if (child && child->IsFolder()) {
        throw SynchronizationException("MemoryCatalog: there is already a folder named " + LegacyMemoryQuoted(name) +
                                           ".", 106);
    }
    if (child) return std::static_pointer_cast<MemoryCatalogFile>(child);
    if (!create) {
        throw ResourceNotFoundException("MemoryCatalog: File " + LegacyMemoryQuoted(name) + " cannot be found.");
    }
    auto file = std::make_shared<MemoryCatalogFile>(name, &folder);
    folder.Children()[name] = file;
    return file;
}

// Absent names are ignored. Files and empty folders are removed; a folder with children fails with
// code 240.
void LegacyMemoryRemoveChild(MemoryCatalogFolder& folder, const std::string& name) {
    const std::shared_ptr<MemoryCatalogItem> child = LegacyMemoryChild(folder, name);
    if (!child) return;
    if (child->IsFolder() && !std::static_pointer_cast<MemoryCatalogFolder>(child)->Children().empty()) {
        throw SynchronizationException("Failed to delete folder, it is not empty.", 240);
    }
    folder.Children().erase(name);
}

// The checks run before the no-op test, so renaming a name to itself without overwrite fails as
// already existing. With overwrite, any existing target, of any kind and however full, is replaced
// by the map assignment. The child is erased under its old name before it is renamed and stored
// under the new one.
void LegacyMemoryRename(MemoryCatalogFolder& folder, const std::string& from, const std::string& to,
                        bool overwrite) {
    const std::shared_ptr<MemoryCatalogItem> child = LegacyMemoryChild(folder, from);
    if (!child) {
        throw ResourceNotFoundException("File/directory " + LegacyMemoryQuoted(from) + " does not exist.");
    }
    if (!overwrite && LegacyMemoryChild(folder, to)) {
        throw TargetResourceAlreadyExistsException("File/directory " + LegacyMemoryQuoted(to) + " already exists.",
                                                   226);
    }
    if (from == to) return;
    folder.Children().erase(from);
    child->SetName(to);
    folder.Children()[to] = child;
}

// Folders keep the default Size; files report their content length.
FileInfo LegacyMemoryInfo(const MemoryCatalogItem& item, const std::string& name) {
    FileInfo info;
    info.Name = name;
    info.IsDirectory = item.IsFolder();
    if (!item.IsFolder()) {
        info.Size = const_cast<MemoryCatalogFile&>(static_cast<const MemoryCatalogFile&>(item)).Content().size();
    }
    info.Existence = FileInfo::Everywhere;
    return info;
}

class LegacyMemoryReadStream : public VectorReadStream {
public:
    // Keeps the file object alive for as long as the stream lives.
    LegacyMemoryReadStream(const std::string& name, std::shared_ptr<MemoryCatalogFile> file)
        : VectorReadStream(name, file->Content()), m_file(std::move(file)) {}

private:
    std::shared_ptr<MemoryCatalogFile> m_file;
};

class LegacyMemoryWriteStream : public IDataStream {
public:
    // The root is kept for its lock and the folder for where the temporary file lives; both stay
    // fixed even if the catalog moves to another folder.
    LegacyMemoryWriteStream(std::shared_ptr<MemoryCatalogFolder> root, std::shared_ptr<MemoryCatalogFolder> folder,
                            std::shared_ptr<MemoryCatalogFile> temporary, std::string target, int64_t chunk)
        : m_root(std::move(root)),
          m_folder(std::move(folder)),
          m_temporary(std::move(temporary)),
          m_temporaryName(m_temporary->GetName()),
          m_inner(std::make_shared<VectorWriteStream>(m_temporaryName, m_temporary->Content(), chunk)),
          m_target(std::move(target)) {}

    // Transfer and StartTransfer set m_open and only Close clears it, so every writer that was
    // used must be closed before it is destroyed.
    ~LegacyMemoryWriteStream() override { QUINDLE_ASSERT(!m_open); }

    void Abort() override { m_inner->Abort(); }
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        m_open = true;
        try {
            return m_inner->Transfer(callback, count);
        } catch (const RetryableActionException&) {
            throw;
        } catch (...) {
            // A non-retryable failure removes the temporary file under the root lock and rethrows.
            // m_open stays set, so Close is still needed; it will not rename, because completion
            // is cleared.
            m_inner->Close();
            m_completed = false;
            LegacyMemoryLock lock(m_root->Lock());
            LegacyMemoryRemoveChild(*m_folder, m_temporaryName);
            throw;
        }
    }
    void StartTransfer() override {
        m_completed = false;
        m_open = true;
        m_inner->StartTransfer();
    }
    void EndTransfer() override {
        m_inner->EndTransfer();
        m_completed = true;
    }
    void RollbackTransfer() override {
        m_completed = false;
        m_inner->RollbackTransfer();
    }
    bool Skip(int64_t count) override { return m_inner->Skip(count); }
    // On a completed writer, the temporary file replaces the target through an overwriting rename
    // under the root lock. An uncompleted writer leaves the temporary file in the tree.
    void Close() override {
        m_inner->Close();
        m_open = false;
        if (m_completed) {
            LegacyMemoryLock lock(m_root->Lock());
            LegacyMemoryRename(*m_folder, m_temporaryName, m_target, true);
            m_completed = false;
        }
    }
    void Stop() override { m_inner->Stop(); }
    DataStreamState GetState() override { return m_inner->GetState(); }
    std::string GetName() override { return m_target; }
    uint64_t GetOccupiedSize() override { return m_inner->GetOccupiedSize(); }

private:
    std::shared_ptr<MemoryCatalogFolder> m_root;
    std::shared_ptr<MemoryCatalogFolder> m_folder;
    std::shared_ptr<MemoryCatalogFile> m_temporary;
    std::string m_temporaryName;
    std::shared_ptr<VectorWriteStream> m_inner;
    std::string m_target;
    bool m_completed = false;
    bool m_open = false;
};

// The registry has its own lock, separate from the roots' locks.
std::recursive_mutex g_legacyMemoryRegistryLock;
// Each entry holds one reference to its shared root.
std::map<std::string, std::shared_ptr<MemoryCatalogFolder>> g_legacyMemoryRoots;

}  // namespace

namespace MemoryCatalogRegistry {

// Creates the root on first request; later requests with the same name get the same root.
std::shared_ptr<MemoryCatalogFolder> Acquire(const std::string& name) {
    LegacyMemoryLock lock(g_legacyMemoryRegistryLock);
    auto i = g_legacyMemoryRoots.find(name);
    if (i == g_legacyMemoryRoots.end()) {
        i = g_legacyMemoryRoots.emplace(name, std::make_shared<MemoryCatalogFolder>(name, nullptr)).first;
    }
    QUINDLE_ASSERT(i != g_legacyMemoryRoots.end());
    return i->second;
}

// The entry is dropped only at a use count of 2: the map plus the one holder that is releasing.
// Example: two catalogs sharing "x" give a count of 3, so the first Release keeps the entry and
// the second, seeing 2, erases it. A live writer holding the root raises the count and keeps the
// entry.
void Release(const std::string& name) {
    LegacyMemoryLock lock(g_legacyMemoryRegistryLock);
    const auto i = g_legacyMemoryRoots.find(name);
    if (i == g_legacyMemoryRoots.end()) {
        LogRecordStart(LogLevel::Error) << "MemoryCatalog: trying to release non-existent catalog " << name;
        return;
    }
    if (i->second.use_count() == 2) g_legacyMemoryRoots.erase(i);
}

}  // namespace MemoryCatalogRegistry

MemoryCatalog::MemoryCatalog(const std::string& name, bool shared, int64_t defaultChunk)
    : m_root(shared ? MemoryCatalogRegistry::Acquire(name) : std::make_shared<MemoryCatalogFolder>(name, nullptr)),
      m_current(m_root),
      m_name(name),
      m_shared(shared),
      m_defaultChunk(defaultChunk) {}

// m_current may point to the root itself and would add a reference, so it is dropped before
// Release counts them.
MemoryCatalog::~MemoryCatalog() {
    m_current.reset();
    if (m_shared) MemoryCatalogRegistry::Release(m_name);
}

// A file of that name fails with code 106. A missing folder is created and entered only with
// createIfMissing; otherwise it is reported as not found.
void MemoryCatalog::Descend(const std::string& name, bool createIfMissing) {
    LegacyMemoryLock lock(m_root->Lock());
    const std::shared_ptr<MemoryCatalogItem> child = LegacyMemoryChild(*m_current, name);
    if (child && !child->IsFolder()) {
        throw SynchronizationException("MemoryCatalog: cannot descend to a file " + LegacyMemoryQuoted(name) + ".", 106);
    }
    if (child) {
        m_current = std::static_pointer_cast<MemoryCatalogFolder>(child);
        return;
    }
    if (!createIfMissing) {
        throw ResourceNotFoundException("Directory " + LegacyMemoryQuoted(name) + " does not exist.");
    }
    auto folder = std::make_shared<MemoryCatalogFolder>(name, m_current.get());
    m_current->Children()[name] = folder;
    m_current = folder;
}

// Parents are raw pointers, so the parent's shared pointer is looked up by name among the
// grandparent's children. At the root the call fails with code 106.
void MemoryCatalog::Ascend() {
    LegacyMemoryLock lock(m_root->Lock());
    MemoryCatalogFolder* parent = m_current->GetParent();
    if (parent == nullptr) throw SynchronizationException("MemoryCatalog: cannot ascend beyond the root.", 106);
    if (parent == m_root.get()) {
        m_current = m_root;
        return;
    }
    MemoryCatalogFolder* grandParent = parent->GetParent();
    m_current = std::static_pointer_cast<MemoryCatalogFolder>(grandParent->Children().at(parent->GetName()));
}

std::vector<FileInfo> MemoryCatalog::List() {
    LegacyMemoryLock lock(m_root->Lock());
    std::vector<FileInfo> entries;
    for (const auto& [name, child] : m_current->Children()) entries.push_back(LegacyMemoryInfo(*child, name));
    return entries;
}

// If any child of that name exists, even a file, the call has no effect and raises no error.
void MemoryCatalog::CreateFolder(const std::string& name) {
    LegacyMemoryLock lock(m_root->Lock());
    if (!LegacyMemoryChild(*m_current, name)) {
        m_current->Children()[name] = std::make_shared<MemoryCatalogFolder>(name, m_current.get());
    }
}

void MemoryCatalog::RemoveFile(const std::string& name) {
    LegacyMemoryLock lock(m_root->Lock());
    LegacyMemoryRemoveChild(*m_current, name);
}

void MemoryCatalog::RenameFile(const std::string& from, const std::string& to) {
    LegacyMemoryLock lock(m_root->Lock());
    LegacyMemoryRename(*m_current, from, to, false);
}

// Fails for a missing name; otherwise removes it through RemoveFile, which takes the recursive
// lock again. A file of that name is removed as well.
void MemoryCatalog::RemoveFolder(const std::string& name) {
    LegacyMemoryLock lock(m_root->Lock());
    if (!LegacyMemoryChild(*m_current, name)) {
        throw ResourceNotFoundException("Directory " + LegacyMemoryQuoted(name) + " does not exist.");
    }
    RemoveFile(name);
}

void MemoryCatalog::RenameFolder(const std::string& from, const std::string& to, bool overwrite) {
    LegacyMemoryLock lock(m_root->Lock());
    LegacyMemoryRename(*m_current, from, to, overwrite);
}

bool MemoryCatalog::FolderExists(const std::string& name) {
    FileInfo ignored;
    return GetFileInfo(name, ignored);
}

// Both tests accept a child of either kind.
bool MemoryCatalog::FileExists(const std::string& name) { return FolderExists(name); }

bool MemoryCatalog::GetFileInfo(const std::string& name, FileInfo& info) {
    LegacyMemoryLock lock(m_root->Lock());
    const std::shared_ptr<MemoryCatalogItem> child = LegacyMemoryChild(*m_current, name);
    if (!child) return false;
    info = LegacyMemoryInfo(*child, name);
    return true;
}

// A missing file is reported as not found; a folder of that name fails with code 106.
DataStreamPtr MemoryCatalog::CreateFileReader(const std::string& name) {
    LegacyMemoryLock lock(m_root->Lock());
    return std::make_shared<LegacyMemoryReadStream>(name, LegacyMemoryGetFile(*m_current, name, false));
}

// The temporary child is created or reused at once under the lock, so it appears in List before
// the writer closes.
DataStreamPtr MemoryCatalog::CreateFileWriter(const std::string& name) {
    LegacyMemoryLock lock(m_root->Lock());
    auto temporary = LegacyMemoryGetFile(*m_current, WriterTemporaryName("_", name), true);
    return std::make_shared<LegacyMemoryWriteStream>(m_root, m_current, std::move(temporary), name, m_defaultChunk);
}

// Creates an empty file if none exists; an existing marker is left as it is.
void MemoryCatalog::CreateMarker(const std::string& name) {
    LegacyMemoryLock lock(m_root->Lock());
    LegacyMemoryGetFile(*m_current, name, true);
}

}  // namespace SynchronizationLegacy
