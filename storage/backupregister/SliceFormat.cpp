/*
 * Describes the layout behind backup register slices. It reads and checks the headers of table
 * files (little-endian) and blob files (big-endian), turns SliceHash values into underscore-joined
 * names and back, and computes slice CRCs. Table record slices are checksummed as if each record's
 * first byte were a blank, so changes to that byte do not alter the CRC. FileInfoLess orders
 * listed names so that names of equal length and prefix come together, sorted by their first
 * record.
 */
#include "storage/backupregister/SliceFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/Exception.h"
#include "codebase/TableComponents.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/Crc.h"
#include "core/logging/LogRecord.h"
#include "core/util/HexUtil.h"
#include "storage/backupregister/CorruptionCollector.h"

namespace {

constexpr const char* kIteratorTag = "[LocalBackupRegisterSliceIterator] ";
// A blob header is always 512 bytes. A table header has a 12-byte fixed part, and one of its
// fields gives the full header size.
constexpr uint64_t kBlobHeaderSize = 512;
constexpr uint64_t kTableFixedHeader = 12;

uint32_t ReadLittle32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadLittle16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t ReadBig32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint16_t ReadBig16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

bool ReadHeaderExactly(IContentReadStream& stream, ByteVector& bytes, uint64_t count) {
    const uint64_t read = ReadAppendToVector(stream, bytes, count);
    if (read == count) return true;
    // The header holds what the file has, not zeros for what it lacks.
    bytes.resize(bytes.size() - static_cast<size_t>(count - read));
    LogRecordStart(LogLevel::Warning) << kIteratorTag << "Cannot read all data required. Expected: " << count
                                      << ", but available " << read;
    return false;
}

// 1 to 8 hex digits, nothing else: the strict reading of a numeric part.
bool ParseHexPart(const std::string& text, uint32_t& value) {
    if (text.empty() || text.size() > 8 || !HexUtil::IsHexString(text)) return false;
    value = HexUtil::ToUInt32(text, false);
    return true;
}

// The slice geometry of a name for the listing order; false when the last
// K characters are no text form.
bool ParseTail(const std::string& name, SliceHash& hash) {
    const size_t k = SliceHash::EmptyLength();
    // A name no longer than the hash text has no prefix and is not read. Base 0 makes the base
    // come from the text itself.
    if (name.size() <= k) return false;
    return ParseSliceHash(0, name.substr(name.size() - k), hash);
}

}  // namespace

// Only the leaf after the last slash or backslash counts, and only its text from the last dot:
// "dir/a.b.x" is judged by ".x", and a leaf without a dot is Unknown.
BackupRegisterFileType GetBackupRegisterFileType(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = leaf.rfind('.');
    if (dot == std::string::npos) return BackupRegisterFileType::Unknown;
    const std::string extension = leaf.substr(dot);
    if (extension == "." + TableComponentSuffix(TableComponentType::Data)) return BackupRegisterFileType::TableFile;
    if (extension == "." + TableComponentSuffix(TableComponentType::Memo)) return BackupRegisterFileType::BlobFile;
    return BackupRegisterFileType::Unknown;
}

std::string FileTypeToString(BackupRegisterFileType type) {
    switch (type) {
        case BackupRegisterFileType::TableFile: return "table file";
        case BackupRegisterFileType::BlobFile: return "blob file";
        default: return std::string();
    }
}

// Table layout: the record count is 32 bits at offset 4, and the header size and record size are
// 16 bits each at offsets 8 and 10. If the stated header size is below 12, or the rest of the
// header cannot be read, the byte count and headerSize differ and SliceFileHeaderProblem reports
// it. Unknown types leave every field zero, which is reported there as a zero header.
SliceFileHeader ReadSliceFileHeaderFields(BackupRegisterFileType type, IContentReadStream& stream) {
    SliceFileHeader header;
    ByteVector& bytes = *header.bytes;
    if (type == BackupRegisterFileType::TableFile) {
        if (!ReadHeaderExactly(stream, bytes, kTableFixedHeader)) return header;
        const uint64_t count = ReadLittle32(bytes.data() + 4);
        const uint64_t headerSize = ReadLittle16(bytes.data() + 8);
        const uint64_t recordSize = ReadLittle16(bytes.data() + 10);
        header.recordsCount = count;
        header.headerSize = headerSize;
        header.recordSize = recordSize;
        if (headerSize > kTableFixedHeader) ReadHeaderExactly(stream, bytes, headerSize - kTableFixedHeader);
    } else if (type == BackupRegisterFileType::BlobFile) {
        if (!ReadHeaderExactly(stream, bytes, kBlobHeaderSize)) return header;
        // The next free block is 32 bits at offset 0 and the block size is 16 bits at offset 6.
        // For example, with block size 64 and next free block 20, 512/64 = 8 header blocks, so
        // there are 12 records and the expected file size is 512 + 12 * 64 = 1280.
        const uint64_t nextFree = ReadBig32(bytes.data());
        const uint64_t blockSize = ReadBig16(bytes.data() + 6);
        header.headerSize = kBlobHeaderSize;
        header.recordSize = blockSize;
        // Blocks in use after the header's own blocks; a next-free block
        // below them wraps around and fails the size check.
        header.recordsCount = blockSize == 0 ? 0 : nextFree - kBlobHeaderSize / blockSize;
    } else {
        LogRecordStart(LogLevel::Error) << kIteratorTag << "Unexpected file type: " << static_cast<int32_t>(type);
    }
    return header;
}

