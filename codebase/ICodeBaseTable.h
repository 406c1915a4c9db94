#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codebase/CodeBaseMutex.h"
#include "codebase/FieldInfo.h"
#include "codebase/IndexInfo.h"
#include "codebase/SearchKey.h"
#include "codebase/TableStructure.h"
#include "codebase/TableStructureHistory.h"
#include "core/logging/UnixTime.h"

// ReadWrite opens are exclusive, ReadOnly opens shared.
enum class CodeBaseOpenMode { ReadOnly = 0, ReadWrite = 1 };

// Succeeded: the record's key begins with the search key. PartiallySucceeded:
// the table stands on the next greater key. NotFound: no greater key.
enum CodeBaseSeekResult { CodeBaseSeekSucceeded = 0, CodeBaseSeekPartiallySucceeded = 1, CodeBaseSeekNotFound = 2 };

// What an edit carries: an entity id (for the caller's bookkeeping only)
// and whether the table is flushed after the edit is committed.
struct TableEditOptions {
    int32_t entityId = 0;
    bool flush = false;
};
using TableRecordRef = TableEditOptions;

// One pending edit. Commit appends the new record, writes the edits of
// the current record or marks it deleted, then flushes when asked. A scope
// left without Commit (or after a failed Commit) drops its edit. A scope
// must not outlive its table.
class TableEditScope {
public:
    virtual ~TableEditScope() = default;
    virtual void Commit() = 0;
};

// One table of the engine: a data file, its index and memo files, a
// current record and a record buffer. Fields are addressed by 0-based
// position or by name (any letter case). Getters read the current record,
// setters the record buffer. Engine failures raise CodeBaseException (or
// OutOfDiskSpaceException for a failed write on a full disk).
// Thread-safety: callers serialise calls on the environment's mutex.
class ICodeBaseTable {
public:
    virtual ~ICodeBaseTable() = default;

    // --- Opening and the table as a whole
    // Both do nothing when the table is open. With a structure and
    // ReadWrite, missing files are made from the structure and missing or
    // changed tags are (re)built.
    virtual void OpenTable(const TableStructure& structure, CodeBaseOpenMode mode) = 0;
    virtual void OpenTable(CodeBaseOpenMode mode) = 0;
    // ReadWrite; a file of one of the history's older structures is
    // converted to `structure` first (TableConversion.h).
    virtual void OpenTable(const TableStructure& structure, const TableStructureHistory& history) = 0;
    virtual bool IsOpen() const = 0;
    virtual void CloseTable() = 0;
    virtual const std::string& GetName() const = 0;
    // The data file's path.
    virtual const std::string& GetTablePath() const = 0;
    // Data file, memo file (when there is one) and index file.
    virtual std::vector<std::string> GetComponentFiles() const = 0;
    virtual CodeBaseMutex& GetLock() const = 0;
    CodeBaseMutex& GetMutex() const { return GetLock(); }
    virtual IndexMode GetIndexMode() const = 0;
    virtual std::unique_ptr<TableStructure> ReadStructure() const = 0;
    virtual FieldInfo GetFieldByPosition(int position) const = 0;
    // Throws CodeBaseException (-300) for an unknown name.
    virtual int GetFieldPosition(std::string_view name) const = 0;
    // Records in the data file, deleted ones included.
    virtual uint32_t GetRecordCount() const = 0;

    // --- Fields by position
    virtual int32_t GetInt32(int position) const = 0;
    virtual void SetInt32(int position, int32_t value) = 0;
    // A numeric field of width 8 or more holds a raw 8-byte little-endian
    // integer; a double field gives its value truncated.
    virtual int64_t GetInt64(int position) const = 0;
    virtual void SetInt64(int position, int64_t value) = 0;
    virtual double GetDouble(int position) const = 0;
    virtual void SetDouble(int position, double value) = 0;
    virtual int64_t GetDoubleAsInt64(int position) const = 0;
    virtual UnixTime GetUnixTime(int position) const = 0;
    // An Int32 field keeps the low 32 bits of the second count.
    virtual void SetUnixTime(int position, UnixTime time) = 0;
    // Counted strings: 2 bytes of length (big-endian), the bytes, blanks.
    virtual std::string GetString(int position) const = 0;
    virtual void SetString(int position, std::string_view text) = 0;
    virtual std::string GetRawText(int position) const = 0;
    virtual void SetBytes(int position, const void* bytes, size_t length) = 0;
    virtual std::string GetMemoValue(int position) const = 0;
    virtual void SetMemoValue(int position, std::string_view text) = 0;
    // The same-named field of the source's current record.
    virtual void CopyField(const ICodeBaseTable& source, std::string_view name) = 0;
    virtual void CopyMemoField(const ICodeBaseTable& source, std::string_view name) = 0;

