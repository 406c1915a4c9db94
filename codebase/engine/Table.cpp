/*
 * Holds a table as its data, memo and index files and keeps them in step. Open and Create lock the
 * data file, then attach the memo file and load the index tags. The current record exists twice:
 * m_stored as on disk and m_buffer with pending edits. Moves run through the selected tag's tree;
 * every entry landed on is checked against its record, and damage rebuilds the tag and retries. An
 * edit becomes a whole new image that WriteImage commits: unique keys are checked first, and an
 * in-place write is preceded by the old image in the index's undo slot. Close flushes pages and
 * syncs, then writes the clean mark.
 */
#include "codebase/engine/Table.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/CompoundIndexFile.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/UndoSlot.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace xbase {

namespace {

// Stored tag names are the first 10 characters, uppercased.
constexpr size_t kStoredNameLength = 10;
// The longest tag name CreateTag accepts.
constexpr size_t kMaxTagName = 64;
// 4 MiB: the default page cache budget for a table's index. Close also uses it as the size limit
// for the index checksum.
constexpr size_t kTableCacheBudget = 4 << 20;
// Waiting inserts may reach this many cache budgets before WriteImage applies them.
constexpr size_t kPendingBudgets = 4;

// A function-local static, so SetDefaultIndexCacheBudget affects only tables constructed after the
// call; existing tables keep their m_cacheBudget.
size_t& TableDefaultCacheBudget() {
    static size_t budget = kTableCacheBudget;
    return budget;
}

bool IsIndexCorrupt(const EngineError& e) {
    return e.Error() == ErrorCode::IndexCorrupt;
}

// toupper is passed the byte as unsigned char, because a negative char value is not a valid
// argument.
std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

// Equal length and case-insensitive equal bytes; "Name" matches "NAME" but not "NAMES".
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Escapes every byte outside printable ASCII as \xNN, and escapes the backslash too, so the text
// is unambiguous. Key bytes 'A', 0x01 print as A\x01.
std::string Printable(const std::string& key) {
    std::string text;
    for (unsigned char c : key) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text.push_back(static_cast<char>(c));
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

// A tag entry that its record does not match: the index file was damaged
// in a way its structure checks cannot see (a changed key byte, a record
// number of another record).
struct DamagedEntry {
    std::string detail;
};

}  // namespace

// Folder "db" and name "T" give db/T.d, db/T.e and db/T.x. An empty folder leaves the bare names.
TableFiles TableFiles::InFolder(const std::string& folder, const std::string& name) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/') {
        base.push_back('/');
    }
    base += name;
    return TableFiles{base + ".d", base + ".e", base + ".x"};
}

// The budget is taken from the process default at construction time.
Table::Table(const TableFiles& files, OpenMode mode, IFileSystem& fileSystem)
    : m_files(files), m_mode(mode), m_fileSystem(fileSystem), m_cacheBudget(TableDefaultCacheBudget()) {}

void Table::SetDefaultIndexCacheBudget(size_t bytes) {
    TableDefaultCacheBudget() = bytes;
}

size_t Table::DefaultIndexCacheBudget() {
    return TableDefaultCacheBudget();
}

// A destructor must not throw, so a failing Close is logged and dropped.
Table::~Table() {
    try {
        Close();
    } catch (const std::exception& e) {
        LogRecordStart(LogLevel::Error) << "Closing table " << m_files.data << " failed: " << e.what();
    }
}

// A missing data file fails with OpenFile. The lock is exclusive for writing and shared for
// reading, so many readers can share a table but a writer excludes everyone. The locked IFile
// moves into the DataFile in Attach, which keeps the lock for the table's life.
std::unique_ptr<Table> Table::Open(const TableFiles& files, OpenMode mode, IFileSystem& fileSystem) {
    const bool writable = mode == OpenMode::ReadWrite;
    std::unique_ptr<IFile> data = fileSystem.Open(files.data, writable);
    if (!data) {
        Fail(ErrorCode::OpenFile, files.data + ": no such file");
    }
    if (!data->TryLock(writable)) {
        Fail(ErrorCode::Locked, files.data + (writable ? ": open elsewhere" : ": open elsewhere for writing"));
    }
    std::unique_ptr<Table> table(new Table(files, mode, fileSystem));
    if (writable) {
        // Left by a pack that did not finish; the data file itself is whole.
        fileSystem.Remove(files.data + ".pack");
    }
    table->Attach(std::move(data));
    return table;
}

// Fails if the data file exists. The header is built, then parsed back, so a bad field definition
// fails before any file is touched.
std::unique_ptr<Table> Table::Create(const TableFiles& files, const std::vector<FieldDefinition>& fields,
                                     const std::vector<TagDefinition>& tags, IFileSystem& fileSystem) {
    if (fileSystem.Exists(files.data)) {
        Fail(ErrorCode::CreateFile, files.data + ": the table exists already");
    }
    const std::vector<uint8_t> header = DataFile::BuildHeader(fields);
    const std::vector<Field> parsed = DataFile::ParseHeader(header, files.data);
    // Check every tag before any file is made.
    std::unique_ptr<Table> table(new Table(files, OpenMode::ReadWrite, fileSystem));
    std::vector<std::unique_ptr<Tag>> made;
    for (const TagDefinition& definition : tags) {
        std::unique_ptr<Tag> tag;
        {
            // Tags are checked against the parsed fields; the table's own
            // tags are made again on attach over its data file's fields.
            std::string stored = Upper(definition.name.substr(0, kStoredNameLength));
            tag = std::make_unique<Tag>(definition, stored, parsed);
        }
        for (const auto& other : made) {
            if (SameText(other->Definition().name, definition.name)) {
                Fail(ErrorCode::InvalidDefinition, "tag " + definition.name + " appears twice");
            }
        }
        made.push_back(std::move(tag));
    }

    // The data file is written under a temporary name; the memo and index files are made before it
    // gets its real name.
    const std::string temporary = files.data + ".new";
    std::unique_ptr<IFile> data = fileSystem.Create(temporary);
    if (!data->TryLock(true)) {
        Fail(ErrorCode::Locked, temporary);
    }
    try {
        data->Write(0, header.data(), header.size());
        data->Sync();
        if (std::any_of(parsed.begin(), parsed.end(), [](const Field& f) { return f.type == 'M'; })) {
            std::unique_ptr<IFile> memo = fileSystem.Create(files.memo);
            MemoFile::WriteEmpty(*memo);
            memo->Sync();
        }
        // A leftover index from an earlier table of the same name is removed, so the new table
        // starts without it.
        fileSystem.Remove(files.index);
        // The data file appears last: a table whose data file is missing
        // counts as not created.
        fileSystem.Rename(temporary, files.data);
        data->SetPath(files.data);
        fileSystem.SyncFolderOf(files.data);
    } catch (...) {
        try {
            fileSystem.Remove(temporary);
        } catch (...) {
        }
        throw;
    }
    // creating is true here, so Attach drops the repair notes that a fresh table would otherwise
    // log, such as an index created for the first time.
    table->Attach(std::move(data), true);
    for (const TagDefinition& definition : tags) {
        table->CreateTag(definition);
    }
    if (tags.empty()) {
        table->SaveIndex();
    }
    return table;
}

