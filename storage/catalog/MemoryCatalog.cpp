/*
 * Keeps the memory catalog's tree in two maps, folders and files keyed by their whole path, while
 * each folder also holds its children in a set of shared pointers, so every change must update
 * both a map entry and the parent's set. MemoryCatalog forwards path operations to a
 * MemoryCatalogStorage, either a private one or the process-wide one from MemoryCatalogSharedRoot.
 * Readers hold the file object so its content outlives a removal. Writers fill a temporary file
 * beside the target and, when Close follows an ended transfer, rename it over the target. Each
 * public storage method takes the recursive lock, so these methods may call one another while
 * holding it.
 */
#include "storage/catalog/MemoryCatalog.h"

#include <algorithm>

#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "storage/catalog/CatalogNames.h"
#include "storage/catalog/MemoryDataStreams.h"

namespace {

std::string MemoryCatalogQuoted(const SharedPath& path) { return "\"" + path.String() + "\""; }

// True when `path` is `folder` or lies below it.
bool MemoryCatalogIsWithin(const SharedPath& path, const SharedPath& folder) {
    // Compares element by element, so "a/bc" is not within "a/b", while an equal path is. For path
    // a/b/c and folder a/b, 3 ≥ 2 and a, b match, giving true.
    const std::vector<std::string> inner = path.Elements();
    const std::vector<std::string> outer = folder.Elements();
    return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

// `path` below `from` moved below `to`.
SharedPath MemoryCatalogMoved(const SharedPath& path, const SharedPath& from, const SharedPath& to) {
    // Keeps the elements past `from`'s length and appends them to `to`. For path a/b/c/d, from a/b
    // and to x, elements 2 and 3 are added, giving x/c/d. Callers pass only paths that lie within
    // `from`.
    const std::vector<std::string> elements = path.Elements();
    SharedPath moved = to;
    for (size_t i = from.Elements().size(); i < elements.size(); ++i) moved /= elements[i];
    return moved;
}

FileInfo MemoryCatalogInfo(const MemoryCatalogItem& item) {
    FileInfo info;
    info.Name = item.GetName();
    info.Size = static_cast<uint64_t>(item.GetSize());
    info.IsDirectory = item.IsDirectory();
    info.Existence = FileInfo::Everywhere;
    return info;
}

// The writer: the data goes to the temporary file, Close moves it into place.
class MemoryCatalogWriteStream : public IDataStream {
public:
    // The inner stream writes straight into the temporary file's content vector under the
    // temporary's leaf name, and grows it by `chunk` bytes at a time when a transfer has no count.
    MemoryCatalogWriteStream(std::shared_ptr<MemoryCatalogStorage> storage, std::shared_ptr<MemoryCatalogFile> file,
                             SharedPath target, SharedPath temporary, int64_t chunk)
        : m_file(std::move(file)),
          m_inner(std::make_shared<VectorWriteStream>(temporary.Leaf(), m_file->Content(), chunk)),
          m_storage(std::move(storage)),
          m_target(std::move(target)),
          m_temporary(std::move(temporary)) {}

    // Close must follow any started transfer: Transfer and StartTransfer set m_open, and only
    // Close clears it.
    ~MemoryCatalogWriteStream() override { QUINDLE_ASSERT(!m_open); }

    void Abort() override { m_inner->Abort(); }
    int64_t Transfer(ITransferCallback& callback, OptionalByteCount count) override {
        m_open = true;
        // A retryable failure leaves the temporary in place. Any other failure closes the inner
        // stream and drops the completed mark, so a later Close renames nothing. It then removes
        // the temporary under the storage lock, ignoring a temporary that is already gone, and
        // rethrows.
        try {
            return m_inner->Transfer(callback, count);
        } catch (const RetryableActionException&) {
            throw;  // the temporary file stays for the retry
        } catch (...) {
            m_inner->Close();
            m_completed = false;
            std::lock_guard<std::recursive_mutex> lock(m_storage->Lock());
            try {
                m_storage->RemoveFile(m_temporary);
            } catch (const ResourceNotFoundException&) {
            }
            throw;
        }
    }
    void StartTransfer() override {
        // A new start clears any earlier completion, so only an EndTransfer after the latest start
        // lets Close publish the file.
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
    // With m_completed set, the temporary is renamed onto the target, and RenameFile replaces an
    // existing file of that name. Without an EndTransfer the temporary stays under its own name.
    void Close() override {
        m_inner->Close();
        m_open = false;
        if (m_completed) {
            std::lock_guard<std::recursive_mutex> lock(m_storage->Lock());
            m_storage->RenameFile(m_temporary, m_target);
            m_completed = false;
        }
    }
    void Stop() override { m_inner->Stop(); }
    DataStreamState GetState() override { return m_inner->GetState(); }
    // Reports the target's leaf, not the temporary's.
    std::string GetName() override { return m_target.Leaf(); }
    uint64_t GetOccupiedSize() override { return m_inner->GetOccupiedSize(); }

private:
    std::shared_ptr<MemoryCatalogFile> m_file;  // keeps the content alive while written
    std::shared_ptr<VectorWriteStream> m_inner;
    std::shared_ptr<MemoryCatalogStorage> m_storage;
    SharedPath m_target;
    SharedPath m_temporary;
    bool m_completed = false;
    bool m_open = false;
};

// A reader that keeps the file's content alive.
class MemoryCatalogReadStream : public VectorReadStream {
public:
    // The base reads straight from the file's content vector. Holding m_file keeps that vector
    // alive after the file leaves the storage maps.
    explicit MemoryCatalogReadStream(std::shared_ptr<MemoryCatalogFile> file)
        : VectorReadStream(file->GetName(), file->Content()), m_file(std::move(file)) {}

private:
    std::shared_ptr<MemoryCatalogFile> m_file;
};

// Guards only the shared root pointer in Acquire and Release. Tree operations use each storage's
// own lock.
std::recursive_mutex g_memoryCatalogSharedLock;
std::shared_ptr<MemoryCatalogStorage> g_memoryCatalogSharedRoot;

}  // namespace

MemoryCatalogStorage::MemoryCatalogStorage() {
    // Every storage starts with the root folder under the default path, so the root's children
    // find a parent entry.
    m_folders.emplace(SharedPath(), std::make_shared<MemoryCatalogFolder>(SharedPath()));
}

std::vector<FileInfo> MemoryCatalogStorage::List(const SharedPath& folder) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::vector<FileInfo> entries;
    const auto found = m_folders.find(folder);
    // An unknown folder lists as empty instead of throwing. Entries are sorted by name because the
    // children set is ordered by pointer value.
    if (found == m_folders.end()) return entries;
    for (const auto& child : found->second->Children()) entries.push_back(MemoryCatalogInfo(*child));
    std::sort(entries.begin(), entries.end(), [](const FileInfo& a, const FileInfo& b) { return a.Name < b.Name; });
    return entries;
}

void MemoryCatalogStorage::CreateFolder(const SharedPath& path) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Ancestors are made first: for a/b/c the call for a/b runs, and it handles a, before c is
    // linked under a/b. A path with an empty leaf ends the recursion.
    if (path.Leaf().empty()) return;
    const SharedPath parent = path.Parent();
    CreateFolder(parent);
    // The entry is reserved with a null folder to learn whether it already existed. An existing
    // folder is left as it is. If the parent is then missing, the placeholder is erased so no null
    // entry remains.
    auto inserted = m_folders.emplace(path, nullptr);
    if (!inserted.second) return;
    auto folder = std::make_shared<MemoryCatalogFolder>(path);
    inserted.first->second = folder;
    const auto parentFolder = m_folders.find(parent);
    if (parentFolder == m_folders.end()) {
        m_folders.erase(inserted.first);
        throw SynchronizationException("Failed to create folder " + MemoryCatalogQuoted(path) +
                                           " because of missing parent.", 100);
    }
    parentFolder->second->Children().insert(folder);
}