    // --- Fields by name
    int32_t GetInt32(std::string_view name) const { return GetInt32(GetFieldPosition(name)); }
    void SetInt32(std::string_view name, int32_t value) { SetInt32(GetFieldPosition(name), value); }
    int64_t GetInt64(std::string_view name) const { return GetInt64(GetFieldPosition(name)); }
    void SetInt64(std::string_view name, int64_t value) { SetInt64(GetFieldPosition(name), value); }
    double GetDouble(std::string_view name) const { return GetDouble(GetFieldPosition(name)); }
    void SetDouble(std::string_view name, double value) { SetDouble(GetFieldPosition(name), value); }
    int64_t GetDoubleAsInt64(std::string_view name) const { return GetDoubleAsInt64(GetFieldPosition(name)); }
    UnixTime GetUnixTime(std::string_view name) const { return GetUnixTime(GetFieldPosition(name)); }
    void SetUnixTime(std::string_view name, UnixTime time) { SetUnixTime(GetFieldPosition(name), time); }
    std::string GetString(std::string_view name) const { return GetString(GetFieldPosition(name)); }
    void SetString(std::string_view name, std::string_view text) { SetString(GetFieldPosition(name), text); }
    std::string GetRawText(std::string_view name) const { return GetRawText(GetFieldPosition(name)); }
    void SetBytes(std::string_view name, const void* bytes, size_t length) {
        SetBytes(GetFieldPosition(name), bytes, length);
    }
    std::string GetMemoValue(std::string_view name) const { return GetMemoValue(GetFieldPosition(name)); }
    void SetMemoValue(std::string_view name, std::string_view text) { SetMemoValue(GetFieldPosition(name), text); }

    // Other names the callers use for the same operations.
    int32_t GetInt(int position) const { return GetInt32(position); }
    int32_t GetInt(std::string_view name) const { return GetInt32(name); }
    void SetInt(int position, int32_t value) { SetInt32(position, value); }
    void SetInt(std::string_view name, int32_t value) { SetInt32(name, value); }
    std::string GetText(int position) const { return GetString(position); }
    std::string GetText(std::string_view name) const { return GetString(name); }
    void SetText(int position, std::string_view text) { SetString(position, text); }
    void SetText(std::string_view name, std::string_view text) { SetString(name, text); }
    void SetRawBytes(int position, const void* bytes, size_t length) { SetBytes(position, bytes, length); }
    void SetRawBytes(std::string_view name, const void* bytes, size_t length) { SetBytes(name, bytes, length); }
    void CopyMemoValue(const ICodeBaseTable& source, std::string_view name) { CopyMemoField(source, name); }

    // --- Positioning
    // A tag by its Compatible name; "" selects record order.
    virtual void SelectTag(std::string_view compatibleName) = 0;
    // Compares at most the key's length; a key longer than the selected
    // tag's keys (or the not-found sentence) is not found.
    virtual CodeBaseSeekResult Seek(std::string_view keyText) = 0;
    CodeBaseSeekResult Seek(const SearchKey& key) { return Seek(GetSearchKeyText(key)); }
    bool SeekExact(std::string_view keyText) { return Seek(keyText) == CodeBaseSeekSucceeded; }
    bool SeekExact(const SearchKey& key) { return Seek(key) == CodeBaseSeekSucceeded; }
    virtual bool Go(uint32_t recno) = 0;
    virtual bool Top() = 0;
    virtual bool Bottom() = 0;
    virtual bool Skip(int64_t count = 1) = 0;
    // 0 when there is no current record.
    virtual uint32_t RecNo() const = 0;
    virtual bool IsDeleted() const = 0;
    // False when the record already is / is not marked.
    virtual bool DeleteRecord() = 0;
    virtual bool RecallRecord() = 0;
    // Between Append and Commit: the new record is written deleted.
    virtual void MarkAppendDeleted() = 0;
    virtual void Flush() = 0;
    // Largest value of the Int32 field over all records (deleted ones
    // included) + 1, or 1 for an empty table. Leaves record order selected.
    virtual int32_t GetNextId(int position) = 0;
    int32_t GetNextId(std::string_view name) { return GetNextId(GetFieldPosition(name)); }
    // Deletes every record whose key in the selected tag equals the key.
    virtual void DeleteAll(std::string_view keyText) = 0;
    void DeleteAll(const SearchKey& key) { DeleteAll(GetSearchKeyText(key)); }
    // Drops the deleted records; record numbers change.
    virtual void Pack() = 0;

    // --- Edits
    virtual std::unique_ptr<TableEditScope> Append(const TableEditOptions& options) = 0;
    virtual std::unique_ptr<TableEditScope> Modify(const TableEditOptions& options) = 0;
    virtual std::unique_ptr<TableEditScope> Delete(const TableEditOptions& options) = 0;
    std::unique_ptr<TableEditScope> BeginAppend(const TableRecordRef& ref) { return Append(ref); }
    std::unique_ptr<TableEditScope> BeginModify(const TableRecordRef& ref) { return Modify(ref); }
    std::unique_ptr<TableEditScope> BeginDelete(const TableRecordRef& ref) { return Delete(ref); }
    std::unique_ptr<TableEditScope> AppendRecord(const TableEditOptions& options = {}) { return Append(options); }
};