// Order matters. The data file opens first, told by IndexLeftOpen whether its record count may be
// stale. Memo fields then need the memo file, which a writer recreates empty if it is missing. The
// record buffers are sized before the index loads.
void Table::Attach(std::unique_ptr<IFile> data, bool creating) {
    const bool writable = m_mode == OpenMode::ReadWrite;
    m_data = DataFile::Open(std::move(data), writable, IndexLeftOpen());
    Note(m_data->Repairs());
    if (m_data->HasMemoFields()) {
        std::unique_ptr<IFile> memo = m_fileSystem.Open(m_files.memo, writable);
        if (!memo && writable) {
            memo = m_fileSystem.Create(m_files.memo);
            MemoFile::WriteEmpty(*memo);
            memo->Sync();
            Note("missing memo file created empty");
        }
        if (memo) {
            // The memo file scans the records for the highest block only when it was cut short and
            // opened for writing.
            m_memo = MemoFile::Open(std::move(memo), writable, [this] { return HighestMemoBlock(); });
            Note(m_memo->Repairs());
            // Every record write first syncs the memo file, so no record on disk points at memo
            // bytes that are not.
            m_data->SetBeforeRecordWrite([this] { m_memo->Sync(); });
        }
    }
    // Both buffers start as blanks of record length, the same image ClearPosition gives.
    m_buffer.assign(m_data->RecordLength(), ' ');
    m_stored = m_buffer;
    LoadIndex();
    if (writable && (m_indexChanged || !m_indexFile)) {
        // A fresh index file of ours right away: it carries the mark and
        // the undo slot that in-place writes need.
        SaveIndex();
    }
    if (creating) {
        m_repairs.clear();
    }
    if (!m_repairs.empty()) {
        LogRecordStart(LogLevel::Warning) << "Table " << m_files.data << ": " << m_repairs;
    }
}

// The highest memo block any record refers to; unreadable references
// count as none.
uint32_t Table::HighestMemoBlock() {
    // Reads every record, so the cost grows with the table. A memo reference that MemoBlock
    // refuses counts as block 0.
    std::vector<uint8_t> record(m_data->RecordLength());
    uint32_t highest = 0;
    for (uint32_t recno = 1; recno <= m_data->RecordCount(); ++recno) {
        m_data->ReadRaw(recno, record.data());
        for (const Field& f : m_data->Fields()) {
            if (f.type != 'M') {
                continue;
            }
            try {
                highest = std::max(highest, MemoBlock(f, record));
            } catch (const EngineError&) {
            }
        }
    }
    return highest;
}

// A writer that did not close the table may not have written the data
// file's last record count; its index still carries the mark.
bool Table::IndexLeftOpen() const {
    // Opens its own read-only handle on the index, because it runs before the table holds one. A
    // missing index, or one without our mark, reports false.
    const std::unique_ptr<IFile> index = m_fileSystem.Open(m_files.index, false);
    if (!index) {
        return false;
    }
    const IndexFileState state = CompoundIndexFile::ReadState(*index);
    return state.ours && state.dirty;
}

// Empty notes are skipped; others are joined with "; " into m_repairs.
void Table::Note(const std::string& repair) {
    if (repair.empty()) {
        return;
    }
    if (!m_repairs.empty()) {
        m_repairs += "; ";
    }
    m_repairs += repair;
}

std::unique_ptr<Tag> Table::MakeTag(const TagDefinition& definition, const std::string& storedName) const {
    return std::make_unique<Tag>(definition, storedName, m_data->Fields());
}

// A pending edit is dropped, not committed. Waiting inserts are applied first, then any changed
// index is saved and every page written. The file is grown to End, since a page counted in End may
// never have been written. Index, memo and data are synced before the mark is cleared, so a clean
// mark always follows durable contents.
void Table::Close() {
    if (!m_data) {
        return;
    }
    m_pending = Pending::None;
    if (m_mode == OpenMode::ReadWrite) {
        if (m_indexFile) {
            ApplyPendingInserts();
        }
        if (m_indexChanged || !m_indexFile) {
            SaveIndex();
        }
        // Pages first, then the clean mark: a crash in between leaves the
        // file marked open for writing, and it is rebuilt.
        m_cache->Flush();
        const uint32_t end = m_cache->End();
        if (m_indexFile->Size() < end) {
            m_indexFile->Truncate(end);
        }
        m_indexFile->Sync();
        if (m_memo) {
            m_memo->Sync();
        }
        m_data->Sync();
        m_indexState.dirty = false;
        m_indexState.digest = m_data->Digest();
        // The undo slot sits right after the pages, at End.
        m_indexState.undoOffset = end;
        // A checksum means reading the first end bytes of the index file, so only an index no
        // larger than the cache budget (4 MiB by default) gets one.
        m_indexState.hasChecksum = end <= m_cacheBudget;
        m_indexState.checksum = m_indexState.hasChecksum ? CompoundIndexFile::ContentChecksum(*m_indexFile, end) : 0;
        CompoundIndexFile::WriteState(*m_indexFile, m_indexState);
    }
    // The tags drop their trees before the cache the trees read from is destroyed.
    for (auto& tag : m_tags) {
        tag->SetTree(nullptr);
    }
    m_cache.reset();
    m_indexFile.reset();
    m_tags.clear();
    m_selected = nullptr;
    m_memo.reset();
    m_data.reset();
    // Record 0 means no current record.
    m_recno = 0;
}

void Table::RequireOpen() const {
    if (!m_data) {
        Fail(ErrorCode::InvalidState, m_files.data + ": the table is closed");
    }
}

void Table::RequireWritable() const {
    RequireOpen();
    if (m_mode != OpenMode::ReadWrite) {
        Fail(ErrorCode::ReadOnly, m_files.data);
    }
}

void Table::RequireNoEdit(const char* operation) const {
    RequireOpen();
    // Moves, seeks and structural changes refuse to run while m_buffer holds an uncommitted edit,
    // so an edit is never silently lost or applied to another record.
    if (m_pending != Pending::None) {
        Fail(ErrorCode::InvalidState,
             m_files.data + ": " + operation + " while an edit is pending (commit or discard it first)");
    }
}

const std::vector<Field>& Table::Fields() const {
    RequireOpen();
    return m_data->Fields();
}