std::shared_ptr<MemoryCatalogFile> MemoryCatalogStorage::GetFile(const SharedPath& path, bool create) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A folder at the path fails the call whether or not `create` is set.
    if (m_folders.count(path) != 0) {
        throw SynchronizationException("MemoryCatalog: Failed to create file " + MemoryCatalogQuoted(path) +
                                           ". because there is a folder with the same name.", 222);
    }
    const auto found = m_files.find(path);
    // An existing file is returned even when `create` is set, so CreateFileWriter reuses a
    // temporary left by an earlier writer.
    if (found != m_files.end()) return found->second;
    if (!create) {
        throw ResourceNotFoundException("MemoryCatalog: File " + MemoryCatalogQuoted(path) + " cannot be found.");
    }
    const SharedPath parent = path.Parent();
    CreateFolder(parent);
    const auto parentFolder = m_folders.find(parent);
    if (parentFolder == m_folders.end()) {
        throw SynchronizationException("Failed to create file " + MemoryCatalogQuoted(path) +
                                           " because of missing parent.", 100);
    }
    auto file = std::make_shared<MemoryCatalogFile>(path);
    m_files.emplace(path, file);
    parentFolder->second->Children().insert(file);
    return file;
}

void MemoryCatalogStorage::RemoveFile(const SharedPath& path) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto found = m_files.find(path);
    if (found == m_files.end()) {
        throw ResourceNotFoundException("Failed to remove file. File " + MemoryCatalogQuoted(path) +
                                        " does not exist.");
    }
    const auto parent = m_folders.find(path.Parent());
    if (parent == m_folders.end()) {
        throw SynchronizationException("Failed to remove file. Parent directory " +
                                           MemoryCatalogQuoted(path.Parent()) + " does not exist.", 100);
    }
    // The file is unlinked from its parent's set as well as the map, or List would still show it.
    parent->second->Children().erase(found->second);
    m_files.erase(found);
}

