#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codebase/engine/Field.h"
#include "codebase/engine/IFileSystem.h"

namespace xbase {

// What an index remembers of the data file it was built from; content that
// differs on open means the index is stale. The modification time is kept
// in the mark but not compared: a table copied without its times is the
// same table.
struct DataDigest {
    uint32_t recordCount = 0;
    uint32_t headerCrc = 0;  // CRC-32 of the header from byte 8 on
    uint64_t fileSize = 0;
    int64_t modificationTime = 0;
    bool SameContent(const DataDigest& other) const {
        return recordCount == other.recordCount && headerCrc == other.headerCrc && fileSize == other.fileSize;
    }
};

// The data file (.d): a DBF header with 32-byte field descriptors and
// fixed-length records. Appended records gather in memory and reach the
// file together (when enough have gathered, on WriteAppended and on Sync);
// the count in the header follows on Sync (and so on close). While the
// count may lag, the table's index carries its "open for writing" mark,
// and an open that finds the mark takes the count from the whole records
// present.
class DataFile {
public:
    // Header bytes of a new table (Visual FoxPro layout, no records).
    static std::vector<uint8_t> BuildHeader(const std::vector<FieldDefinition>& definitions);
    // Parses and checks a header; throws DataCorrupt / Encrypted / InvalidDefinition.
    static std::vector<Field> ParseHeader(const std::vector<uint8_t>& header, const std::string& path);

    // Opens and, when writable, repairs what an interrupted write left:
    // a count beyond the records present, records after the count, a
    // partial last record, an end-of-file byte. Read-only opens work on
    // the consistent part without changing the file.
    // countFromSize: the writer that had the file open may not have written
    // its last count, so every whole record present counts as committed.
    static std::unique_ptr<DataFile> Open(std::unique_ptr<IFile> file, bool writable, bool countFromSize = false);

    const std::vector<Field>& Fields() const { return m_fields; }
    uint32_t RecordCount() const { return m_count; }
    uint16_t RecordLength() const { return m_recordLength; }
    uint16_t HeaderLength() const { return m_headerLength; }
    const std::vector<uint8_t>& HeaderBytes() const { return m_header; }
    bool HasMemoFields() const;
    IFile& File() { return *m_file; }
    // What the open repaired ("" when nothing).
    const std::string& Repairs() const { return m_repairs; }

    // recno from 1; the record's deletion mark must be ' ' or '*'. Reads
    // through the file: a walk of any length holds no more memory than a
    // scan, and a file cut short by another process gives an error.
    void ReadRecord(uint32_t recno, uint8_t* out);
    // Records in any order, each to out + i * RecordLength(), the same
    // checks as ReadRecord. The reads go in file order, neighbours (and
    // records a small gap apart) in one read, many reads to a system call.
    void ReadRecords(const uint32_t* recnos, size_t count, uint8_t* out);
    // Moves on with every change of a record: records read before hold
    // while it stays.
    uint64_t Changes() const { return m_changes; }
    // Without checking the deletion mark.
    void ReadRaw(uint32_t recno, uint8_t* out);
    void WriteRecord(uint32_t recno, const uint8_t* record);
    // Writes only byte 0 (a one-byte write cannot be torn).
    void WriteMark(uint32_t recno, uint8_t mark);
    uint32_t AppendRecord(const uint8_t* record);
    // The gathered appended records reach the file, in one write.
    void WriteAppended();
    // Writes the gathered records and a count that lags behind, then makes
    // the file durable; nothing when nothing changed since the last time.
    void Sync();
    DataDigest Digest();
    // Runs before every write that may carry new record images (not before
    // deletion marks): the memo file syncs there, so that a record never
    // reaches the disk before the memo bytes it points at.
    void SetBeforeRecordWrite(std::function<void()> hook) { m_beforeRecordWrite = std::move(hook); }

private:
    DataFile(std::unique_ptr<IFile> file, std::vector<uint8_t> header, std::vector<Field> fields, uint32_t count);
    uint64_t RecordOffset(uint32_t recno) const;
    void Repair(uint64_t size, bool writable, bool countFromSize);
    // The appended record not in the file yet, or null.
    uint8_t* Gathered(uint32_t recno);
    void RequireRecord(uint32_t recno) const;
    void CheckMark(uint32_t recno, const uint8_t* record) const;
    [[noreturn]] void FailCutShort(uint64_t offset) const;

    std::unique_ptr<IFile> m_file;
    std::vector<uint8_t> m_header;
    std::vector<Field> m_fields;
    uint32_t m_count;
    uint32_t m_countWritten;  // the count the header on disk holds
    uint16_t m_headerLength;
    uint16_t m_recordLength;
    std::string m_repairs;
    // A read window over the records, for scans.
    std::vector<uint8_t> m_window;
    uint64_t m_windowStart = 0;
    size_t m_windowLength = 0;
    uint64_t m_lastEnd = 0;  // where the last read record ended
    // Records up to m_inFile are in the file, the others in m_gathered.
    uint32_t m_inFile;
    std::vector<uint8_t> m_gathered;
    uint64_t m_changes = 0;
    // ReadRecords' plan, kept from batch to batch.
    std::vector<uint64_t> m_order;  // record number << 32 | place
    std::vector<uint8_t> m_spanWindow;
    std::vector<iovec> m_pieces;
    std::vector<platform::ScatteredRead> m_reads;
    std::vector<size_t> m_firstPiece;
    std::vector<uint8_t> m_gap;
    bool m_unsynced = false;  // written since the last Sync
    std::function<void()> m_beforeRecordWrite;
};

}  // namespace xbase