// Returns -1 when no field matches; matching ignores case.
int Table::FindField(std::string_view name) const {
    const std::vector<Field>& fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (SameText(fields[i].name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

uint32_t Table::RecordCount() const {
    RequireOpen();
    return m_data->RecordCount();
}

// --- Tags ---------------------------------------------------------------

Tag* Table::FindTag(std::string_view name) const {
    // Looks for the full name first, ignoring case, then for the stored form. "customer_name"
    // finds a tag stored as CUSTOMER_N even when its full name was "Customer_Number".
    for (const auto& tag : m_tags) {
        if (SameText(tag->Definition().name, name)) {
            return tag.get();
        }
    }
    const std::string stored = Upper(name.substr(0, kStoredNameLength));
    for (const auto& tag : m_tags) {
        if (tag->StoredName() == stored) {
            return tag.get();
        }
    }
    return nullptr;
}

// If "ACCOUNT_NUMBER" already holds ACCOUNT_NU, "ACCOUNT_NUMS" gets ACCOUNT_N2, or ACCOUNT_N3 when
// that is taken too. At 10 the suffix takes two characters: ACCOUNT_10.
std::string Table::StoredNameFor(const std::string& name) const {
    const std::string base = Upper(name.substr(0, kStoredNameLength));
    const auto taken = [&](const std::string& candidate) {
        return std::any_of(m_tags.begin(), m_tags.end(),
                           [&](const auto& tag) { return tag->StoredName() == candidate; });
    };
    if (!taken(base)) {
        return base;
    }
    // Two names that share their first 10 characters: the later one ends
    // in the lowest free number instead.
    for (int n = 2;; ++n) {
        const std::string suffix = std::to_string(n);
        const std::string candidate = base.substr(0, kStoredNameLength - suffix.size()) + suffix;
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

std::vector<TagDefinition> Table::Tags() const {
    RequireOpen();
    std::vector<TagDefinition> definitions;
    for (const auto& tag : m_tags) {
        definitions.push_back(tag->Definition());
    }
    return definitions;
}

bool Table::HasTag(std::string_view name) const {
    RequireOpen();
    return FindTag(name) != nullptr;
}

std::string Table::StoredTagName(std::string_view name) const {
    RequireOpen();
    const Tag* tag = FindTag(name);
    if (tag == nullptr) {
        Fail(ErrorCode::TagNotFound, std::string(name) + " in " + m_files.index);
    }
    return tag->StoredName();
}

// An empty name returns to record order. The read-ahead is cleared because it belongs to the
// previous tag's walk.
void Table::SelectTag(std::string_view name) {
    RequireOpen();
    if (name.empty()) {
        m_selected = nullptr;
        m_ahead.Clear();
        return;
    }
    Tag* tag = FindTag(name);
    if (tag == nullptr) {
        Fail(ErrorCode::TagNotFound, std::string(name) + " in " + m_files.index);
    }
    m_selected = tag;
    m_ahead.Clear();
}

uint16_t Table::SelectedKeyLength() const {
    return m_selected == nullptr ? 0 : m_selected->KeyLength();
}

std::string Table::SelectedTag() const {
    return m_selected == nullptr ? std::string() : m_selected->Definition().name;
}

// Names hold 1 to 64 characters, each a letter, digit, _ or #, and must not match an existing tag,
// ignoring case. The tag joins m_tags before WriteIndex builds it and is removed again if that
// throws, so m_tags matches the index.
void Table::CreateTag(const TagDefinition& definition) {
    RequireWritable();
    RequireNoEdit("creating a tag");
    if (definition.name.empty() || definition.name.size() > kMaxTagName ||
        !std::all_of(definition.name.begin(), definition.name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#';
        })) {
        Fail(ErrorCode::InvalidDefinition, "tag name \"" + definition.name + "\" must have 1 to 64 letters, digits, _ or #");
    }
    for (const auto& tag : m_tags) {
        if (SameText(tag->Definition().name, definition.name)) {
            Fail(ErrorCode::InvalidDefinition, "tag " + definition.name + " exists already in " + m_files.index);
        }
    }
    std::unique_ptr<Tag> tag = MakeTag(definition, StoredNameFor(definition.name));
    // A stored name other than the plain cut means a number suffix was needed, which is logged.
    if (tag->StoredName() != Upper(definition.name.substr(0, kStoredNameLength))) {
        LogRecordStart(LogLevel::Log) << "Tag " << definition.name << " of " << m_files.index << " is stored as "
                                      << tag->StoredName();
    }
    Tag* made = tag.get();
    m_tags.push_back(std::move(tag));
    try {
        WriteIndex({}, made);
    } catch (...) {
        m_tags.pop_back();
        throw;
    }
}

// Deselects the tag if it was selected, so m_selected never points at a freed tag, then saves the
// index without it.
void Table::RemoveTag(std::string_view name) {
    RequireWritable();
    Tag* tag = FindTag(name);
    if (tag == nullptr) {
        Fail(ErrorCode::TagNotFound, std::string(name) + " in " + m_files.index);
    }
    if (m_selected == tag) {
        m_selected = nullptr;
    }
    m_tags.erase(std::find_if(m_tags.begin(), m_tags.end(), [&](const auto& t) { return t.get() == tag; }));
    SaveIndex();
}

void Table::Reindex() {
    RequireWritable();
    RequireNoEdit("reindexing");
    // Every tag is rebuilt from the data file.
    std::vector<Tag*> tags;
    for (auto& tag : m_tags) {
        tags.push_back(tag.get());
    }
    WriteIndex(tags);
}

void Table::Pack() {
    RequireWritable();
    RequireNoEdit("packing");
    // The packed copy is complete and on disk before it replaces the data
    // file; a crash before the rename leaves the old file untouched.
    const std::string temporary = m_files.data + ".pack";
    // The copy carries records that may point at memo blocks not synced yet.
    if (m_memo) {
        // The packed copy takes its records as they are, memo references included, so the memo
        // blocks they name are made durable first.
        m_memo->Sync();
    }
    std::unique_ptr<IFile> file = m_fileSystem.Create(temporary);
    try {
        if (!file->TryLock(true)) {
            Fail(ErrorCode::Locked, temporary);
        }
        std::vector<uint8_t> header = m_data->HeaderBytes();
        const uint16_t length = m_data->RecordLength();
        std::vector<uint8_t> record(length);
        std::vector<uint8_t> chunk;
        uint64_t offset = header.size();
        uint32_t kept = 0;
        const auto writeChunk = [&]() {
            file->Write(offset, chunk.data(), chunk.size());
            offset += chunk.size();
            chunk.clear();
        };
        for (uint32_t recno = 1; recno <= m_data->RecordCount(); ++recno) {
            m_data->ReadRecord(recno, record.data());
            // Records marked deleted with '*' are left out of the copy.
            if (record[0] == '*') {
                continue;
            }
            chunk.insert(chunk.end(), record.begin(), record.end());
            ++kept;
            // Kept records go out in writes of about 1 MiB each.
            if (chunk.size() >= 1 << 20) {
                writeChunk();
            }
        }
        writeChunk();
        // The header is written last, with the kept count at byte 4 (little-endian), so the copy
        // claims records only once they are written.
        StoreLe32(header.data() + 4, kept);
        file->Write(0, header.data(), header.size());
        file->Sync();
        // The rename replaces the data file in one step. The handle still holds its exclusive lock
        // and now names the data file.
        m_fileSystem.Rename(temporary, m_files.data);
        file->SetPath(m_files.data);
        m_fileSystem.SyncFolderOf(m_files.data);
    } catch (...) {
        try {
            m_fileSystem.Remove(temporary);
        } catch (...) {
        }
        throw;
    }
    std::vector<TagDefinition> definitions;
    std::vector<std::string> names;
    for (const auto& tag : m_tags) {
        definitions.push_back(tag->Definition());
        names.push_back(tag->StoredName());
    }
    const std::string selected = SelectedTag();
    m_selected = nullptr;
    m_tags.clear();
    ClearPosition();
    // Record numbers changed, so the current position is cleared, and the tags are made again
    // under their stored names and rebuilt from the packed file.
    m_data = DataFile::Open(std::move(file), true);
    if (m_memo) {
        m_data->SetBeforeRecordWrite([this] { m_memo->Sync(); });
    }
    for (size_t i = 0; i < definitions.size(); ++i) {
        m_tags.push_back(MakeTag(definitions[i], names[i]));
    }
    std::vector<Tag*> tags;
    for (auto& tag : m_tags) {
        tags.push_back(tag.get());
    }
    WriteIndex(tags);
    // The selection is restored by name; FindTag finds the rebuilt tag.
    if (!selected.empty()) {
        m_selected = FindTag(selected);
    }
}

// The walk follows the tag's order, descending when the tag is. A tag that has no tree visits
// nothing.
void Table::ForEachEntry(std::string_view name,
                         const std::function<void(const std::string& key, uint32_t recno)>& visit) const {
    RequireOpen();
    const Tag* tag = FindTag(name);
    if (tag == nullptr) {
        Fail(ErrorCode::TagNotFound, std::string(name) + " in " + m_files.index);
    }
    if (tag->Tree() != nullptr) {
        tag->Tree()->ForEach(tag->Definition().descending, visit);
    }
}

// --- Positioning --------------------------------------------------------

void Table::Load(uint32_t recno) {
    // Reads from disk into m_stored; the copy into m_buffer drops any unsaved edit.
    m_data->ReadRecord(recno, m_stored.data());
    m_buffer = m_stored;
    m_recno = recno;
}

// Clears the cursor too, so a later move cannot continue from an entry of the old position.
void Table::ClearPosition() {
    m_recno = 0;
    m_cursor.tag = nullptr;
    std::fill(m_stored.begin(), m_stored.end(), ' ');
    m_buffer = m_stored;
}

// Moves to an entry's record only when the record still has the entry's
// key: a step from one entry to the next starts from the current record's
// key, so a record reached through a wrong key would stall or circle a walk.
// On damage the current record stays as it was.
void Table::LandOn(TagTree& tree, const TagTree::Position& position, const uint8_t* record) {
    const uint32_t recno = tree.RecnoAt(position);
    const std::string_view entryKey = tree.KeyAt(position);
    // Record numbers run from 1 to the count; an entry outside that range cannot be right.
    if (recno == 0 || recno > m_data->RecordCount()) {
        throw DamagedEntry{"holds an entry for record " + std::to_string(recno) + ", beyond the data file"};
    }
    m_landing.resize(m_data->RecordLength());
    // A record already read ahead by WalkAhead is copied instead of read again.
    if (record != nullptr) {
        std::memcpy(m_landing.data(), record, m_landing.size());
    } else {
        m_data->ReadRecord(recno, m_landing.data());
    }
    if (!m_selected->KeyOf(m_landing.data(), recno, m_scratchKey) || m_scratchKey != entryKey) {
        throw DamagedEntry{"holds an entry that record " + std::to_string(recno) + " does not match"};
    }
    // Swapping reuses the landing buffer next time instead of allocating a new one.
    m_stored.swap(m_landing);
    m_buffer = m_stored;
    m_recno = recno;
    m_cursor.tag = m_selected;
    m_cursor.version = tree.Version();
    m_cursor.recno = recno;
    m_cursor.position = position;
    m_cursor.key.swap(m_scratchKey);
}

// Logs, adds to the repair notes, and rewrites just this tag from the data file.
void Table::RebuildTag(Tag* tag, const std::string& repair) {
    LogRecordStart(LogLevel::Warning) << "Table " << m_files.data << ": " << repair;
    Note(repair);
    WriteIndex({tag});
}

void Table::RebuildSelectedTag(const std::string& damage) {
    RebuildTag(m_selected, "tag " + m_selected->StoredName() + " rebuilt (it " + damage + ")");
}

// Runs a move in the selected tag; a damaged entry or page met on the way
// rebuilds the tag from the data file and the move starts again from where
// it began.
template <typename Move>
auto Table::InSoundTag(Move move) -> decltype(move()) {
    // An error that is not index damage propagates at once. After a rebuild, move runs once more;
    // damage found again in that run becomes IndexCorrupt, and other errors propagate as they are.
    try {
        return move();
    } catch (const DamagedEntry& damage) {
        RebuildSelectedTag(damage.detail);
    } catch (const EngineError& e) {
        if (!IsIndexCorrupt(e)) {
            throw;
        }
        RebuildSelectedTag(std::string("has a damaged page: ") + e.what());
    }
    try {
        return move();
    } catch (const DamagedEntry& damage) {
        Fail(ErrorCode::IndexCorrupt,
             m_files.index + ": tag " + m_selected->Definition().name + " still " + damage.detail + " after a rebuild");
    }
}

// Without a tag, the top is record 1, deleted or not. A descending tag starts at its last entry.
bool Table::Top() {
    RequireNoEdit("moving");
    if (m_selected == nullptr) {
        if (m_data->RecordCount() == 0) {
            ClearPosition();
            return false;
        }
        Load(1);
        return true;
    }
    return InSoundTag([&] {
        TagTree& tree = *m_selected->Tree();
        const TagTree::Position position = m_selected->Definition().descending ? tree.Last() : tree.First();
        if (!position.Valid()) {
            ClearPosition();
            return false;
        }
        LandOn(tree, position);
        return true;
    });
}

bool Table::Bottom() {
    RequireNoEdit("moving");
    if (m_selected == nullptr) {
        if (m_data->RecordCount() == 0) {
            ClearPosition();
            return false;
        }
        Load(m_data->RecordCount());
        return true;
    }
    return InSoundTag([&] {
        TagTree& tree = *m_selected->Tree();
        const TagTree::Position position = m_selected->Definition().descending ? tree.First() : tree.Last();
        if (!position.Valid()) {
            ClearPosition();
            return false;
        }
        LandOn(tree, position);
        return true;
    });
}

// An out-of-range record number returns false and leaves the position as it was.
bool Table::Go(uint32_t recno) {
    RequireNoEdit("moving");
    if (recno == 0 || recno > m_data->RecordCount()) {
        return false;
    }
    Load(recno);
    return true;
}

// From off the end, Skip(-3) lands on the bottom, then takes two more steps back.
bool Table::Skip(int64_t count) {
    RequireNoEdit("moving");
    if (m_recno == 0) {
        // Off the end: a step back starts from the last record.
        if (count >= 0 || !Bottom()) {
            return false;
        }
        return count == -1 ? true : Skip(count + 1);
    }
    if (count == 0) {
        return true;
    }
    if (m_selected == nullptr) {
        // Moving past either end leaves the table off the end rather than at the first or last
        // record.
        const int64_t target = static_cast<int64_t>(m_recno) + count;
        if (target < 1 || target > static_cast<int64_t>(m_data->RecordCount())) {
            ClearPosition();
            return false;
        }
        Load(static_cast<uint32_t>(target));
        return true;
    }
    // A descending tag walks its tree backwards, so the step count changes sign.
    const int64_t steps = m_selected->Definition().descending ? -count : count;
    return InSoundTag([&] { return MoveInTag(steps); });
}

// The cursor is trusted only for the same tag and record, and only while the tree's version is
// unchanged.
bool Table::CursorHolds(const TagTree& tree) const {
    // A change of the record's key or filter result changes the tree, and
    // a rebuild makes a new tree: either way the version moves on.
    return m_cursor.tag == m_selected && m_cursor.recno == m_recno && m_recno != 0 &&
           m_cursor.version == tree.Version();
}

// One-step moves from a landed entry use the read-ahead. Other moves find the current record's
// place in the tree, step from there, check the order, and land.
bool Table::MoveInTag(int64_t count) {
    TagTree& tree = *m_selected->Tree();
    TagTree::Position position;
    bool onEntry = true;
    if ((count == 1 || count == -1) && CursorHolds(tree)) {
        // One step on from the entry landed on: its record was read ahead.
        m_cursor.tag = nullptr;
        WalkAhead::Entry next;
        if (!m_ahead.Step(tree, *m_data, m_cursor.position, static_cast<int>(count), next)) {
            ClearPosition();
            return false;
        }
        // The next entry must sort strictly after the starting entry in the walk's direction, with
        // its record number as tie-break.
        const int order = CompareEntry(tree.KeyAt(next.position), next.recno, m_cursor.key, m_recno);
        if (count > 0 ? order <= 0 : order >= 0) {
            throw DamagedEntry{"holds entries out of order"};
        }
        LandOn(tree, next.position, next.record);
        return true;
    }
    if (CursorHolds(tree)) {
        position = m_cursor.position;
    } else {
        // The current record's place: its own entry, or where its key would
        // be when the filter leaves it out. A record the filter keeps always
        // has its entry; without it, steps would start from a place the walk
        // has passed already.
        std::string probe;
        // KeyOf returns false when the tag's filter leaves the record out; probe still gets the
        // key its place is searched by.
        const bool inTag = m_selected->KeyOf(m_stored.data(), m_recno, probe);
        position = tree.LowerBound(probe, m_recno);
        onEntry = position.Valid() && tree.RecnoAt(position) == m_recno && tree.KeyAt(position) == probe;
        if (inTag && !onEntry) {
            throw DamagedEntry{"lacks the entry of record " + std::to_string(m_recno) + " under its key"};
        }
        m_cursor.key.swap(probe);
    }
    // From here on the cursor holds only the starting key.
    m_cursor.tag = nullptr;
    if (count > 0) {
        // Off its entry, LowerBound already stands on the next entry, so that counts as one step.
        // Skip(1) for a filtered-out record therefore moves zero times from there.
        for (int64_t steps = onEntry ? count : count - 1; steps > 0 && position.Valid(); --steps) {
            tree.Next(position);
        }
    } else {
        // Backwards, the place off an entry lies after the record's key, so every step is still
        // needed.
        for (int64_t steps = -count; steps > 0; --steps) {
            if (!position.Valid()) {
                // From past the last entry, a step back reaches the last.
                position = tree.Last();
            } else if (!tree.Prev(position)) {
                break;
            }
            if (!position.Valid()) {
                break;
            }
        }
    }
    if (!position.Valid()) {
        ClearPosition();
        return false;
    }
    // Entries out of order would let a walk stall or circle.
    const int order = CompareEntry(tree.KeyAt(position), tree.RecnoAt(position), m_cursor.key, m_recno);
    if (count > 0 ? order <= 0 : order >= 0) {
        throw DamagedEntry{"holds entries out of order"};
    }
    LandOn(tree, position);
    return true;
}

// The key is cut to the tag's key length. Ascending, LowerBound with record 0 finds the first
// entry whose key is at least the search. Descending, the search is padded with 0xFF bytes, and
// LowerBound with the highest record number lands past every key that starts with it; one step
// back gives the first entry in walk order. With keys A, B, C walked as C, B, A, a seek for B
// finds C, steps back to B, and reports Found.
SeekResult Table::Seek(std::string_view key) {
    RequireNoEdit("seeking");
    if (m_selected == nullptr) {
        Fail(ErrorCode::InvalidState, m_files.data + ": seek needs a selected tag");
    }
    return InSoundTag([&] {
        TagTree& tree = *m_selected->Tree();
        const std::string_view search = key.substr(0, std::min<size_t>(key.size(), m_selected->KeyLength()));
        TagTree::Position position;
        if (!m_selected->Definition().descending) {
            position = tree.LowerBound(search, 0);
        } else {
            // Descending: the first entry in walk order whose key does not exceed the search key.
            std::string highest(search);
            highest.resize(m_selected->KeyLength(), '\xFF');
            position = tree.LowerBound(highest, std::numeric_limits<uint32_t>::max());
            if (!position.Valid()) {
                position = tree.Last();
            } else {
                tree.Prev(position);
            }
        }
        // Descending, a search below every key steps back from the first entry and ends here with
        // End.
        if (!position.Valid()) {
            ClearPosition();
            return SeekResult::End;
        }
        // After means the landing entry's key does not start with the search; the record is still
        // made current.
        const bool matches = tree.KeyAt(position).substr(0, search.size()) == search;
        LandOn(tree, position);
        return matches ? SeekResult::Found : SeekResult::After;
    });
}

void Table::GoEof() {
    RequireOpen();
    RequireNoEdit("moving");
    ClearPosition();
}

// The deletion mark is the first byte of the stored record, not of pending edits.
bool Table::IsDeleted() const {
    RequireOpen();
    return m_recno != 0 && m_stored[0] == '*';
}

// --- Fields -------------------------------------------------------------

const Field& Table::FieldAt(int field) const {
    const std::vector<Field>& fields = Fields();
    if (field < 0 || static_cast<size_t>(field) >= fields.size()) {
        Fail(ErrorCode::FieldNotFound, "position " + std::to_string(field) + " in " + m_files.data);
    }
    return fields[static_cast<size_t>(field)];
}

// An append already pending stays an append. A modify needs a current record.
void Table::StartEditIfNeeded() {
    RequireWritable();
    if (m_pending != Pending::None) {
        return;
    }
    if (m_recno == 0) {
        Fail(ErrorCode::InvalidState, m_files.data + ": no current record to change");
    }
    m_pending = Pending::Modify;
}

// A view into m_buffer that includes pending edits; it is valid until the buffer is next
// reassigned.
std::string_view Table::GetRaw(int field) const {
    const Field& f = FieldAt(field);
    return std::string_view(reinterpret_cast<const char*>(m_buffer.data() + f.offset), f.width);
}

// The length is checked before the edit starts, so a refused value leaves no pending edit. Shorter
// values are padded with blanks.
void Table::SetRaw(int field, std::string_view bytes) {
    const Field& f = FieldAt(field);
    if (bytes.size() > f.width) {
        Fail(ErrorCode::FieldValue, "field " + f.name + " of " + m_files.data + " holds " + std::to_string(f.width) +
                                        " bytes, " + std::to_string(bytes.size()) + " given");
    }
    StartEditIfNeeded();
    uint8_t* p = m_buffer.data() + f.offset;
    std::memcpy(p, bytes.data(), bytes.size());
    std::memset(p + bytes.size(), ' ', f.width - bytes.size());
}

int64_t Table::GetInteger(int field) const {
    const Field& f = FieldAt(field);
    return DecodeInteger(f, m_buffer.data() + f.offset, m_recno);
}

// Reads the record from disk, ignoring pending edits and the current position.
int64_t Table::GetStoredInteger(uint32_t recno, int field) const {
    RequireOpen();
    const Field& f = FieldAt(field);
    if (recno == 0 || recno > m_data->RecordCount()) {
        Fail(ErrorCode::InvalidState, m_files.data + ": no record " + std::to_string(recno));
    }
    std::vector<uint8_t> record(m_data->RecordLength());
    m_data->ReadRecord(recno, record.data());
    return DecodeInteger(f, record.data() + f.offset, recno);
}

// 'I' is a little-endian signed 32-bit value, 'B' a double truncated toward zero, and 'N' decimal
// text. Any other type fails.
int64_t Table::DecodeInteger(const Field& f, const uint8_t* p, uint32_t recno) const {
    switch (f.type) {
    case 'I':
        return static_cast<int32_t>(LoadLe32(p));
    case 'B': {
        const double value = std::bit_cast<double>(LoadLe64(p));
        // Truncated toward zero; -2^63 fits, 2^63 does not (nor NaN).
        if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", value);
            Fail(ErrorCode::FieldValue, "field " + f.name + " of record " + std::to_string(recno) + " in " +
                                            m_files.data + " holds " + text + ", outside the 64-bit integer range");
        }
        return static_cast<int64_t>(value);
    }
    case 'N': {
        size_t i = 0;
        const size_t n = f.width;
        // Leading blanks and zero bytes are skipped.
        while (i < n && (p[i] == ' ' || p[i] == 0)) {
            ++i;
        }
        bool negative = false;
        if (i < n && (p[i] == '-' || p[i] == '+')) {
            negative = p[i++] == '-';
        }
        // Wide fields hold texts beyond 64 bits; they are refused, not wrapped.
        uint64_t magnitude = 0;
        bool tooLarge = false;
        bool digits = false;
        for (; i < n && std::isdigit(p[i]); ++i) {
            const uint64_t digit = static_cast<uint64_t>(p[i] - '0');
            // magnitude * 10 + digit would exceed the 64-bit maximum exactly when magnitude > (max
            // - digit) / 10. The scan continues either way, so the text's shape is still checked.
            if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
                tooLarge = true;
            } else {
                magnitude = magnitude * 10 + digit;
            }
            digits = true;
        }
        // Decimals are skipped, not rounded: "12.9" reads 12 and "-12.9" reads -12.
        if (i < n && p[i] == '.') {
            for (++i; i < n && std::isdigit(p[i]); ++i) {
            }
        }
        while (i < n && (p[i] == ' ' || p[i] == 0)) {
            ++i;
        }
        // Anything after the trailing blanks, or a lone "-", fails. An all-blank field gets here
        // with i == n and reads 0.
        if (i != n || (negative && !digits)) {
            Fail(ErrorCode::DataCorrupt, "field " + f.name + " of record " + std::to_string(recno) + " in " +
                                             m_files.data + " holds no number");
        }
        // A negative value may reach 2^63, one more than the positive limit.
        const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        if (tooLarge || magnitude > limit) {
            const std::string_view text(reinterpret_cast<const char*>(p), n);
            // Only a text with digits reaches this, so first and last are found, and the message
            // shows the text without blanks.
            const size_t first = text.find_first_not_of(std::string_view(" \0", 2));
            const size_t last = text.find_last_not_of(std::string_view(" \0", 2));
            Fail(ErrorCode::FieldValue, "field " + f.name + " of record " + std::to_string(recno) + " in " +
                                            m_files.data + " holds " + std::string(text.substr(first, last - first + 1)) +
                                            ", outside the 64-bit integer range");
        }
        // Unsigned negation, so that -2^63 needs no signed overflow.
        return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
    }
    default:
        Fail(ErrorCode::FieldValue, "field " + f.name + " of " + m_files.data + " is not numeric");
    }
}

// Every range check comes before StartEditIfNeeded, so a refused value starts no edit.
void Table::SetInteger(int field, int64_t value) {
    const Field& f = FieldAt(field);
    switch (f.type) {
    case 'I': {
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
            Fail(ErrorCode::FieldValue, "field " + f.name + " of " + m_files.data + " cannot hold " + std::to_string(value));
        }
        StartEditIfNeeded();
        StoreLe32(m_buffer.data() + f.offset, static_cast<uint32_t>(static_cast<int32_t>(value)));
        return;
    }
    case 'B':
        // Integers above 2^53 in magnitude round to the nearest double.
        SetDouble(field, static_cast<double>(value));
        return;
    case 'N': {
        // Right-aligned text: -42 in a width-5 field becomes "  -42". A text wider than the field
        // fails instead of being cut.
        const std::string text = std::to_string(value);
        if (text.size() > f.width) {
            Fail(ErrorCode::FieldValue, "field " + f.name + " of " + m_files.data + " cannot hold " + text);
        }
        StartEditIfNeeded();
        uint8_t* p = m_buffer.data() + f.offset;
        std::memset(p, ' ', f.width - text.size());
        std::memcpy(p + f.width - text.size(), text.data(), text.size());
        return;
    }
    default:
        Fail(ErrorCode::FieldValue, "field " + f.name + " of " + m_files.data + " is not numeric");
    }
}

// Any other numeric type goes through GetInteger, which throws for a non-numeric field.
double Table::GetDouble(int field) const {
    const Field& f = FieldAt(field);
    if (f.type == 'B') {
        return std::bit_cast<double>(LoadLe64(m_buffer.data() + f.offset));
    }
    if (f.type == 'N') {
        return DecodeNumber(f, m_buffer.data() + f.offset, m_recno);
    }
    return static_cast<double>(GetInteger(field));
}

// A numeric text with its decimals: blanks, an optional sign, digits with
// at most one point, blanks. All blanks read as 0.
double Table::DecodeNumber(const Field& f, const uint8_t* p, uint32_t recno) const {
    // " -1.5 " reads -1.5 and "." reads 0. "1.2.3" and "-" fail. from_chars parses only the
    // unsigned remainder, and the sign is applied afterwards.
    constexpr std::string_view kBlanks(" \0", 2);
    std::string_view text(reinterpret_cast<const char*>(p), f.width);
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return 0.0;
    }
    text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') {
        text.remove_prefix(1);
    }
    const size_t point = text.find('.');
    const bool digits = text.find_first_of("0123456789") != std::string_view::npos;
    if (text.find_first_not_of("0123456789.") != std::string_view::npos ||
        (point != std::string_view::npos && text.find('.', point + 1) != std::string_view::npos) ||
        (negative && !digits)) {
        Fail(ErrorCode::DataCorrupt, "field " + f.name + " of record " + std::to_string(recno) + " in " +
                                         m_files.data + " holds no number");
    }
    if (!digits) {
        return 0.0;
    }
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return negative ? -value : value;
}