void MemoryCatalogStorage::RemoveFolder(const SharedPath& path) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto found = m_folders.find(path);
    if (found == m_folders.end()) {
        throw ResourceNotFoundException("Failed to remove folder. Folder " + MemoryCatalogQuoted(path) +
                                        " does not exist.");
    }
    // The root stays: nothing could be created in a tree without it.
    if (path.Leaf().empty()) throw SynchronizationException("Failed to remove folder. The root cannot be removed.", 225);
    const auto parent = m_folders.find(path.Parent());
    if (parent == m_folders.end()) {
        throw SynchronizationException("Failed to remove folder. Parent directory " +
                                           MemoryCatalogQuoted(path.Parent()) + " does not exist.", 100);
    }
    // Only an empty folder is removed (code 240). Unlike RenameFolder's overwrite, this never
    // deletes contents.
    if (!found->second->Children().empty()) {
        throw SynchronizationException("Failed to delete non-empty folder " + MemoryCatalogQuoted(path), 240);
    }
    parent->second->Children().erase(found->second);
    m_folders.erase(found);
}

void MemoryCatalogStorage::RenameFile(const SharedPath& from, const SharedPath& to) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto found = m_files.find(from);
    if (found == m_files.end()) {
        throw ResourceNotFoundException("Failed to rename file. File " + MemoryCatalogQuoted(from) +
                                        " does not exist.");
    }
    if (m_folders.count(to) != 0) {
        throw SynchronizationException("Failed to rename file " + MemoryCatalogQuoted(from) + " to  " +
                                           MemoryCatalogQuoted(to) + ". The target name is already used by a folder.",
                                       226);
    }
    const auto oldParent = m_folders.find(from.Parent());
    if (oldParent == m_folders.end()) {
        throw SynchronizationException("Failed to rename file. Parent directory " +
                                           MemoryCatalogQuoted(from.Parent()) + " does not exist.", 226);
    }
    // The checks come before this shortcut, so renaming a file onto itself still fails when its
    // parent folder is missing.
    if (from == to) return;
    std::shared_ptr<MemoryCatalogFile> file = found->second;
    // An existing file of the target name is replaced, as a writer's Close needs.
    if (m_files.count(to) != 0) RemoveFile(to);
    // The same object is unlinked and re-keyed. CreateFolder then builds the target's parent chain
    // if it is absent, so renaming into a new folder creates that folder.
    oldParent->second->Children().erase(file);
    m_files.erase(from);
    file->SetPath(to);
    m_files.emplace(to, file);
    CreateFolder(to.Parent());
    m_folders.at(to.Parent())->Children().insert(file);
}