// Runs the checks in order and returns the first problem as text, or empty when the header fits
// the file. The size must match exactly: a header of 32 with 10 records of 16 needs a 192-byte
// file. The overflow builtins turn a product or sum beyond 64 bits into "out of range" instead of
// a wrapped size.
std::string SliceFileHeaderProblem(uint64_t fileSize, const SliceFileHeader& header) {
    if (header.headerSize == 0) return "Header size is zero or not read";
    if (header.bytes->size() != header.headerSize) {
        return "Header size is invalid: " + std::to_string(header.bytes->size()) +
               ". Expected size: " + std::to_string(header.headerSize);
    }
    if (header.recordSize == 0) return "Record size is zero";
    uint64_t records = 0;
    uint64_t expected = 0;
    const bool overflow = __builtin_mul_overflow(header.recordsCount, header.recordSize, &records) ||
                          __builtin_add_overflow(header.headerSize, records, &expected);
    if (overflow || fileSize != expected) {
        return "File size is invalid: " + std::to_string(fileSize) + ". Expected size: " +
               (overflow ? std::string("out of range") : std::to_string(expected)) + " = " +
               std::to_string(header.headerSize) + " + (" + std::to_string(header.recordsCount) + " * " +
               std::to_string(header.recordSize) + ")";
    }
    return std::string();
}

bool IsSliceFileHeaderInvalid(uint64_t fileSize, const SliceFileHeader& header) {
    const std::string problem = SliceFileHeaderProblem(fileSize, header);
    if (problem.empty()) return false;
    LogRecordStart(LogLevel::Warning) << kIteratorTag << problem;
    return true;
}

// Rounds the number of records that fit in 2 MiB up to a multiple of 4096. Record size 100 gives
// 2097251 / 100 = 20972 records, rounded up to 24576; record size 512 gives exactly 4096; zero
// gives 0.
uint64_t ComputeSliceBase(uint64_t recordSize) {
    if (recordSize == 0) return 0;
    const uint64_t records = (2097152 + recordSize - 1) / recordSize;
    return (records + 4095) / 4096 * 4096;
}

std::string SliceHash::ToString() const {
    QUINDLE_ASSERT(std::string(TemporaryMark) < std::string(ValidMark));
    return BaseToString(base) + "_" + HexUtil::ToHexString(first, false, true, 8) + "_" +
           HexUtil::ToHexString(end, false, true, 8) + "_" + (temporary ? TemporaryMark : ValidMark) + "_" +
           HexUtil::ToHexString(crc, false, true, 8);
}

// Written in units of 4096, so a base of 24576 is written as the hex of 6 and any remainder below
// 4096 is dropped. ParseSliceHash multiplies the units back.
std::string SliceHash::BaseToString(uint32_t base) {
    return HexUtil::ToHexString(static_cast<uint32_t>(base / 4096), false, true, 4);
}

// Measured once from a default hash, then used by ParseTail and FileInfoLess as the length of
// every name's hash tail.
size_t SliceHash::EmptyLength() {
    static const size_t length = SliceHash().ToString().size();
    return length;
}

// Splits on every underscore. More than seven parts fail at once, and seven are accepted only when
// the first is empty (a name starting with an underscore), in which case that part is dropped.
// Fewer than four parts fail. parts is changed only on success; for example, "a_b_c_d" gives four
// parts.
bool SplitSliceName(const std::string& text, std::vector<std::string>& parts) {
    std::vector<std::string> found;
    size_t start = 0;
    for (;;) {
        const size_t bar = text.find('_', start);
        found.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
        if (found.size() > 7) return false;
    }
    if (found.size() > 7) return false;
    if (found.size() == 7) {
        if (!found.front().empty()) return false;
        found.erase(found.begin());
    }
    if (found.size() < 4) return false;
    parts = std::move(found);
    return true;
}