// Only 'B' fields store a double; others fail before an edit starts.
void Table::SetDouble(int field, double value) {
    const Field& f = FieldAt(field);
    if (f.type != 'B') {
        Fail(ErrorCode::FieldValue, "field " + f.name + " of " + m_files.data + " is not a double field");
    }
    StartEditIfNeeded();
    StoreLe64(m_buffer.data() + f.offset, std::bit_cast<uint64_t>(value));
}

// A 4-byte field holds the block as a little-endian binary number. Wider fields hold decimal
// digits with blanks or zero bytes anywhere, so "     12" reads 12; any other byte fails.
uint32_t Table::MemoBlock(const Field& field, const std::vector<uint8_t>& record) const {
    const uint8_t* p = record.data() + field.offset;
    if (field.width == 4) {
        return LoadLe32(p);
    }
    uint32_t block = 0;
    for (size_t i = 0; i < field.width; ++i) {
        if (std::isdigit(p[i])) {
            block = block * 10 + static_cast<uint32_t>(p[i] - '0');
        } else if (p[i] != ' ' && p[i] != 0) {
            Fail(ErrorCode::DataCorrupt, "memo reference of field " + field.name + " in " + m_files.data);
        }
    }
    return block;
}

// Reads the reference from m_buffer, so a memo set in a pending edit reads back before commit.
std::string Table::GetMemo(int field) {
    const Field& f = FieldAt(field);
    if (f.type != 'M') {
        Fail(ErrorCode::FieldValue, "field " + f.name + " of " + m_files.data + " is not a memo field");
    }
    const uint32_t block = MemoBlock(f, m_buffer);
    // Block 0 means no memo and needs no memo file.
    if (block == 0) {
        return {};
    }
    if (!m_memo) {
        Fail(ErrorCode::MemoCorrupt, m_files.memo + ": no such file");
    }
    return m_memo->Read(block);
}