void MemoryCatalogStorage::RemoveTree(const std::shared_ptr<MemoryCatalogFolder>& folder) {
    // Iterates over a copy of the children set. Descendants' map entries are erased depth first,
    // while the folder's own map entry and its link in its parent are left to the caller.
    for (const auto& child : std::set<std::shared_ptr<MemoryCatalogItem>>(folder->Children())) {
        if (child->IsDirectory()) {
            RemoveTree(std::static_pointer_cast<MemoryCatalogFolder>(child));
            m_folders.erase(child->GetPath());
        } else {
            m_files.erase(child->GetPath());
        }
    }
    folder->Children().clear();
}

void MemoryCatalogStorage::RenameFolder(const SharedPath& from, const SharedPath& to, bool overwrite) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto found = m_folders.find(from);
    if (found == m_folders.end()) {
        throw ResourceNotFoundException("Failed to rename folder. Directory " + MemoryCatalogQuoted(from) +
                                        " does not exist.");
    }
    // Without overwrite, a file or folder at `to` fails the call. With overwrite, both are
    // replaced further down.
    if (!overwrite && m_files.count(to) != 0) {
        throw SynchronizationException("Failed to rename folder from " + MemoryCatalogQuoted(from) + " to " +
                                           MemoryCatalogQuoted(to) + ". The target name is already used by a file.",
                                       100);
    }
    if (!overwrite && m_folders.count(to) != 0) {
        throw TargetResourceAlreadyExistsException("Directory " + MemoryCatalogQuoted(to) + " already exists.", 226);
    }
    // Refuses to move the root (empty leaf) or to move a folder into itself. From a/b, the targets
    // a/b and a/b/c lie within it and fail, but a/bc does not.
    if (from.Leaf().empty() || MemoryCatalogIsWithin(to, from)) {
        throw SynchronizationException("Failed to rename folder from " + MemoryCatalogQuoted(from) + " to " +
                                           MemoryCatalogQuoted(to) + ". The target lies inside the folder.",
                                       226);
    }
    const auto oldParent = m_folders.find(from.Parent());
    if (oldParent == m_folders.end()) {
        throw SynchronizationException("Failed to rename folder. Parent directory " +
                                           MemoryCatalogQuoted(from.Parent()) + " does not exist.", 100);
    }
    std::shared_ptr<MemoryCatalogFolder> folder = found->second;
    // With overwrite an entry of the target name, with its content, gives way.
    if (const auto existing = m_folders.find(to); existing != m_folders.end()) {
        const std::shared_ptr<MemoryCatalogFolder> replaced = existing->second;
        RemoveTree(replaced);
        m_folders.erase(existing);
        if (auto parent = m_folders.find(to.Parent()); parent != m_folders.end()) parent->second->Children().erase(replaced);
    }
    if (m_files.count(to) != 0) RemoveFile(to);
    oldParent->second->Children().erase(folder);
    // Every entry below the folder is keyed by its whole path: move them all.
    std::vector<std::shared_ptr<MemoryCatalogFolder>> folders;
    std::vector<std::shared_ptr<MemoryCatalogFile>> files;
    // The scan picks up `from` itself too, since a path lies within itself. Children sets need no
    // change: they hold the same objects ordered by pointer, so SetPath leaves them valid.
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        if (MemoryCatalogIsWithin(it->first, from)) {
            folders.push_back(it->second);
            it = m_folders.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_files.begin(); it != m_files.end();) {
        if (MemoryCatalogIsWithin(it->first, from)) {
            files.push_back(it->second);
            it = m_files.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& moved : folders) {
        moved->SetPath(MemoryCatalogMoved(moved->GetPath(), from, to));
        m_folders.emplace(moved->GetPath(), moved);
    }
    for (const auto& moved : files) {
        moved->SetPath(MemoryCatalogMoved(moved->GetPath(), from, to));
        m_files.emplace(moved->GetPath(), moved);
    }
    // Only the moved folder needs linking into its new parent, which is created with its ancestors
    // if absent. Its descendants keep their own child sets.
    CreateFolder(to.Parent());
    m_folders.at(to.Parent())->Children().insert(folder);
}

