/*
 * Opens, creates, removes and lists cabinet files in a catalog laid out as two levels of item
 * folders, and keeps a per-folder mark list for each kind of mark. Marking loads a folder's list
 * once into that list's cache and adds entries. It then rewrites each changed folder's list: the
 * text goes to a temporary file, is read back, becomes a ".new" file, and finally replaces the
 * target. Loading takes the target first, then a ".new" file left by an interrupted rewrite, and
 * otherwise converts legacy root-folder markers. A decorator maps a cabinet whose defragmentation
 * was requested to its defragmented form when the plain file is absent.
 */
#include "storage/cabinets/CabinetLocator.h"

#include <algorithm>
#include <boost/thread/thread.hpp>
#include <ctime>
#include <tuple>
#include <utility>

#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "storage/cabinets/CabinetNames.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/MemoryStreamFactories.h"
#include "storage/catalog/RemoveFolderRecursively.h"

namespace {

// The attempts limit for most retry helpers here. Existence checks in LoadMarkList use 1 and
// RemoveAllCabinets uses DefaultAttemptsLimit.
constexpr uint64_t kLocatorAttempts = 3;
// Renaming a cabinet aside is worth a few tries, never an endless loop.
constexpr uint64_t kCorruptedRenameAttempts = 3;
const char* const kCorruptedPrefix = "corrupted_";
// A mark list's new text once it was read back whole, before it replaces the list.
const char* const kWholeListSuffix = ".new";

// Owns the vector and yields its items in order; after the last item, Next returns false on every
// call.
class CabinetVectorIterator : public IForwardIterator<CabinetInfo> {
public:
    explicit CabinetVectorIterator(std::vector<CabinetInfo> cabinets) : m_cabinets(std::move(cabinets)) {}
    bool Next(CabinetInfo& item) override {
        if (m_next >= m_cabinets.size()) return false;
        item = m_cabinets[m_next++];
        return true;
    }

private:
    std::vector<CabinetInfo> m_cabinets;
    size_t m_next = 0;
};

void AssertCabinetBlockType(const CabinetInfo& cabinet) {
    // Only asserts: the caller goes on with an undefined block type either way.
    QUINDLE_ASSERT(cabinet.BlockType != BlockType::Undefined);
    (void)cabinet;
}

// A missing folder lists as empty.
std::vector<FileInfo> ListCabinetFolder(ICatalog& catalog, const SharedPath& folder) {
    try {
        // Only ResourceNotFoundException becomes an empty list. Other failures, after three
        // attempts, reach EnumerateCabinets.
        return ListWithRetries(catalog, folder, kLocatorAttempts);
    } catch (const ResourceNotFoundException&) {
        return {};
    }
}

// An unset location sorts before every set one.
std::pair<bool, std::string> CabinetLocationKey(const CabinetInfo& c) {
    // false sorts before true, so unset locations come first and compare equal to each other on
    // the empty string.
    const bool set = c.Location.IsPresent() && c.Location.Value().IsSpecified();
    return {set, set ? c.Location.Value().Get() : std::string()};
}

bool CabinetOrder(const CabinetInfo& a, const CabinetInfo& b) {
    auto key = [](const CabinetInfo& c) {
        // Compares field by field: id first, then timestamp, and so on. Two cabinets with equal
        // ids are ordered by timestamp, which makes the sorted result independent of listing
        // order.
        return std::make_tuple(c.Id.Value(), c.Timestamp, int32_t(c.BlockType), c.Size, CabinetLocationKey(c),
                               c.Flags.ToRaw(), c.SessionId.Value());
    };
    return key(a) < key(b);
}

std::string ReadCatalogText(ICatalog& catalog, const SharedPath& path) {
    DataStreamPtr reader = CreateFileReaderWithRetries(catalog, path, kLocatorAttempts);
    // The whole file is read into memory, sized by the reader's occupied size, and the reader is
    // closed quietly afterwards.
    const int64_t size = int64_t(reader->GetOccupiedSize());
    const auto bytes = DownloadStreamToMemory(reader, size, path.Leaf(), 1);
    CloseStreamQuietly(reader, 0);
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

std::string GetCabinetPath(const CabinetInfo& cabinet) {
    return GetCabinetItemFolder(cabinet) + "/" + CabinetFileName::ToString(cabinet);
}

CabinetLocator::CabinetLocator(CatalogPtr catalog) : m_catalog(std::move(catalog)) {
    // Each entry holds the list file, whether a missing list converts legacy markers, the marker
    // or rename prefix, and an empty cache. Cleaned and ToBeCleaned share "cleaned_", but only
    // Cleaned converts; Extra neither converts nor renames.
    m_marks[CabinetMark::Cleaned] = {"cleaned.txt", true, "cleaned_", {}};
    m_marks[CabinetMark::Missing] = {"missing.txt", true, "missing_", {}};
    m_marks[CabinetMark::Extra] = {"extra.txt", false, "", {}};
    m_marks[CabinetMark::Corrupted] = {"corrupted.txt", true, kCorruptedPrefix, {}};
    m_marks[CabinetMark::ToBeCleaned] = {"to_be_cleaned.txt", false, "cleaned_", {}};
}

DataStreamPtr CabinetLocator::OpenCabinet(const CabinetInfo& cabinet) {
    AssertCabinetBlockType(cabinet);
    return CreateFileReaderWithRetries(*m_catalog, SharedPath(GetCabinetPath(cabinet)), kLocatorAttempts);
}

DataStreamPtr CabinetLocator::CreateCabinet(const CabinetInfo& cabinet) {
    AssertCabinetBlockType(cabinet);
    const std::string path = GetCabinetPath(cabinet);
    try {
        // Unauthorized and no-connection failures pass through as they are. Any other
        // std::exception is rethrown as CabinetLocatorException naming the path.
        return CreateFileWriterWithRetries(*m_catalog, SharedPath(path), kLocatorAttempts);
    } catch (const UnauthorizedException&) {
        throw;
    } catch (const NoConnectionException&) {
        throw;
    } catch (const std::exception& failure) {
        throw CabinetLocatorException("Failed to create cabinet " + path + ": " + failure.what());
    }
}

void CabinetLocator::RemoveCabinet(const CabinetInfo& cabinet) {
    AssertCabinetBlockType(cabinet);
    RemoveFileWithRetries(*m_catalog, SharedPath(GetCabinetPath(cabinet)), kLocatorAttempts);
}

CabinetLocator::CabinetMarkList* CabinetLocator::FindMarkList(CabinetMark mark) {
    const auto found = m_marks.find(mark);
    // An unknown mark asserts and yields null, and every caller then returns false.
    QUINDLE_ASSERT(found != m_marks.end());
    return found == m_marks.end() ? nullptr : &found->second;
}

bool CabinetLocator::MarkCabinet(const CabinetInfo& cabinet, CabinetMark mark) { return Mark({cabinet}, mark); }

void CabinetLocator::MarkCabinets(const std::vector<CabinetInfo>& cabinets, CabinetMark mark) {
    Mark(cabinets, mark);
}

bool CabinetLocator::Mark(const std::vector<CabinetInfo>& cabinets, CabinetMark mark) {
    CabinetMarkList* list = FindMarkList(mark);
    if (list == nullptr) return false;
    std::set<std::string> changed;
    for (const auto& cabinet : cabinets) {
        AssertCabinetBlockType(cabinet);
        const std::string name = CabinetFileName::ToString(cabinet);
        const std::string folder = GetCabinetItemFolder(cabinet);
        MarkedCabinetSet& entries = LoadMarkList(*list, folder);
        // A cabinet whose entry is already present is skipped: it is neither renamed again nor
        // counted as a change.
        if (entries.count(MarkedCabinetEntry{name, 0, 0}) != 0) continue;
        // Only the corrupted mark renames the file itself, to "corrupted_" plus its name in the
        // same folder. A rename that still fails after three tries is logged, and the cabinet is
        // listed anyway.
        if (list->prefix == kCorruptedPrefix) {
            try {
                RenameMarkerWithRetries(*m_catalog, SharedPath(folder + "/" + name),
                                        SharedPath(folder + "/" + kCorruptedPrefix + name), kCorruptedRenameAttempts);
            } catch (const std::exception& failure) {
                LogRecordStart(LogLevel::Warning) << "Can't rename cabinet to corrupted. File: " << name
                                                  << ", path: " << folder << ": " << failure.what();
            }
        }
        // The entry records the cabinet's size and the current time in seconds.
        entries.insert(MarkedCabinetEntry{name, cabinet.Size, int64_t(std::time(nullptr))});
        changed.insert(folder);
    }
    // Each changed folder is written once, after all cabinets are handled. cache.at cannot miss,
    // because LoadMarkList put every folder it saw into the cache.
    for (const auto& folder : changed) WriteMarkList(*list, folder, list->cache.at(folder));
    // false for empty input or when every cabinet was already marked; true when at least one list
    // was rewritten.
    return !changed.empty();
}

bool CabinetLocator::IsCabinetMarked(const CabinetInfo& cabinet, CabinetMark mark) {
    AssertCabinetBlockType(cabinet);
    CabinetMarkList* list = FindMarkList(mark);
    if (list == nullptr) return false;
    const MarkedCabinetSet& entries = LoadMarkList(*list, GetCabinetItemFolder(cabinet));
    return entries.count(MarkedCabinetEntry{CabinetFileName::ToString(cabinet), 0, 0}) != 0;
}

MarkedCabinetSet& CabinetLocator::LoadMarkList(CabinetMarkList& list, const std::string& itemFolder) {
    // Each folder's list is read from the catalog at most once per locator; later changes made by
    // others are not seen.
    const auto cached = list.cache.find(itemFolder);
    if (cached != list.cache.end()) return cached->second;
    const SharedPath path(itemFolder + "/" + list.fileName);
    const SharedPath whole(itemFolder + "/" + list.fileName + kWholeListSuffix);
    MarkedCabinetSet entries;
    if (FileExistsWithRetries(*m_catalog, path, 1)) {
        entries = ParseMarkList(ReadCatalogText(*m_catalog, path));
    } else if (FileExistsWithRetries(*m_catalog, whole, 1)) {
        // A rewrite stopped between removing the old list and renaming the
        // new one, which was read back whole: take it. A ".tmp" file alone
        // may be the rest of a write that died, and is never read.
        entries = ParseMarkList(ReadCatalogText(*m_catalog, whole));
        // Rewriting promotes the ".new" text to the target name, so the next fresh load finds the
        // normal file.
        WriteMarkList(list, itemFolder, entries);
    } else {
        LogRecordStart(LogLevel::Warning) << "Info file " << path.String() << " is absent.";
        // Only Cleaned, Missing and Corrupted convert. Whatever set results, even an empty one, is
        // cached, so a later load of this folder does not read the catalog again.
        if (list.convertsLegacyMarkers) ConvertLegacyMarkers(list, itemFolder, entries);
    }
    return list.cache.emplace(itemFolder, std::move(entries)).first->second;
}

// Older tools marked a cabinet by a root folder named prefix + file name.
void CabinetLocator::ConvertLegacyMarkers(const CabinetMarkList& list, const std::string& itemFolder,
                                          MarkedCabinetSet& entries) {
    // Looks only at folders in the catalog root. Each one whose name starts with the prefix
    // becomes an entry: "missing_" plus a file name yields that file name, with size and time 0.
    CreateFolderWithRetries(*m_catalog, SharedPath(itemFolder), kLocatorAttempts);
    std::vector<std::string> markers;
    for (const auto& entry : ListWithRetries(*m_catalog, SharedPath(), kLocatorAttempts)) {
        if (!entry.IsDirectory || entry.Name.rfind(list.prefix, 0) != 0) continue;
        markers.push_back(entry.Name);
        entries.insert(MarkedCabinetEntry{entry.Name.substr(list.prefix.size()), 0, 0});
    }
    // The list is written before the marker folders are removed, so a failed removal, which is
    // only logged, loses no mark.
    if (!entries.empty()) WriteMarkList(list, itemFolder, entries);
    for (const auto& marker : markers) {
        try {
            RemoveFolderWithRetries(*m_catalog, SharedPath(marker), kLocatorAttempts);
        } catch (const RetryableActionException& failure) {
            LogRecordStart(LogLevel::Debug) << "Can not remove folder " << marker << ": " << failure.what();
        }
    }
}

void CabinetLocator::WriteMarkList(const CabinetMarkList& list, const std::string& itemFolder,
                                   const MarkedCabinetSet& entries) {
    // The item folder is created first, so the temporary file has a folder to go into.
    CreateFolderWithRetries(*m_catalog, SharedPath(itemFolder), kLocatorAttempts);
    // The whole text goes to a temporary file first, so that a broken write
    // never leaves a half list in place of the old one.
    const SharedPath target(itemFolder + "/" + list.fileName);
    const SharedPath temporary(itemFolder + "/" + list.fileName + ".tmp");
    const SharedPath whole(itemFolder + "/" + list.fileName + kWholeListSuffix);
    const std::string text = FormatMarkList(entries);
    DataStreamPtr writer = CreateFileWriterWithRetries(*m_catalog, temporary, kLocatorAttempts);
    const DataStreamPtr reader = MakeMemoryReadStream(text);
    try {
        TransferWithRetries(reader, writer, OptionalByteCount(int64_t(text.size())), kLocatorAttempts);
        CloseStreamWithRetries(writer, kLocatorAttempts);
    } catch (...) {
        CloseStreamQuietly(writer, 0);
        throw;
    }
    // A write that died on a remote catalog can leave part of the text:
    // only a temporary file read back whole goes on, under the name that
    // says so.
    if (ReadCatalogText(*m_catalog, temporary) != text) {
        throw GeneralSynchronizationException("Info file " + temporary.String() + " was not written whole.", 222);
    }
    // A ".new" file left by an earlier run is removed so the rename has a free name to land on.
    if (FileExistsWithRetries(*m_catalog, whole, kLocatorAttempts)) {
        RemoveFileWithRetries(*m_catalog, whole, kLocatorAttempts);
    }
    RunRetryable<RetryableActionException>([&] { m_catalog->RenameFile(temporary, whole); }, NoRetryHook{},
                                           kLocatorAttempts);
    // Not every catalog renames onto an existing file: the old list goes
    // first, and a load that finds only the whole new list takes that one.
    if (FileExistsWithRetries(*m_catalog, target, kLocatorAttempts)) {
        RemoveFileWithRetries(*m_catalog, target, kLocatorAttempts);
    }
    RunRetryable<RetryableActionException>([&] { m_catalog->RenameFile(whole, target); }, NoRetryHook{},
                                           kLocatorAttempts);
}

bool CabinetLocator::GetCabinetSize(const CabinetInfo& cabinet, int64_t* size) {
    FileInfo info;
    // false when no file info is found. The size is written only when a pointer is given.
    if (!GetFileInfoWithRetries(*m_catalog, SharedPath(GetCabinetPath(cabinet)), info, kLocatorAttempts)) {
        return false;
    }
    if (size != nullptr) *size = int64_t(info.Size);
    return true;
}

std::vector<CabinetInfo> CabinetLocator::WalkCabinets(const std::shared_ptr<ICabinetEnumerationObserver>& observer) {
    std::vector<CabinetInfo> cabinets;
    // Walks root, then first-level item folders, then second-level item folders, and takes each
    // parsable file name in the second level as a cabinet. Anything not a directory with an
    // item-folder name is skipped at the first two levels.
    for (const auto& first : ListCabinetFolder(*m_catalog, SharedPath())) {
        if (!first.IsDirectory || !IsCabinetItemFolderName(first.Name)) continue;
        for (const auto& second : ListCabinetFolder(*m_catalog, SharedPath(first.Name))) {
            if (!second.IsDirectory || !IsCabinetItemFolderName(second.Name)) continue;
            const auto entries = ListCabinetFolder(*m_catalog, SharedPath(first.Name + "/" + second.Name));
            // Interruption points around each folder let a boost thread interrupt stop the walk
            // between listings.
            boost::this_thread::interruption_point();
            // The count given to the observer is every entry in the folder, including ones that
            // are not cabinets.
            if (observer) observer->OnFolderListed(second, entries.size());
            for (const auto& entry : entries) {
                CabinetInfo cabinet;
                if (entry.IsDirectory || !CabinetFileName::Parse(entry.Name, cabinet)) continue;
                QUINDLE_ASSERT(entry.GetExistence() == FileInfo::ExistenceIndicator::Everywhere);
                cabinet.Size = int64_t(entry.Size);
                cabinets.push_back(cabinet);
                if (observer) observer->OnCabinetFound(cabinet);
            }
            boost::this_thread::interruption_point();
        }
    }
    // The observer sees cabinets in walk order; the returned vector is sorted by CabinetOrder.
    std::sort(cabinets.begin(), cabinets.end(), CabinetOrder);
    return cabinets;
}

std::unique_ptr<IForwardIterator<CabinetInfo>> CabinetLocator::EnumerateCabinets(
    SearchScope scope, const std::shared_ptr<ICabinetEnumerationObserver>& observer) {
    try {
        // The whole walk finishes before the iterator is returned.
        return std::make_unique<CabinetVectorIterator>(WalkCabinets(observer));
    } catch (const RetryableActionException& failure) {
        // A retryable failure is rethrown for AllLocations. For ReachableLocations it yields an
        // empty iterator, dropping any cabinets already found.
        if (scope == SearchScope::AllLocations) throw;
        QUINDLE_ASSERT(scope == SearchScope::ReachableLocations);
        LogRecordStart(LogLevel::Debug) << "[CabinetLocator] Location is not reachable, ignoring. Error: "
                                        << failure.what();
        return std::make_unique<CabinetVectorIterator>(std::vector<CabinetInfo>());
    }
}

void CabinetLocator::RemoveAllCabinets() {
    // Removes everything in the catalog root, not only cabinets: files, and folders recursively,
    // so the mark lists go too.
    for (const auto& entry : ListWithRetries(*m_catalog, SharedPath(), DefaultAttemptsLimit)) {
        if (entry.IsDirectory) {
            RemoveFolderRecursively(*m_catalog, SharedPath(entry.Name), DefaultAttemptsLimit);
        } else {
            RemoveFileWithRetries(*m_catalog, SharedPath(entry.Name), DefaultAttemptsLimit);
        }
    }
}

DefragmentedCabinetLocatorDecorator::DefragmentedCabinetLocatorDecorator(std::unique_ptr<ICabinetLocator> inner)
    : m_inner(std::move(inner)) {}

CabinetInfo DefragmentedCabinetLocatorDecorator::Resolve(const CabinetInfo& cabinet) {
    // Each call with a requested defragmentation costs one extra size lookup. The "_d" form is
    // used only when the plain file is absent.
    if (cabinet.IsDefragmentationRequested() && !m_inner->GetCabinetSize(cabinet, nullptr)) {
        return cabinet.AsDefragmented();
    }
    return cabinet;
}

DataStreamPtr DefragmentedCabinetLocatorDecorator::OpenCabinet(const CabinetInfo& cabinet) {
    return m_inner->OpenCabinet(Resolve(cabinet));
}

void DefragmentedCabinetLocatorDecorator::RemoveCabinet(const CabinetInfo& cabinet) {
    m_inner->RemoveCabinet(Resolve(cabinet));
}

bool DefragmentedCabinetLocatorDecorator::GetCabinetSize(const CabinetInfo& cabinet, int64_t* size) {
    // Tries the plain file first, then the defragmented one if defragmentation was requested,
    // writing the size of whichever is found.
    if (m_inner->GetCabinetSize(cabinet, size)) return true;
    if (!cabinet.IsDefragmentationRequested()) return false;
    return m_inner->GetCabinetSize(cabinet.AsDefragmented(), size);
}

std::unique_ptr<ICabinetLocator> CreateCabinetLocator(const CatalogPtr& catalog) {
    // The decorator owns the plain locator.
    return std::make_unique<DefragmentedCabinetLocatorDecorator>(std::make_unique<CabinetLocator>(catalog));
}