void Table::SetMemo(int field, std::string_view value) {
    const Field& f = FieldAt(field);
    if (f.type != 'M') {
        Fail(ErrorCode::FieldValue, "field " + f.name + " of " + m_files.data + " is not a memo field");
    }
    StartEditIfNeeded();
    // The memo goes into new blocks at once, before any commit. A discarded edit leaves those
    // blocks unreferenced.
    const uint32_t block = m_memo->Write(value);
    uint8_t* p = m_buffer.data() + f.offset;
    if (f.width == 4) {
        StoreLe32(p, block);
    } else {
        // Right-aligned decimal block number. Block 0, which is what an empty value gives, becomes
        // an all-blank field.
        const std::string text = block == 0 ? std::string() : std::to_string(block);
        std::memset(p, ' ', f.width - text.size());
        std::memcpy(p + f.width - text.size(), text.data(), text.size());
    }
}

// --- Edits --------------------------------------------------------------

void Table::BeginAppend() {
    // Fields start as blanks, except binary fields, which start as zero bytes; for a 4-byte memo
    // field that means block 0, no memo.
    RequireWritable();
    RequireNoEdit("appending");
    std::fill(m_buffer.begin(), m_buffer.end(), ' ');
    // Binary fields start as zero bytes.
    for (const Field& f : m_data->Fields()) {
        if (f.type == 'I' || f.type == 'B' || (f.type == 'M' && f.width == 4)) {
            std::memset(m_buffer.data() + f.offset, 0, f.width);
        }
    }
    m_pending = Pending::Append;
}

