/*
 * Cuts a local component file into a header slice followed by data slices of at most base records
 * each. All data slices read in turn from one stream shared by the iterator, and each reads its
 * bytes when it is built, so slices must be made in order with Next. A data slice's name carries
 * the base, its first record, its end record and a CRC of the bytes it will hand out. A corrupted
 * header either throws or is reported to the collector, and then no data slices follow.
 */
#include "storage/backupregister/LocalSlices.h"

#include <algorithm>

#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "core/util/BufferReadStream.h"
#include "storage/backupregister/LocalComponentFiles.h"

std::shared_ptr<LocalHeaderSlice> ReadSliceFileHeader(BackupRegisterFileType type, uint64_t fileSize,
                                                      IContentReadStream& stream) {
    SliceFileHeader header = ReadSliceFileHeaderFields(type, stream);
    // The header is kept even when invalid; the iterator decides whether that is fatal.
    const bool invalid = IsSliceFileHeaderInvalid(fileSize, header);
    return std::make_shared<LocalHeaderSlice>(std::move(header), invalid);
}

LocalHeaderSlice::LocalHeaderSlice(SliceFileHeader header, bool invalid)
    : m_header(std::move(header)), m_invalid(invalid), m_base(ComputeSliceBase(m_header.recordSize)) {}

std::string LocalHeaderSlice::GetName() {
    const ByteVector& bytes = *m_header.bytes;
    // The header name uses first and end record 0 with a CRC over the raw header bytes.
    return SliceHash(static_cast<uint32_t>(m_base), 0, 0, ComputeSliceCrc(bytes.data(), bytes.size())).ToString();
}

std::unique_ptr<IContentReadStream> LocalHeaderSlice::GetContent() {
    return std::make_unique<BufferReadStream>(m_header.bytes);
}

LocalDataSlice::LocalDataSlice(const LocalSliceDescriptor& data) : m_content(std::make_shared<ByteVector>()) {
    // For example 1000 records of 64 bytes read 64000 bytes; a shorter read throws naming the
    // slice.
    const uint64_t size = data.recordsCount * data.recordSize;
    const uint64_t read = ReadAppendToVector(*data.fileStream, *m_content, size);
    if (read != size) {
        throw BackupRegisterSynchronizationException("Slice " + data.name + " ends early: " + std::to_string(read) +
                                                     " of " + std::to_string(size) + " bytes read");
    }
    if (data.ClearDeletedFlag && data.DetectCorruption) {
        QUINDLE_ASSERT_TEXT("!(m_data.ClearDeletedFlag && m_data.DetectCorruption)");
    }
    // Damage is looked for on the bytes as read, before any deletion marks are cleared.
    if (data.DetectCorruption && data.collector != nullptr) {
        m_damaged = FindDamagedRecords(*m_content, data.recordsCount, data.firstRecord, data.name, data.tableName,
                                       *data.collector);
    }
    if (data.ClearDeletedFlag && data.recordsCount != 0) ClearDeletionMarks(*m_content, data.recordsCount, data.name);
    const bool table = data.fileType == BackupRegisterFileType::TableFile;
    // The CRC is taken after clearing, so the name matches the bytes GetContent returns.
    const uint32_t crc = ComputeRecordsCrc(m_content->data(), m_content->size(), data.recordSize, table);
    // The end record is exclusive: with base 1000, the second slice is named from 1000 to 2000.
    m_name = SliceHash(static_cast<uint32_t>(data.base), static_cast<uint32_t>(data.firstRecord),
                       static_cast<uint32_t>(data.firstRecord + data.recordsCount), crc)
                 .ToString();
}

std::unique_ptr<IContentReadStream> LocalDataSlice::GetContent() {
    return std::make_unique<BufferReadStream>(m_content);
}

LocalBackupRegisterSliceIterator::LocalBackupRegisterSliceIterator(
    const std::string& path, uint64_t fileSize, bool clearDeletedFlag, bool detectCorruption,
    IBackupRegisterCorruptionCollector* collector, const std::string& tableName, bool failOnCorruption)
    : m_path(path),
      m_fileType(GetBackupRegisterFileType(path)),
      m_clearDeletedFlag(clearDeletedFlag && m_fileType == BackupRegisterFileType::TableFile),
      m_detectCorruption(detectCorruption && m_fileType == BackupRegisterFileType::TableFile),
      m_collector(collector),
      m_tableName(tableName) {
    m_fileStream = std::make_shared<LocalComponentReadStream>(path);
    m_headerSlice = ReadSliceFileHeader(m_fileType, fileSize, *m_fileStream);
    const SliceFileHeader& header = m_headerSlice->Header();
    m_recordSize = header.recordSize;
    // A corrupted header yields zero records, so only the header slice is produced.
    m_recordsCount = m_headerSlice->IsCorrupted() ? 0 : header.recordsCount;
    m_base = ComputeSliceBase(m_recordSize);
    // Slice names hold 32-bit record numbers.
    if (m_recordsCount > UINT32_MAX || m_base > UINT32_MAX) {
        throw BackupRegisterSynchronizationException("Component " + path + " has too many records to slice");
    }
    // With 2500 records and base 1000, slices hold 1000, 1000 and then 500 records.
    m_recordsInNextSlice = std::min(m_recordsCount, m_base);
    if (m_headerSlice->IsCorrupted()) {
        // This test uses the detectCorruption argument as given, not the table-only member; the
        // reported range covers the header bytes.
        if (detectCorruption && !failOnCorruption && collector != nullptr) {
            collector->Report(tableName, {0, header.bytes->size()});
        } else {
            throw BackupRegisterSynchronizationException("Header slice of " + FileTypeToString(m_fileType) + " " +
                                                         path + " is corrupted: " +
                                                         SliceFileHeaderProblem(fileSize, header));
        }
    }
}

bool LocalBackupRegisterSliceIterator::HasNext() { return m_headerSlice || m_recordsInNextSlice != 0; }

BackupRegisterSlicePtr LocalBackupRegisterSliceIterator::Next() {
    // Moving out the header slice leaves the pointer null, so it is handed out once and before any
    // data slice.
    if (m_headerSlice) return std::move(m_headerSlice);
    if (m_recordsInNextSlice == 0) {
        LogRecordStart(LogLevel::Error) << "[LocalBackupRegisterSliceIterator] Out of range: "
                                        << "LocalBackupRegisterSliceIterator::Next" << " (" << m_recordSize << ")";
        throw BackupRegisterSynchronizationException("Out of range", 101);
    }
    LocalSliceDescriptor data;
    data.name = MakeLocalSliceName(m_path, m_slicesMade);
    data.fileStream = m_fileStream.get();
    data.recordSize = m_recordSize;
    data.recordsCount = m_recordsInNextSlice;
    data.firstRecord = m_recordsConsumed;
    data.base = m_base;
    data.fileType = m_fileType;
    data.ClearDeletedFlag = m_clearDeletedFlag;
    data.DetectCorruption = m_detectCorruption;
    data.collector = m_collector;
    data.tableName = m_tableName;
    // Building the slice reads its records now; if it throws, the counters are left unchanged.
    auto slice = std::make_shared<LocalDataSlice>(data);
    m_recordsConsumed += m_recordsInNextSlice;
    // After the last slice this becomes 0, which ends HasNext.
    m_recordsInNextSlice = std::min(m_recordsCount - m_recordsConsumed, m_base);
    ++m_slicesMade;
    return slice;
}