bool ParseSliceHash(uint32_t base, const std::string& text, SliceHash& hash) {
    std::vector<std::string> parts;
    if (!SplitSliceName(text, parts)) return false;
    SliceHash parsed;
    size_t at = 0;
    // When the caller gives a base, the text has no base field and must have four parts. With base
    // 0 it must have five, and base units above 1048575 are refused so that the product fits in 32
    // bits.
    if (base != 0) {
        if (parts.size() != 4) return false;
        parsed.base = base;
    } else {
        if (parts.size() != 5) return false;
        uint32_t units = 0;
        if (!ParseHexPart(parts[0], units) || units > std::numeric_limits<uint32_t>::max() / 4096) return false;
        parsed.base = units * 4096;
        at = 1;
    }
    if (!ParseHexPart(parts[at], parsed.first) || !ParseHexPart(parts[at + 1], parsed.end) ||
        !ParseHexPart(parts[at + 3], parsed.crc)) {
        return false;
    }
    // Only the exact temporary mark sets temporary; any other mark text reads as valid. hash is
    // left unchanged on every failure.
    parsed.temporary = parts[at + 2] == TemporaryMark;
    hash = parsed;
    return true;
}

bool ParseRemoteSliceName(const std::string& text, SliceHash& hash) {
    std::vector<std::string> parts;
    // After SplitSliceName drops a leading empty part, at most six parts remain, so this needs
    // exactly six. The component is the first part, and the last five are rejoined into the hash
    // text.
    if (!SplitSliceName(text, parts) || parts.size() < 6) return false;
    const size_t from = parts.size() - 5;
    std::string tail;
    for (size_t i = from; i < parts.size(); ++i) tail += (i == from ? "" : "_") + parts[i];
    return ParseSliceHash(0, tail, hash);
}

BackupRegisterFileType GetRemoteSliceFileType(const std::string& text) {
    std::vector<std::string> parts;
    if (!SplitSliceName(text, parts) || parts.size() < 6) return BackupRegisterFileType::Unknown;
    return GetBackupRegisterFileType(parts[0]);
}