// Drops pending edits; the position and the stored record stay.
void Table::Discard() {
    RequireOpen();
    m_pending = Pending::None;
    m_buffer = m_stored;
}

void Table::Commit() {
    RequireOpen();
    if (m_pending == Pending::None) {
        return;
    }
    // m_pending is cleared only after WriteImage returns, so a failed commit keeps the edit
    // pending.
    const std::vector<uint8_t> image = m_buffer;
    WriteImage(m_pending, image);
    m_pending = Pending::None;
}

// Keys are checked before anything is written, then the record, then the tag entries. A record
// whose only change is its first byte gets a one-byte write; other in-place changes first save the
// old image to the undo slot.
void Table::WriteImage(Pending kind, const std::vector<uint8_t>& image) {
    const bool append = kind == Pending::Append;
    const uint32_t recno = append ? m_data->RecordCount() + 1 : m_recno;
    struct Change {
        Tag* tag;
        bool hadOld;
        std::string oldKey;
        bool hasNew;
        std::string newKey;
    };
    std::vector<Change> changes;
    for (auto& tag : m_tags) {
        Change change{tag.get(), false, {}, false, {}};
        if (!append) {
            // KeyOf returning false means the tag's filter leaves the record out, so it has no
            // entry.
            change.hadOld = tag->KeyOf(m_stored.data(), recno, change.oldKey);
        }
        change.hasNew = tag->KeyOf(image.data(), recno, change.newKey);
        // The first entry with the new key tells who holds it. The record itself may hold it, for
        // example when a modify keeps the key. Damage found here rebuilds the tag once and
        // retries; a second failure propagates.
        if (change.hasNew && tag->Definition().unique) {
            uint32_t holder = 0;
            for (int attempt = 0;; ++attempt) {
                try {
                    TagTree& tree = *tag->Tree();
                    const TagTree::Position position = tree.LowerBound(change.newKey, 0);
                    if (position.Valid() && tree.KeyAt(position) == change.newKey) {
                        holder = tree.RecnoAt(position);
                    }
                    break;
                } catch (const EngineError& e) {
                    if (!IsIndexCorrupt(e) || attempt > 0) {
                        throw;
                    }
                    RebuildTag(tag.get(), "tag " + tag->StoredName() + " rebuilt (" + e.what() + ")");
                }
            }
            // Refused before any file changes, so a duplicate leaves the table and its tags as
            // they were.
            if (holder != 0 && holder != recno) {
                Fail(ErrorCode::DuplicateKey, "key \"" + Printable(change.newKey) + "\" of tag " + tag->Definition().name +
                                                  " is held by record " + std::to_string(holder) + " of " +
                                                  m_files.data);
            }
        }
        changes.push_back(std::move(change));
    }
    if (append) {
        m_data->AppendRecord(image.data());
    } else if (std::equal(image.begin() + 1, image.end(), m_stored.begin() + 1)) {
        m_data->WriteMark(recno, image[0]);
    } else {
        // New index pages may have taken the undo slot's place: the mark
        // names the slot's new place before the slot is used there.
        if (m_cache->End() != m_indexState.undoOffset) {
            m_indexState.undoOffset = m_cache->End();
            CompoundIndexFile::WriteState(*m_indexFile, m_indexState);
        }
        // The old image is safe in the undo slot before the record changes.
        WriteUndo(*m_indexFile, m_indexState.undoOffset, recno, m_stored, image);
        // The undo image must be durable before the record changes in place.
        m_indexFile->Sync();
        try {
            m_data->WriteRecord(recno, image.data());
        } catch (...) {
            // Put the committed image back if the write stopped half-way.
            try {
                // The restore is best effort: its own failure is dropped so the original exception
                // reaches the caller.
                m_data->WriteRecord(recno, m_stored.data());
            } catch (...) {
            }
            throw;
        }
    }
    // The stored record and the buffer both become the written image.
    m_dataChanged = true;
    m_stored = image;
    m_buffer = image;
    m_recno = recno;
    size_t pending = 0;
    for (Change& change : changes) {
        // The same key, or no key in both images, leaves the tag untouched.
        if (change.hadOld == change.hasNew && change.oldKey == change.newKey) {
            continue;
        }
        UpdateTag(*change.tag, change.hadOld, change.oldKey, change.hasNew, change.newKey, recno);
    }
    for (auto& tag : m_tags) {
        if (tag->Tree() != nullptr) {
            pending += tag->Tree()->PendingBytes();
        }
    }
    // Waiting inserts take at most four times the page cache's memory: the
    // larger a batch, the fewer times its sweep reads each page.
    if (pending > kPendingBudgets * m_cacheBudget) {
        ApplyPendingInserts();
    }
}