bool MemoryCatalogStorage::GetFileInfo(const SharedPath& path, FileInfo& info) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::shared_ptr<MemoryCatalogItem> item;
    // A file is looked up before a folder of the same path.
    if (const auto file = m_files.find(path); file != m_files.end()) {
        item = file->second;
    } else if (const auto folder = m_folders.find(path); folder != m_folders.end()) {
        item = folder->second;
    }
    if (!item) return false;
    QUINDLE_ASSERT(path.Leaf() == item->GetName());
    info = MemoryCatalogInfo(*item);
    return true;
}

namespace MemoryCatalogSharedRoot {

std::shared_ptr<MemoryCatalogStorage> Acquire() {
    std::lock_guard<std::recursive_mutex> lock(g_memoryCatalogSharedLock);
    // The first Acquire creates the tree. Later calls return that same tree until Release drops
    // it.
    if (!g_memoryCatalogSharedRoot) g_memoryCatalogSharedRoot = std::make_shared<MemoryCatalogStorage>();
    return g_memoryCatalogSharedRoot;
}

void Release(const std::shared_ptr<MemoryCatalogStorage>& storage) {
    std::lock_guard<std::recursive_mutex> lock(g_memoryCatalogSharedLock);
    if (!g_memoryCatalogSharedRoot) {
        LogRecordStart(LogLevel::Error) << "MemoryCatalog: trying to release non-existent catalog.";
        return;
    }
    // A use count of 2 means the global and the caller's pointer are the only owners, so the tree
    // is dropped and the next Acquire builds an empty one. While other catalogs or writers hold
    // the storage, it stays.
    if (g_memoryCatalogSharedRoot == storage && g_memoryCatalogSharedRoot.use_count() == 2) {
        g_memoryCatalogSharedRoot.reset();
    }
}

}  // namespace MemoryCatalogSharedRoot

MemoryCatalog::MemoryCatalog(bool shared, int64_t defaultChunk)
    : m_storage(shared ? MemoryCatalogSharedRoot::Acquire() : std::make_shared<MemoryCatalogStorage>()),
      m_shared(shared),
      m_defaultChunk(defaultChunk) {}

MemoryCatalog::~MemoryCatalog() {
    if (m_shared) MemoryCatalogSharedRoot::Release(m_storage);
}

bool MemoryCatalog::FolderExists(const SharedPath& path) {
    FileInfo ignored;
    // True for any entry at the path, a file as well as a folder, since GetFileInfo finds both.
    return m_storage->GetFileInfo(path, ignored);
}

DataStreamPtr MemoryCatalog::CreateFileReader(const SharedPath& path) {
    std::lock_guard<std::recursive_mutex> lock(m_storage->Lock());
    // The lookup runs under the storage lock. GetFile throws ResourceNotFoundException when no
    // file exists at the path.
    return std::make_shared<MemoryCatalogReadStream>(m_storage->GetFile(path, false));
}

DataStreamPtr MemoryCatalog::CreateFileWriter(const SharedPath& path) {
    std::lock_guard<std::recursive_mutex> lock(m_storage->Lock());
    // The data goes to a temporary beside the target, named by WriterTemporaryName from "~" and
    // the leaf. GetFile creates it and its parent folders, or returns it if it is already present.
    // The target is untouched until the writer's Close.
    const SharedPath temporary = path.Parent() / WriterTemporaryName("~", path.Leaf());
    auto file = m_storage->GetFile(temporary, true);
    return std::make_shared<MemoryCatalogWriteStream>(m_storage, std::move(file), path, temporary, m_defaultChunk);
}