// Accepts three or four characters with a dot at index 1 or 2, 'd' or 'e' right after the dot and
// a letter first; other characters are not checked. "A.d" and "ab.e" pass, while "1.d" does not.
bool IsComponentFileName(const std::string& text) {
    if (text.size() != 3 && text.size() != 4) return false;
    const size_t dot = text.find('.');
    if (dot != 1 && dot != 2) return false;
    if (dot + 1 >= text.size() || (text[dot + 1] != 'd' && text[dot + 1] != 'e')) return false;
    const char c = text[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string RemoteSliceName(const std::string& component, const SliceHash& hash) {
    return component + "_" + hash.ToString();
}

std::string CorruptedSliceName(const std::string& remoteName, int64_t unixTime) {
    return "corrupted_" + std::to_string(unixTime) + "_" + remoteName;
}

std::string MakeLocalSliceName(const std::string& path, uint64_t index) {
    return path + "_slice#" + std::to_string(index);
}

uint32_t ComputeSliceCrc(const uint8_t* data, size_t size) {
    Crc32 crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

// The result equals a plain CRC over the data with the first byte of each record set to 0x20.
// Records longer than half the scratch area skip the piece loop, and the last loop covers those
// records and any final partial record. For example, with length 100 and 1050 bytes, one piece of
// 1000 bytes is processed, then the last 50 bytes as a blank plus 49 data bytes.
uint32_t ComputeRecordsCrc(const uint8_t* data, size_t size, size_t recordLength, bool blankFirstByte) {
    Crc32 crc;
    if (!blankFirstByte || recordLength == 0) {
        crc.process_bytes(data, size);
        return crc.checksum();
    }
    // Whole records are copied into a scratch area with their marks
    // blanked, so that the CRC runs over long pieces instead of one short
    // call per record; nothing is allocated.
    uint8_t scratch[65536];
    const size_t perPiece = sizeof scratch / recordLength;
    size_t at = 0;
    if (perPiece > 1) {
        const size_t pieceBytes = perPiece * recordLength;
        while (size - at >= recordLength) {
            const size_t bytes = std::min(pieceBytes, (size - at) / recordLength * recordLength);
            std::memcpy(scratch, data + at, bytes);
            for (size_t record = 0; record < bytes; record += recordLength) scratch[record] = 0x20;
            crc.process_bytes(scratch, bytes);
            at += bytes;
        }
    }
    static const uint8_t blank = 0x20;
    for (; at < size; at += recordLength) {
        const size_t piece = std::min(recordLength, size - at);
        crc.process_bytes(&blank, 1);
        crc.process_bytes(data + at + 1, piece - 1);
    }
    return crc.checksum();
}

uint32_t ComputeSliceContentCrc(BackupRegisterFileType type, const SliceHash& hash, const uint8_t* data,
                                size_t size) {
    // Only table data slices with records use the blanked CRC; header slices, blob files and
    // slices with a zero count use a plain CRC. The record length is the size divided by the
    // count: 3200 bytes in 100 records gives 32.
    if (type != BackupRegisterFileType::TableFile || hash.IsHeader() || hash.RecordsCount() == 0) {
        return ComputeSliceCrc(data, size);
    }
    return ComputeRecordsCrc(data, size, size / hash.RecordsCount(), true);
}

// Empty content always fits. Otherwise the size must be a whole multiple of the count: 1000 bytes
// in 3 records gives 333, and 3 * 333 = 999 is not 1000, so the mismatch is logged and the result
// is false.
bool CheckSliceSize(const ByteVector& content, uint64_t recordsCount, const std::string& sliceName) {
    if (content.empty()) return true;
    if (recordsCount == 0) {
        QUINDLE_ASSERT_TEXT("recordsCount != 0");
        return false;
    }
    const uint64_t recordSize = content.size() / recordsCount;
    if (recordsCount * recordSize == content.size()) return true;
    LogRecordStart(LogLevel::Error) << "Possibly corrupted Backup Register slice: " << sliceName
                                    << ". Invalid slice size: " << content.size() << " != "
                                    << recordsCount * recordSize << " (record size: " << recordSize
                                    << ", records count: " << recordsCount << ")";
    return false;
}

void ClearDeletionMarks(ByteVector& content, uint64_t recordsCount, const std::string& sliceName) {
    if (content.empty() || recordsCount == 0) {
        if (!content.empty()) QUINDLE_ASSERT_TEXT("recordsCount != 0");
        return;
    }
    // A size mismatch is only logged, and marks are still written every recordSize bytes. A record
    // size of 0, which happens with fewer bytes than records, writes nothing.
    CheckSliceSize(content, recordsCount, sliceName);
    const uint64_t recordSize = content.size() / recordsCount;
    if (recordSize == 0) return;
    for (uint64_t at = 0; at < content.size(); at += recordSize) content[at] = 0x20;
}

bool FindDamagedRecords(const ByteVector& content, uint64_t recordsCount, uint64_t firstRecord,
                        const std::string& sliceName, const std::string& tableName,
                        IBackupRegisterCorruptionCollector& collector) {
    if (content.empty() || recordsCount == 0) {
        if (!content.empty()) QUINDLE_ASSERT_TEXT("recordsCount != 0");
        return false;
    }
    CheckSliceSize(content, recordsCount, sliceName);
    const uint64_t recordSize = content.size() / recordsCount;
    if (recordSize == 0) return false;
    bool damaged = false;
    uint64_t runStart = 0;
    uint64_t runLength = 0;
    // A first byte other than a blank or '*' marks a record as damaged, and consecutive damaged
    // records are reported as one run of absolute numbers. With firstRecord 100 and bad records 2,
    // 3 and 7, the runs {102, 2} and {107, 1} are reported.
    for (uint64_t i = 0; i < recordsCount; ++i) {
        const uint8_t mark = content[i * recordSize];
        if (mark != 0x20 && mark != '*') {
            if (runLength == 0) runStart = i;
            ++runLength;
            damaged = true;
        } else if (runLength != 0) {
            collector.Report(tableName, {firstRecord + runStart, runLength});
            runLength = 0;
        }
    }
    if (runLength != 0) collector.Report(tableName, {firstRecord + runStart, runLength});
    return damaged;
}

// Orders by name length first, then by the text before the hash tail. Names with a readable tail
// come before those without, and unreadable ones compare as plain text. Readable tails sort by
// first record ascending; for the same first record, an end of 0 leads, then larger ends, and
// equal ends put the newer modification time first. Null pointers throw.
bool FileInfoLess(const FileInfo* a, const FileInfo* b) {
    if (a == nullptr || b == nullptr) throw SpecificException<105>("FileInfoLess failed with empty pointers");
    const std::string& x = a->Name;
    const std::string& y = b->Name;
    if (x.size() != y.size()) return x.size() < y.size();
    const size_t k = SliceHash::EmptyLength();
    const size_t lead = x.size() > k ? x.size() - k : x.size();
    const int leading = x.compare(0, lead, y, 0, lead);
    if (leading != 0) return leading < 0;
    SliceHash ha;
    SliceHash hb;
    const bool pa = ParseTail(x, ha);
    const bool pb = ParseTail(y, hb);
    if (pa != pb) return pa;
    if (!pa) return x < y;
    if (ha.first != hb.first) return ha.first < hb.first;
    if (ha.end == hb.end) return a->GetModificationTime() > b->GetModificationTime();
    if (ha.end == 0 || hb.end == 0) return ha.end == 0;
    return ha.end > hb.end;
}