// Each tag applies its batch, and a tag found damaged is rebuilt from the data file instead.
// WriteAppended runs only after every tag has its entries.
void Table::ApplyPendingInserts() {
    for (auto& tag : m_tags) {
        if (tag->Tree() == nullptr) {
            continue;
        }
        try {
            tag->Tree()->ApplyPending();
        } catch (const EngineError& e) {
            if (!IsIndexCorrupt(e)) {
                throw;
            }
            RebuildTag(tag.get(), "tag " + tag->StoredName() + " rebuilt (" + e.what() + ")");
        }
    }
    m_data->WriteAppended();
}

// The record is written: its tag entries follow. A tag whose pages turn out
// damaged, or that lacks the old entry, is rebuilt from the data file,
// which already holds the new image.
void Table::UpdateTag(Tag& tag, bool hadOld, const std::string& oldKey, bool hasNew, const std::string& newKey,
                      uint32_t recno) {
    try {
        TagTree& tree = *tag.Tree();
        // A missing old entry is treated as damage, so the catch below rebuilds the tag.
        if (hadOld && !tree.Erase(oldKey, recno)) {
            Fail(ErrorCode::IndexCorrupt, "it lacks the entry of record " + std::to_string(recno));
        }
        if (hasNew) {
            tree.Insert(newKey, recno);
        }
    } catch (const EngineError& e) {
        if (!IsIndexCorrupt(e)) {
            throw;
        }
        RebuildTag(&tag, "tag " + tag.StoredName() + " rebuilt (" + e.what() + ")");
    }
}

