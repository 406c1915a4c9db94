#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codebase/engine/CompoundIndexFile.h"
#include "codebase/engine/DataFile.h"
#include "codebase/engine/EntrySorter.h"
#include "codebase/engine/Field.h"
#include "codebase/engine/IFileSystem.h"
#include "codebase/engine/MemoFile.h"
#include "codebase/engine/PageCache.h"
#include "codebase/engine/Tag.h"
#include "codebase/engine/WalkAhead.h"

namespace xbase {

enum class OpenMode { ReadOnly = 0, ReadWrite = 1 };

// Seek outcome: the key was found; the table stands on the next greater
// key; or no key is greater (no current record).
enum class SeekResult { Found = 0, After = 1, End = 2 };

// The three files of a table.
struct TableFiles {
    std::string data;   // <name>.d
    std::string memo;   // <name>.e
    std::string index;  // <name>.x
    static TableFiles InFolder(const std::string& folder, const std::string& name);
};

// One open table: a current record, a record buffer and a selected order
// (record order or a tag). Getters and setters work on the buffer; a
// setter starts an edit of the current record, BeginAppend an edit of a
// new blank record; Commit writes the edit and keeps every tag current,
// Discard drops it. A ReadWrite open holds an exclusive lock on the data
// file, a ReadOnly open a shared one, against other processes and other
// opens in this process alike.
//
// An open reads the index file's tag directory only; seeks, walks and edits
// read and change the tags' pages through a page cache of a fixed budget.
// Appended records and the new entries of tags without unique keys gather
// in memory (up to four times that budget) and reach the files in sorted
// batches: before the next lookup in such a tag, when enough gathered, on
// Flush (records) and on Close (all).
// The index file is rewritten whole when tags are created or removed, on
// Reindex and Pack, and when a damaged tag is rebuilt. While a writer has
// the table open its index file carries an "open for writing" mark, so an
// index left behind by a crash is rebuilt from the data file on the next
// open, as is a missing, foreign, damaged or stale one.
//
// Not thread-safe: the caller serialises calls (the table layer holds its
// environment's mutex).
class Table {
public:
    static std::unique_ptr<Table> Create(const TableFiles& files, const std::vector<FieldDefinition>& fields,
                                         const std::vector<TagDefinition>& tags,
                                         IFileSystem& fileSystem = DefaultFileSystem());
    static std::unique_ptr<Table> Open(const TableFiles& files, OpenMode mode,
                                       IFileSystem& fileSystem = DefaultFileSystem());
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Drops a pending edit, makes the files durable and writes the index.
    void Close();

    // Memory for index pages of each table opened from now on (bytes).
    static void SetDefaultIndexCacheBudget(size_t bytes);
    static size_t DefaultIndexCacheBudget();
    // Pages of the index file read so far by this open.
    size_t IndexPagesRead() const { return m_cache ? m_cache->PagesRead() : 0; }

    const TableFiles& Files() const { return m_files; }
    OpenMode Mode() const { return m_mode; }
    // What the open repaired or rebuilt, "" when nothing; a walk that meets
    // a tag entry its record does not match rebuilds the tag and adds to it.
    const std::string& Repairs() const { return m_repairs; }

    const std::vector<Field>& Fields() const;
    // Case-insensitive; -1 when there is no such field.
    int FindField(std::string_view name) const;
    uint32_t RecordCount() const;

    // Tags. Names are matched without letter case, by the full name given
    // at creation or, for tags written by other tools, by their first 10
    // characters (the directory's name length).
    std::vector<TagDefinition> Tags() const;
    bool HasTag(std::string_view name) const;
    // The name under which a tag is stored in the index file's directory.
    std::string StoredTagName(std::string_view name) const;
    // "" selects record order.
    void SelectTag(std::string_view name);
    std::string SelectedTag() const;
    // Key length of the selected tag, 0 in record order.
    uint16_t SelectedKeyLength() const;
    void CreateTag(const TagDefinition& definition);
    void RemoveTag(std::string_view name);
    void Reindex();
    // Drops the records marked deleted and rebuilds the tags; record
    // numbers change. Blocks of the memo file stay where they are.
    void Pack();
    // Every entry of a tag in its walk order.
    void ForEachEntry(std::string_view tag, const std::function<void(const std::string& key, uint32_t recno)>& visit) const;

    // Positioning in the selected order; false when there is no such record.
    bool Top();
    bool Bottom();
    bool Skip(int64_t count = 1);
    bool Go(uint32_t recno);
    // Needs a selected tag; a key shorter than the tag's keys matches the
    // keys that begin with it.
    SeekResult Seek(std::string_view key);
    // 0 when there is no current record.
    uint32_t RecNo() const { return m_recno; }
    // Leaves the current record (RecNo() becomes 0), as a seek past the end does.
    void GoEof();
    bool IsDeleted() const;

