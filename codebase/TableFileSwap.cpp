/*
 * Makes two kinds of table file change survivable across a crash by way of a small journal file.
 * ReplaceTableFiles and RewriteDataHeader each lock the data file, write a checksummed journal,
 * apply the change with ApplyReplace or ApplyHeader and remove the journal. Both apply steps can
 * run again on a half-done state and reach the same result. That is what lets RecoverTableFiles
 * replay a journal found after a crash; with no journal, it discards the copy's files instead.
 */
#include "codebase/TableFileSwap.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"
#include "core/logging/Crc.h"

namespace tablefiles {
namespace {

// A journal holds the magic, a kind byte (R or H), a 32-bit little-endian payload length, the
// payload, and a CRC-32 of every byte before the CRC. kFrame counts the 13 bytes besides the
// payload, so the payload "de/new_t" makes a 21-byte file.
constexpr char kMagic[4] = {'Q', 'S', 'W', '1'};
constexpr uint8_t kReplace = 'R';
constexpr uint8_t kHeader = 'H';
constexpr char kSuffixes[] = {'d', 'e', 'x'};
// magic, kind, payload length ... CRC-32
constexpr size_t kFrame = 4 + 1 + 4 + 4;

struct Journal {
    uint8_t kind = 0;
    std::vector<uint8_t> payload;
};

uint32_t CrcOf(const std::vector<uint8_t>& bytes, size_t length) {
    Crc32 crc;
    crc.process_bytes(bytes.data(), length);
    return crc.checksum();
}

// The journal is written under ".tmp", synced and renamed, so the journal path holds either
// nothing or a whole journal. Syncing the folder makes the rename itself last through a crash.
void WriteJournal(xbase::IFileSystem& fileSystem, const std::string& path, const Journal& journal) {
    std::vector<uint8_t> bytes(kMagic, kMagic + 4);
    bytes.push_back(journal.kind);
    bytes.resize(bytes.size() + 4);
    xbase::StoreLe32(bytes.data() + 5, static_cast<uint32_t>(journal.payload.size()));
    bytes.insert(bytes.end(), journal.payload.begin(), journal.payload.end());
    const uint32_t crc = CrcOf(bytes, bytes.size());
    bytes.resize(bytes.size() + 4);
    xbase::StoreLe32(bytes.data() + bytes.size() - 4, crc);

    const std::string temporary = path + ".tmp";
    {
        std::unique_ptr<xbase::IFile> file = fileSystem.Create(temporary);
        file->Write(0, bytes.data(), bytes.size());
        file->Sync();
    }
    fileSystem.Rename(temporary, path);
    fileSystem.SyncFolderOf(path);
}

Journal ReadJournal(xbase::IFileSystem& fileSystem, const std::string& path) {
    std::unique_ptr<xbase::IFile> file = fileSystem.Open(path, false);
    if (!file) {
        xbase::Fail(xbase::ErrorCode::OpenFile, path);
    }
    const uint64_t size = file->Size();
    // Fewer than 13 bytes cannot hold a frame, and anything above 1 MiB is refused before it is
    // read into memory.
    if (size < kFrame || size > (1u << 20)) {
        xbase::Fail(xbase::ErrorCode::DataCorrupt, path + ": a conversion journal of " + std::to_string(size) + " bytes");
    }
    std::vector<uint8_t> bytes(size);
    xbase::ReadExactly(*file, 0, bytes.data(), bytes.size(), static_cast<int32_t>(xbase::ErrorCode::DataCorrupt));
    const uint32_t length = xbase::LoadLe32(bytes.data() + 5);
    // The magic, a length that covers exactly the bytes between frame header and CRC, and the CRC
    // must all agree; otherwise the journal fails as damaged instead of being half applied.
    if (!std::equal(kMagic, kMagic + 4, bytes.begin()) || length != size - kFrame ||
        xbase::LoadLe32(bytes.data() + size - 4) != CrcOf(bytes, size - 4)) {
        xbase::Fail(xbase::ErrorCode::DataCorrupt, path + ": the conversion journal is damaged");
    }
    Journal journal;
    journal.kind = bytes[4];
    journal.payload.assign(bytes.begin() + 9, bytes.end() - 4);
    return journal;
}

// Renames from over to; a file already moved (by another process
// finishing the same journal) is no failure.
void MoveOver(xbase::IFileSystem& fileSystem, const std::string& from, const std::string& to) {
    try {
        fileSystem.Rename(from, to);
    } catch (const xbase::EngineError&) {
        // The failure is rethrown only if the source is still there; a missing source means the
        // rename already happened.
        if (fileSystem.Exists(from)) {
            throw;
        }
    }
}

// Can be replayed. For each suffix, a copy file that is present is moved. An absent suffix that
// the journal did not list means the copy lacks that component, so the table's file is removed. An
// absent suffix that was listed has already been moved. Example: components "d" moves new_t.d over
// t.d and removes t.e and t.x.
void ApplyReplace(xbase::IFileSystem& fileSystem, const std::string& folder, const std::string& table,
                  const std::string& copy, const std::string& copyComponents) {
    for (char suffix : kSuffixes) {
        const std::string from = ComponentPath(folder, copy, suffix);
        const std::string to = ComponentPath(folder, table, suffix);
        if (fileSystem.Exists(from)) {
            MoveOver(fileSystem, from, to);
        } else if (copyComponents.find(suffix) == std::string::npos) {
            fileSystem.Remove(to);
        }
    }
    fileSystem.SyncFolderOf(ComponentPath(folder, table, 'd'));
}

void ApplyHeader(xbase::IFileSystem& fileSystem, const std::string& folder, const std::string& table,
                 const std::vector<uint8_t>& header) {
    const std::string dataPath = ComponentPath(folder, table, 'd');
    std::unique_ptr<xbase::IFile> data = fileSystem.Open(dataPath, true);
    if (!data) {
        xbase::Fail(xbase::ErrorCode::OpenFile, dataPath);
    }
    uint8_t lengths[4];
    xbase::ReadExactly(*data, 8, lengths, sizeof lengths, static_cast<int32_t>(xbase::ErrorCode::DataCorrupt));
    // Bytes 8 to 11 of the file hold its 16-bit header length and record length. The new header
    // must match both, so a 97-byte header is replaced only by a 97-byte header with the same
    // record length, and the records stay where they are.
    if (header.size() < 12 || xbase::LoadLe16(lengths) != header.size() ||
        xbase::LoadLe16(lengths + 2) != xbase::LoadLe16(header.data() + 10)) {
        xbase::Fail(xbase::ErrorCode::DataCorrupt, dataPath + ": the new header does not fit the file's layout");
    }
    data->Write(0, header.data(), header.size());
    data->Sync();
    fileSystem.Remove(ComponentPath(folder, table, 'x'));
    fileSystem.SyncFolderOf(dataPath);
}

// Once the journal's removal is made durable, the change counts as done; a crash before that
// replays the change at the next open.
void FinishJournal(xbase::IFileSystem& fileSystem, const std::string& path) {
    fileSystem.Remove(path);
    fileSystem.SyncFolderOf(path);
}

// An exclusive lock on the table's data file against other processes;
// null when the file does not exist.
std::unique_ptr<xbase::IFile> LockData(xbase::IFileSystem& fileSystem, const std::string& folder,
                                       const std::string& table, bool* locked) {
    // locked is true when there is no data file, because there is nothing to lock; otherwise it is
    // the TryLock result. Callers keep the returned file for their whole run.
    std::unique_ptr<xbase::IFile> data = fileSystem.Open(ComponentPath(folder, table, 'd'), true);
    *locked = !data || data->TryLock(true);
    return data;
}

}  // namespace

std::string ComponentPath(const std::string& folder, const std::string& table, char suffix) {
    return (std::filesystem::path(folder) / (table + "." + suffix)).string();
}

std::string JournalPath(const std::string& folder, const std::string& table) {
    return (std::filesystem::path(folder) / (table + ".swap")).string();
}

void ReplaceTableFiles(const std::string& folder, const std::string& table, const std::string& copy,
                       xbase::IFileSystem& fileSystem) {
    bool locked = false;
    const std::unique_ptr<xbase::IFile> lock = LockData(fileSystem, folder, table, &locked);
    // A table that has no data file passes this check; only the copy's data file is required.
    if (!locked) {
        xbase::Fail(xbase::ErrorCode::Locked, ComponentPath(folder, table, 'd'));
    }
    if (!fileSystem.Exists(ComponentPath(folder, copy, 'd'))) {
        xbase::Fail(xbase::ErrorCode::OpenFile, ComponentPath(folder, copy, 'd') + ": the converted table is missing");
    }
    std::string components;
    // Each copy file is synced before the journal commits to it. The suffixes found become the
    // journal's record of which components the copy has.
    for (char suffix : kSuffixes) {
        std::unique_ptr<xbase::IFile> file = fileSystem.Open(ComponentPath(folder, copy, suffix), true);
        if (file) {
            file->Sync();
            components.push_back(suffix);
        }
    }
    // The copy's components, "/", the copy's name.
    const std::string payload = components + "/" + copy;
    Journal journal;
    journal.kind = kReplace;
    journal.payload.assign(payload.begin(), payload.end());
    const std::string path = JournalPath(folder, table);
    WriteJournal(fileSystem, path, journal);
    ApplyReplace(fileSystem, folder, table, copy, components);
    FinishJournal(fileSystem, path);
}

void RewriteDataHeader(const std::string& folder, const std::string& table, const std::vector<uint8_t>& header,
                       xbase::IFileSystem& fileSystem) {
    bool locked = false;
    const std::unique_ptr<xbase::IFile> lock = LockData(fileSystem, folder, table, &locked);
    // A header rewrite needs the data file itself: a missing file fails as OpenFile, and a lock
    // held elsewhere fails as Locked.
    if (!lock || !locked) {
        xbase::Fail(lock ? xbase::ErrorCode::Locked : xbase::ErrorCode::OpenFile, ComponentPath(folder, table, 'd'));
    }
    Journal journal;
    journal.kind = kHeader;
    journal.payload = header;
    const std::string path = JournalPath(folder, table);
    WriteJournal(fileSystem, path, journal);
    ApplyHeader(fileSystem, folder, table, header);
    FinishJournal(fileSystem, path);
}

std::string RecoverTableFiles(const std::string& folder, const std::string& table, const std::string& copy,
                              xbase::IFileSystem& fileSystem) {
    // The usual case costs a few lookups and needs no write access.
    const std::string journalPath = JournalPath(folder, table);
    // Only existence checks happen here, so opening a table with nothing left over takes no lock.
    bool anything = fileSystem.Exists(journalPath) || fileSystem.Exists(journalPath + ".tmp");
    for (char suffix : kSuffixes) {
        anything = anything || fileSystem.Exists(ComponentPath(folder, copy, suffix));
    }
    if (!anything) {
        return "";
    }
    bool locked = false;
    const std::unique_ptr<xbase::IFile> lock = LockData(fileSystem, folder, table, &locked);
    if (!locked) {
        return "";
    }
    const std::string path = JournalPath(folder, table);
    std::string done;
    // A leftover ".tmp" never became the journal, so the change it describes never began and the
    // file is only dropped.
    if (fileSystem.Exists(path + ".tmp")) {
        fileSystem.Remove(path + ".tmp");
        done = "unfinished journal removed";
    }
    if (fileSystem.Exists(path)) {
        const Journal journal = ReadJournal(fileSystem, path);
        const std::string payload(journal.payload.begin(), journal.payload.end());
        // A replace journal is applied only when it names this copy; anything else that is not a
        // header journal fails as corrupt.
        if (journal.kind == kReplace && payload.find('/') != std::string::npos &&
            payload.substr(payload.find('/') + 1) == copy) {
            ApplyReplace(fileSystem, folder, table, copy, payload.substr(0, payload.find('/')));
            done = "replacement by the converted copy \"" + copy + "\" finished";
        } else if (journal.kind == kHeader) {
            ApplyHeader(fileSystem, folder, table, journal.payload);
            done = "rewrite of the header finished";
        } else {
            xbase::Fail(xbase::ErrorCode::DataCorrupt, path + ": the conversion journal names another change");
        }
        FinishJournal(fileSystem, path);
        return done;
    }
    // With no journal the swap never committed, so the table's own files are whole and only the
    // copy's partial files are removed.
    bool removed = false;
    for (char suffix : kSuffixes) {
        const std::string leftover = ComponentPath(folder, copy, suffix);
        if (fileSystem.Exists(leftover)) {
            fileSystem.Remove(leftover);
            removed = true;
        }
    }
    if (removed) {
        fileSystem.SyncFolderOf(path);
        done = "unfinished converted copy \"" + copy + "\" removed";
    }
    return done;
}

}  // namespace tablefiles