// Only a pending append can be marked this way; the mark is written with the rest of the record at
// Commit.
void Table::MarkAppendDeleted() {
    RequireWritable();
    if (m_pending != Pending::Append) {
        Fail(ErrorCode::InvalidState, m_files.data + ": no pending append to mark deleted");
    }
    m_buffer[0] = '*';
}

// An already deleted record returns false. The mark goes through WriteImage, so tags whose key or
// filter reads the mark are updated.
bool Table::Delete() {
    RequireWritable();
    RequireNoEdit("deleting");
    if (m_recno == 0) {
        Fail(ErrorCode::InvalidState, m_files.data + ": no current record to delete");
    }
    if (m_stored[0] == '*') {
        return false;
    }
    std::vector<uint8_t> image = m_stored;
    image[0] = '*';
    WriteImage(Pending::Modify, image);
    return true;
}

bool Table::Recall() {
    RequireWritable();
    RequireNoEdit("recalling");
    if (m_recno == 0) {
        Fail(ErrorCode::InvalidState, m_files.data + ": no current record to recall");
    }
    // A record that is not deleted returns false; otherwise its mark becomes a blank through
    // WriteImage, as in Delete.
    if (m_stored[0] != '*') {
        return false;
    }
    std::vector<uint8_t> image = m_stored;
    image[0] = ' ';
    WriteImage(Pending::Modify, image);
    return true;
}

// A read-only table has nothing to flush. Only the memo and data files are synced here; the index
// waits for Close.
void Table::Flush() {
    RequireOpen();
    if (m_mode != OpenMode::ReadWrite) {
        return;
    }
    // Memo blocks first: a durable record never points at memo bytes that
    // are not.
    if (m_memo) {
        m_memo->Sync();
    }
    m_data->Sync();
}

}  // namespace xbase