    // Field access on the record buffer (field = 0-based position).
    std::string_view GetRaw(int field) const;
    // Copies the bytes blank-padded; longer than the width: FieldValue (-1).
    void SetRaw(int field, std::string_view bytes);
    int64_t GetInteger(int field) const;  // 'I', 'N' (text), 'B' (truncated)
    // GetInteger of a record as stored, without moving to it.
    int64_t GetStoredInteger(uint32_t recno, int field) const;
    void SetInteger(int field, int64_t value);
    double GetDouble(int field) const;    // 'B', 'I', 'N'
    void SetDouble(int field, double value);  // 'B'
    std::string GetMemo(int field);
    void SetMemo(int field, std::string_view value);

    // Edits.
    void BeginAppend();
    // Writes the pending edit; a duplicate key in a unique tag throws
    // DuplicateKey (-340) and writes nothing (the edit stays pending).
    void Commit();
    void Discard();
    bool HasPendingEdit() const { return m_pending != Pending::None; }
    // Writes the pending append as a deleted record: tags that skip deleted
    // records never hold it, so it cannot clash with a live record's key.
    void MarkAppendDeleted();
    // Mark / unmark the current record; false when it already is / is not.
    bool Delete();
    bool Recall();
    // Data and memo reach the disk.
    void Flush();

private:
    enum class Pending { None, Append, Modify };

    Table(const TableFiles& files, OpenMode mode, IFileSystem& fileSystem);
    void Attach(std::unique_ptr<IFile> data, bool creating = false);
    void LoadIndex();
    bool IndexLeftOpen() const;
    void RecoverUndo(IFile& index, const IndexFileState& state);
    // Writes the index file anew: the tags in fromData (and a tag being
    // created) from the data file, the others from their trees; read-only
    // opens keep it in memory.
    void WriteIndex(const std::vector<Tag*>& fromData, Tag* created = nullptr);
    void WriteIndexOnce(const std::vector<Tag*>& scan, Tag* created);
    ScratchMaker Scratch();
    void SaveIndex() { WriteIndex({}); }
    void RebuildTag(Tag* tag, const std::string& repair);
    // Inserts waiting in the tags reach the pages, and gathered records the
    // data file; a tag that turns out damaged is rebuilt.
    void ApplyPendingInserts();
    void UpdateTag(Tag& tag, bool hadOld, const std::string& oldKey, bool hasNew, const std::string& newKey,
                   uint32_t recno);
    std::string StoredNameFor(const std::string& name) const;
    Tag* FindTag(std::string_view name) const;
    std::unique_ptr<Tag> MakeTag(const TagDefinition& definition, const std::string& storedName) const;
    void RequireOpen() const;
    void RequireWritable() const;
    void RequireNoEdit(const char* operation) const;
    const Field& FieldAt(int field) const;
    void StartEditIfNeeded();
    void Load(uint32_t recno);
    void ClearPosition();
    bool MoveInTag(int64_t count);
    bool CursorHolds(const TagTree& tree) const;
    // record: the entry's record when read already.
    void LandOn(TagTree& tree, const TagTree::Position& position, const uint8_t* record = nullptr);
    void RebuildSelectedTag(const std::string& damage);
    template <typename Move>
    auto InSoundTag(Move move) -> decltype(move());
    void WriteImage(Pending kind, const std::vector<uint8_t>& image);
    uint32_t MemoBlock(const Field& field, const std::vector<uint8_t>& record) const;
    void Note(const std::string& repair);
    int64_t DecodeInteger(const Field& f, const uint8_t* p, uint32_t recno) const;
    double DecodeNumber(const Field& f, const uint8_t* p, uint32_t recno) const;
    uint32_t HighestMemoBlock();

    TableFiles m_files;
    OpenMode m_mode;
    IFileSystem& m_fileSystem;
    std::unique_ptr<DataFile> m_data;
    std::unique_ptr<MemoFile> m_memo;
    std::vector<std::unique_ptr<Tag>> m_tags;
    // The index file (in memory when a read-only open rebuilt it); writable
    // opens also keep their mark and undo slot there.
    std::unique_ptr<IFile> m_indexFile;
    size_t m_cacheBudget;
    std::unique_ptr<PageCache> m_cache;
    IndexFileState m_indexState;
    Tag* m_selected = nullptr;
    uint32_t m_recno = 0;
    // The entry a move in a tag landed on, so that the next step starts
    // there instead of searching the tree again. It holds while the tag's
    // tree keeps its version and the current record is the one landed on.
    struct TagCursor {
        const Tag* tag = nullptr;
        uint64_t version = 0;
        uint32_t recno = 0;
        TagTree::Position position;
        std::string key;
    };
    TagCursor m_cursor;
    // Records of the next steps of a walk, read together.
    WalkAhead m_ahead;
    std::vector<uint8_t> m_buffer;
    std::vector<uint8_t> m_stored;
    std::vector<uint8_t> m_landing;
    Pending m_pending = Pending::None;
    bool m_indexChanged = false;
    bool m_dataChanged = false;
    std::string m_repairs;
    std::string m_scratchKey;
};

}  // namespace xbase
