#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/util/ContentStreams.h"
#include "core/util/Win32Helpers.h"

// The format of a backup register kept as slices: a table file (".d") or
// blob file (".e") is cut into a header slice and data slices of whole
// records, each stored as one gzip file whose name carries the slice's
// geometry and the CRC-32 of its bytes. Comparing names shows which slices
// changed. See docs/backup-register.md.

class IBackupRegisterCorruptionCollector;

enum class BackupRegisterFileType : int32_t { Unknown = 0, TableFile = 1, BlobFile = 2 };

// By the extension of the path's last element, case-sensitive.
BackupRegisterFileType GetBackupRegisterFileType(const std::string& path);
// "table file", "blob file" or the empty text.
std::string FileTypeToString(BackupRegisterFileType type);

// The header of a component file as read from it.
struct SliceFileHeader {
    SharedByteVector bytes = std::make_shared<ByteVector>();
    uint64_t headerSize = 0;
    uint64_t recordSize = 0;
    uint64_t recordsCount = 0;
};

// Reads the header from the stream's position; a short read or another
// file type leaves the fields 0 (logged). Never throws for short input.
SliceFileHeader ReadSliceFileHeaderFields(BackupRegisterFileType type, IContentReadStream& stream);
// The reason the header does not describe a file of this size, or the
// empty text when it does. Overflowing geometry is a reason too.
std::string SliceFileHeaderProblem(uint64_t fileSize, const SliceFileHeader& header);
// The same, logged at Warning when invalid.
bool IsSliceFileHeaderInvalid(uint64_t fileSize, const SliceFileHeader& header);

// Records per data slice: at least 2 MiB of records, a multiple of 4096.
uint64_t ComputeSliceBase(uint64_t recordSize);

inline constexpr const char* TemporaryMark = "T";
inline constexpr const char* ValidMark = "V";

// The identity of one slice; its text form is the last part of the slice's file name.
struct SliceHash {
    uint32_t base = 0;
    uint32_t first = 0;
    uint32_t end = 0;
    bool temporary = false;
    uint32_t crc = 0;

    SliceHash() = default;
    SliceHash(uint32_t base, uint32_t first, uint32_t end, uint32_t crc)
        : base(base), first(first), end(end), crc(crc) {}

    bool IsHeader() const { return first == 0 && end == 0; }
    uint32_t RecordsCount() const { return end - first; }
    // A header, or a data slice with first < end: anything else has no records.
    bool IsWellFormed() const { return IsHeader() || first < end; }
    std::string ToString() const;
    static std::string BaseToString(uint32_t base);
    // The length of the text form (33).
    static size_t EmptyLength();
};

// Splits at "_", keeping empty parts: 4 to 6 parts, or 7 with an empty first one.
bool SplitSliceName(const std::string& text, std::vector<std::string>& parts);
// With a known base the text holds first, end, mark and crc; with base 0
// also the base in front. Every number is 1 to 8 hex digits.
bool ParseSliceHash(uint32_t base, const std::string& text, SliceHash& hash);
// "<component>_<text form>": the last five parts.
bool ParseRemoteSliceName(const std::string& text, SliceHash& hash);
BackupRegisterFileType GetRemoteSliceFileType(const std::string& text);
// A component file name as slices carry it: 3 or 4 characters, a letter
// first, a point as 2nd or 3rd character followed by "d" or "e".
bool IsComponentFileName(const std::string& text);

// The remote file name of a slice and of a damaged copy kept for inspection.
std::string RemoteSliceName(const std::string& component, const SliceHash& hash);
std::string CorruptedSliceName(const std::string& remoteName, int64_t unixTime);
// "<path>_slice#<index>", for texts about local data slices.
std::string MakeLocalSliceName(const std::string& path, uint64_t index);

uint32_t ComputeSliceCrc(const uint8_t* data, size_t size);
// CRC-32 of records with the first byte of each taken as a blank, so that
// deletion marks do not count. A last partial piece is fed as it is.
uint32_t ComputeRecordsCrc(const uint8_t* data, size_t size, size_t recordLength, bool blankFirstByte);
// The CRC of a slice's bytes under the rule of its file type.
uint32_t ComputeSliceContentCrc(BackupRegisterFileType type, const SliceHash& hash,
                                const uint8_t* data, size_t size);

// True when the content is a whole number of records; logs an Error otherwise.
bool CheckSliceSize(const ByteVector& content, uint64_t recordsCount, const std::string& sliceName);
void ClearDeletionMarks(ByteVector& content, uint64_t recordsCount, const std::string& sliceName);
// Reports every run of records whose first byte is neither " " nor "*";
// true when any was found.
bool FindDamagedRecords(const ByteVector& content, uint64_t recordsCount, uint64_t firstRecord,
                        const std::string& sliceName, const std::string& tableName,
                        IBackupRegisterCorruptionCollector& collector);

// The order of a remote listing: by name length, then leading part, then
// slice geometry (header first, larger end first, newer first).
bool FileInfoLess(const FileInfo* a, const FileInfo* b);
