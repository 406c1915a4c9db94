#include "codebase/engine/DataFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"
#include "core/logging/Crc.h"

namespace xbase {

namespace {

constexpr size_t kTableHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr uint8_t kTerminator = 0x0D;
constexpr size_t kBacklinkSize = 263;  // Visual FoxPro's database link area
constexpr size_t kDataWindowSize = 256 * 1024;
// A batch of record reads: records at most this far apart share a read
// (reading the bytes between costs less than another read), up to a
// read's pieces and bytes; a read this long goes through a window.
constexpr uint64_t kBatchGapBytes = 8 * 1024;
constexpr int kBatchPieces = 1024;
constexpr size_t kBatchReadBytes = 256 * 1024;
constexpr size_t kBatchWindowedSpan = 16 * 1024;
constexpr size_t kBatchReadsAtOnce = 1024;
// Appended records gathered before they are written.
constexpr size_t kGatheredBytes = 1024 * 1024;
// Code page mark of UTF-8 (as python3-dbf knows it): readers decode our
// texts as what they are. Marking the fields binary instead would hand
// readers bytes where they expect texts.
constexpr uint8_t kUtf8CodePage = 0xF0;
// Decimals of a double field: readers that print doubles with the field's
// decimals (pgdbf) then keep 17 significant digits down to about 1e-238.
constexpr uint8_t kDoubleDecimals = 255;

uint16_t FixedWidth(char type) {
    switch (type) {
    case 'I':
    case 'M':
        return 4;
    case 'B':
        return 8;
    default:
        return 0;
    }
}

[[noreturn]] void FailDataCorrupt(const std::string& path, const std::string& what) {
    Fail(ErrorCode::DataCorrupt, path + ": " + what);
}

}  // namespace

std::vector<uint8_t> DataFile::BuildHeader(const std::vector<FieldDefinition>& definitions) {
    if (definitions.empty()) {
        Fail(ErrorCode::InvalidDefinition, "a table needs at least one field");
    }
    const size_t headerLength = kTableHeaderSize + definitions.size() * kDescriptorSize + 1 + kBacklinkSize;
    if (headerLength > 0xFFFF) {
        Fail(ErrorCode::InvalidDefinition, "too many fields");
    }
    std::vector<uint8_t> header(headerLength, 0);
    uint32_t recordLength = 1;
    bool memo = false;
    for (size_t i = 0; i < definitions.size(); ++i) {
        const FieldDefinition& definition = definitions[i];
        std::string name = definition.name;
        if (name.empty() || name.size() > 10) {
            Fail(ErrorCode::InvalidDefinition, "field name \"" + name + "\" must have 1 to 10 characters");
        }
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
                Fail(ErrorCode::InvalidDefinition, "field name \"" + definition.name + "\" has an invalid character");
            }
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        for (size_t j = 0; j < i; ++j) {
            if (strncasecmp(definitions[j].name.c_str(), definition.name.c_str(), 11) == 0) {
                Fail(ErrorCode::InvalidDefinition, "field name \"" + name + "\" appears twice");
            }
        }
        uint16_t width = definition.width;
        switch (definition.type) {
        case 'I':
        case 'B':
        case 'M':
            if (width != 0 && width != FixedWidth(definition.type)) {
                Fail(ErrorCode::InvalidDefinition, "field \"" + name + "\" of type " + definition.type + " has width " +
                                                       std::to_string(FixedWidth(definition.type)));
            }
            width = FixedWidth(definition.type);
            memo = memo || definition.type == 'M';
            break;
        case 'N':
            if (width == 0 || width > 20) {
                Fail(ErrorCode::InvalidDefinition, "numeric field \"" + name + "\" needs a width of 1 to 20");
            }
            break;
        case 'C':
            if (width == 0) {
                Fail(ErrorCode::InvalidDefinition, "character field \"" + name + "\" needs a width");
            }
            break;
        default:
            Fail(ErrorCode::InvalidDefinition, "field \"" + name + "\" has unsupported type '" + std::string(1, definition.type) + "'");
        }
        uint8_t* d = header.data() + kTableHeaderSize + i * kDescriptorSize;
        std::memcpy(d, name.data(), name.size());
        d[11] = static_cast<uint8_t>(definition.type);
        StoreLe32(d + 12, recordLength);
        // Character widths use both bytes; the other types keep byte 17 for
        // decimals, which only double fields set.
        StoreLe16(d + 16, width);
        if (definition.type == 'B') {
            d[17] = kDoubleDecimals;
        }
        recordLength += width;
        if (recordLength > 0xFFFF) {
            Fail(ErrorCode::InvalidDefinition, "record longer than 65535 bytes");
        }
    }
    header[kTableHeaderSize + definitions.size() * kDescriptorSize] = kTerminator;
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    header[0] = 0x30;
    header[1] = static_cast<uint8_t>(parts.tm_year % 100);
    header[2] = static_cast<uint8_t>(parts.tm_mon + 1);
    header[3] = static_cast<uint8_t>(parts.tm_mday);
    StoreLe16(header.data() + 8, static_cast<uint16_t>(headerLength));
    StoreLe16(header.data() + 10, static_cast<uint16_t>(recordLength));
    header[28] = memo ? 0x02 : 0x00;
    header[29] = kUtf8CodePage;
    return header;
}

std::vector<Field> DataFile::ParseHeader(const std::vector<uint8_t>& header, const std::string& path) {
    if (header.size() < kTableHeaderSize + 1) {
        FailDataCorrupt(path, "header shorter than 33 bytes");
    }
    if (header[15] != 0) {
        Fail(ErrorCode::Encrypted, path);
    }
    const uint16_t recordLength = LoadLe16(header.data() + 10);
    std::vector<Field> fields;
    size_t position = kTableHeaderSize;
    bool terminated = false;
    uint32_t offset = 1;
    while (position < header.size()) {
        if (header[position] == kTerminator) {
            terminated = true;
            break;
        }
        if (position + kDescriptorSize > header.size()) {
            break;
        }
        const uint8_t* d = header.data() + position;
        Field field;
        size_t nameLength = 0;
        while (nameLength < 11 && d[nameLength] != 0) {
            ++nameLength;
        }
        field.name.assign(reinterpret_cast<const char*>(d), nameLength);
        const auto printable = [](char c) { return c > 0x20 && c < 0x7F; };
        if (field.name.empty() || !std::all_of(field.name.begin(), field.name.end(), printable)) {
            FailDataCorrupt(path, "field descriptor " + std::to_string(fields.size() + 1) + " has an invalid name");
        }
        field.type = static_cast<char>(d[11]);
        if (!std::isalnum(static_cast<unsigned char>(field.type))) {
            FailDataCorrupt(path, "field \"" + field.name + "\" has an invalid type");
        }
        if (field.type == 'C') {
            field.width = LoadLe16(d + 16);
        } else {
            field.width = d[16];
            field.decimals = d[17];
        }
        const uint16_t fixed = FixedWidth(field.type);
        const bool decimalMemo = field.type == 'M' && field.width == 10;
        if (field.width == 0 || (fixed != 0 && field.width != fixed && !decimalMemo)) {
            FailDataCorrupt(path, "field \"" + field.name + "\" has an invalid width " + std::to_string(field.width));
        }
        field.offset = offset;
        offset += field.width;
        fields.push_back(std::move(field));
        position += kDescriptorSize;
    }
    if (!terminated) {
        FailDataCorrupt(path, "no field descriptor terminator");
    }
    if (fields.empty()) {
        FailDataCorrupt(path, "no fields");
    }
    if (offset != recordLength) {
        FailDataCorrupt(path, "record length " + std::to_string(recordLength) + " does not match the fields (" +
                          std::to_string(offset) + ")");
    }
    return fields;
}

std::unique_ptr<DataFile> DataFile::Open(std::unique_ptr<IFile> file, bool writable, bool countFromSize) {
    uint8_t fixed[kTableHeaderSize];
    const size_t got = file->Read(0, fixed, sizeof fixed);
    if (got < 12) {
        FailDataCorrupt(file->Path(), "file shorter than a table header");
    }
    const uint16_t headerLength = LoadLe16(fixed + 8);
    if (headerLength < kTableHeaderSize + 1) {
        FailDataCorrupt(file->Path(), "header length " + std::to_string(headerLength) + " too small");
    }
    std::vector<uint8_t> header(headerLength);
    ReadExactly(*file, 0, header.data(), header.size(), static_cast<int32_t>(ErrorCode::DataCorrupt));
    std::vector<Field> fields = ParseHeader(header, file->Path());
    const uint32_t count = LoadLe32(header.data() + 4);
    std::unique_ptr<DataFile> data(new DataFile(std::move(file), std::move(header), std::move(fields), count));
    data->Repair(data->m_file->Size(), writable, countFromSize);
    data->m_inFile = data->m_count;
    // A writer's first Sync reaches the disk, whatever an earlier open left.
    data->m_unsynced = writable;
    return data;
}

DataFile::DataFile(std::unique_ptr<IFile> file, std::vector<uint8_t> header, std::vector<Field> fields, uint32_t count)
    : m_file(std::move(file)),
      m_header(std::move(header)),
      m_fields(std::move(fields)),
      m_count(count),
      m_countWritten(count),
      m_headerLength(LoadLe16(m_header.data() + 8)),
      m_recordLength(LoadLe16(m_header.data() + 10)),
      m_inFile(count) {}

void DataFile::Repair(uint64_t size, bool writable, bool countFromSize) {
    const uint64_t body = size - m_headerLength;
    const uint64_t present = body / m_recordLength;
    std::string adopted;
    if (countFromSize && present > m_count && present <= 0xFFFFFFFFu) {
        adopted = std::to_string(present - m_count) + " records appended after the last written record count kept";
        m_count = static_cast<uint32_t>(present);
        StoreLe32(m_header.data() + 4, m_count);
    }
    const uint64_t expected = static_cast<uint64_t>(m_headerLength) + static_cast<uint64_t>(m_count) * m_recordLength;
    if (size == expected) {
        m_repairs = adopted;
        if (writable && !adopted.empty()) {
            m_file->Write(4, m_header.data() + 4, 4);
            m_file->Sync();
            m_countWritten = m_count;
        }
        return;
    }
    uint32_t count = m_count;
    if (present < m_count) {
        count = static_cast<uint32_t>(present);
        m_repairs = "record count " + std::to_string(m_count) + " lowered to the " + std::to_string(present) +
                    " complete records present";
    } else if (size == expected + 1) {
        uint8_t last = 0;
        m_file->Read(size - 1, &last, 1);
        m_repairs = last == 0x1A ? "end-of-file byte removed" : "stray byte after the last record removed";
    } else {
        m_repairs = std::to_string(size - expected) + " bytes after the last committed record removed";
    }
    if (!adopted.empty()) {
        m_repairs = adopted + "; " + m_repairs;
    }
    m_count = count;
    StoreLe32(m_header.data() + 4, m_count);
    if (writable) {
        m_file->Write(4, m_header.data() + 4, 4);
        m_file->Truncate(static_cast<uint64_t>(m_headerLength) + static_cast<uint64_t>(m_count) * m_recordLength);
        m_file->Sync();
        m_countWritten = m_count;
    }
}

bool DataFile::HasMemoFields() const {
    return std::any_of(m_fields.begin(), m_fields.end(), [](const Field& f) { return f.type == 'M'; });
}

uint64_t DataFile::RecordOffset(uint32_t recno) const {
    return static_cast<uint64_t>(m_headerLength) + static_cast<uint64_t>(recno - 1) * m_recordLength;
}

void DataFile::RequireRecord(uint32_t recno) const {
    if (recno == 0 || recno > m_count) {
        Fail(ErrorCode::InvalidState, m_file->Path() + ": record " + std::to_string(recno) + " does not exist");
    }
}

void DataFile::CheckMark(uint32_t recno, const uint8_t* record) const {
    if (record[0] != ' ' && record[0] != '*') {
        Fail(ErrorCode::DataCorrupt, m_file->Path() + ": record " + std::to_string(recno) +
                                         " has an invalid deletion mark");
    }
}

void DataFile::FailCutShort(uint64_t offset) const {
    const uint64_t recno = (offset - m_headerLength) / m_recordLength + 1;
    Fail(ErrorCode::DataCorrupt, m_file->Path() + ": record " + std::to_string(recno) + " is cut short");
}

void DataFile::ReadRecord(uint32_t recno, uint8_t* out) {
    RequireRecord(recno);
    const uint64_t offset = RecordOffset(recno);
    // A read right after the last one is a scan and fills a whole window;
    // a read that jumps (a walk in key order) reads only its record.
    const bool sequential = offset == m_lastEnd;
    m_lastEnd = offset + m_recordLength;
    if (const uint8_t* gathered = Gathered(recno)) {
        std::memcpy(out, gathered, m_recordLength);
    } else if (offset >= m_windowStart && offset + m_recordLength <= m_windowStart + m_windowLength) {
        std::memcpy(out, m_window.data() + (offset - m_windowStart), m_recordLength);
    } else {
        if (m_window.empty()) {
            m_window.resize(std::max<size_t>(kDataWindowSize, m_recordLength));
        }
        m_windowStart = offset;
        const uint64_t end = RecordOffset(m_inFile) + m_recordLength;
        const size_t wanted = sequential ? static_cast<size_t>(std::min<uint64_t>(m_window.size(), end - offset))
                                         : m_recordLength;
        m_windowLength = m_file->Read(offset, m_window.data(), wanted);
        if (m_windowLength < m_recordLength) {
            m_windowLength = 0;
            Fail(ErrorCode::DataCorrupt, m_file->Path() + ": record " + std::to_string(recno) + " is cut short");
        }
        std::memcpy(out, m_window.data(), m_recordLength);
    }
    CheckMark(recno, out);
}

void DataFile::ReadRecords(const uint32_t* recnos, size_t count, uint8_t* out) {
    const size_t length = m_recordLength;
    m_order.clear();
    for (size_t i = 0; i < count; ++i) {
        RequireRecord(recnos[i]);
        if (const uint8_t* gathered = Gathered(recnos[i])) {
            std::memcpy(out + i * length, gathered, length);
        } else {
            m_order.push_back(uint64_t{recnos[i]} << 32 | i);
        }
    }
    std::sort(m_order.begin(), m_order.end());
    const auto recnoAt = [&](size_t k) { return static_cast<uint32_t>(m_order[k] >> 32); };
    const auto placeAt = [&](size_t k) { return out + (m_order[k] & 0xFFFFFFFFu) * length; };
    // Spans of the file in order, each holding records at most a small gap
    // apart. A long span is read whole into a window and its records copied
    // out; the short ones go in groups, each read spread over its records'
    // places in `out` and, for the bytes between them, a scratch gap. The
    // plan is made a group at a time, so that it stays small beside `out`.
    if (m_gap.empty()) {
        m_gap.resize(kBatchGapBytes);
    }
    m_pieces.clear();
    m_reads.clear();
    m_firstPiece.clear();
    const auto readGroup = [&] {
        for (size_t r = 0; r < m_reads.size(); ++r) {
            m_reads[r].pieces = m_pieces.data() + m_firstPiece[r];
        }
        m_file->ReadBatch(m_reads.data(), m_reads.size());
        for (const platform::ScatteredRead& read : m_reads) {
            if (static_cast<size_t>(read.result) < read.length) {
                FailCutShort(read.offset + static_cast<uint64_t>(read.result));
            }
        }
        m_pieces.clear();
        m_reads.clear();
        m_firstPiece.clear();
    };
    for (size_t first = 0; first < m_order.size();) {
        const uint64_t start = RecordOffset(recnoAt(first));
        uint64_t end = start + length;
        size_t last = first + 1;
        for (; last < m_order.size(); ++last) {
            const uint64_t offset = RecordOffset(recnoAt(last));
            if (offset - end > kBatchGapBytes || offset + length - start > kBatchReadBytes) {
                break;
            }
            end = std::max(end, offset + length);
        }
        const size_t bytes = static_cast<size_t>(end - start);
        if (bytes >= kBatchWindowedSpan || 2 * (last - first) > static_cast<size_t>(kBatchPieces)) {
            m_spanWindow.resize(kBatchReadBytes);
            const size_t got = m_file->Read(start, m_spanWindow.data(), bytes);
            if (got < bytes) {
                FailCutShort(start + got);
            }
            for (size_t k = first; k < last; ++k) {
                std::memcpy(placeAt(k), m_spanWindow.data() + (RecordOffset(recnoAt(k)) - start), length);
            }
            first = last;
            continue;
        }
        m_reads.push_back({start, nullptr, 0, bytes, 0});
        m_firstPiece.push_back(m_pieces.size());
        platform::ScatteredRead& read = m_reads.back();
        uint64_t reached = start;
        for (size_t k = first; k < last; ++k) {
            const uint32_t recno = recnoAt(k);
            uint8_t* place = placeAt(k);
            if (k > first && recno == recnoAt(k - 1)) {
                continue;  // a damaged tag may list a record twice: copied below
            }
            const uint64_t offset = RecordOffset(recno);
            if (offset > reached) {
                m_pieces.push_back({m_gap.data(), static_cast<size_t>(offset - reached)});
                ++read.pieceCount;
            }
            iovec* previous = k == first ? nullptr : &m_pieces.back();
            if (previous != nullptr && previous->iov_base != m_gap.data() &&
                static_cast<uint8_t*>(previous->iov_base) + previous->iov_len == place) {
                previous->iov_len += length;
            } else {
                m_pieces.push_back({place, length});
                ++read.pieceCount;
            }
            reached = offset + length;
        }
        first = last;
        if (m_reads.size() == kBatchReadsAtOnce) {
            readGroup();
        }
    }
    readGroup();
    for (size_t k = 1; k < m_order.size(); ++k) {
        if (recnoAt(k) == recnoAt(k - 1)) {
            std::memcpy(placeAt(k), placeAt(k - 1), length);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        CheckMark(recnos[i], out + i * length);
    }
}

uint8_t* DataFile::Gathered(uint32_t recno) {
    if (recno <= m_inFile) {
        return nullptr;
    }
    return m_gathered.data() + static_cast<size_t>(recno - m_inFile - 1) * m_recordLength;
}

void DataFile::ReadRaw(uint32_t recno, uint8_t* out) {
    if (recno == 0 || recno > m_count) {
        Fail(ErrorCode::InvalidState, m_file->Path() + ": record " + std::to_string(recno) + " does not exist");
    }
    if (const uint8_t* gathered = Gathered(recno)) {
        std::memcpy(out, gathered, m_recordLength);
        return;
    }
    ReadExactly(*m_file, RecordOffset(recno), out, m_recordLength, static_cast<int32_t>(ErrorCode::DataCorrupt));
}

void DataFile::WriteMark(uint32_t recno, uint8_t mark) {
    if (recno == 0 || recno > m_count) {
        Fail(ErrorCode::InvalidState, m_file->Path() + ": record " + std::to_string(recno) + " does not exist");
    }
    ++m_changes;
    if (uint8_t* gathered = Gathered(recno)) {
        gathered[0] = mark;
        return;
    }
    m_windowLength = 0;
    m_unsynced = true;
    m_file->Write(RecordOffset(recno), &mark, 1);
}

void DataFile::WriteRecord(uint32_t recno, const uint8_t* record) {
    if (recno == 0 || recno > m_count) {
        Fail(ErrorCode::InvalidState, m_file->Path() + ": record " + std::to_string(recno) + " does not exist");
    }
    ++m_changes;
    if (uint8_t* gathered = Gathered(recno)) {
        std::memcpy(gathered, record, m_recordLength);
        return;
    }
    if (m_beforeRecordWrite) {
        m_beforeRecordWrite();
    }
    const uint64_t offset = RecordOffset(recno);
    m_windowLength = 0;
    m_unsynced = true;
    m_file->Write(offset, record, m_recordLength);
}

uint32_t DataFile::AppendRecord(const uint8_t* record) {
    if (m_count == 0xFFFFFFFFu) {
        Fail(ErrorCode::FieldValue, m_file->Path() + ": the table is full");
    }
    if (m_gathered.size() + m_recordLength > kGatheredBytes) {
        WriteAppended();
    }
    m_gathered.insert(m_gathered.end(), record, record + m_recordLength);
    ++m_changes;
    ++m_count;
    StoreLe32(m_header.data() + 4, m_count);
    return m_count;
}

void DataFile::WriteAppended() {
    if (m_gathered.empty()) {
        return;
    }
    if (m_beforeRecordWrite) {
        m_beforeRecordWrite();
    }
    const uint64_t offset = RecordOffset(m_inFile + 1);
    m_unsynced = true;
    try {
        m_file->Write(offset, m_gathered.data(), m_gathered.size());
    } catch (...) {
        // Cut off what reached the file; the records stay gathered for the
        // next attempt, and the next writable open repairs the file if this
        // fails too.
        try {
            m_file->Truncate(offset);
        } catch (...) {
        }
        throw;
    }
    m_inFile = m_count;
    m_gathered.clear();
}

void DataFile::Sync() {
    WriteAppended();
    if (m_countWritten != m_count) {
        uint8_t count[4];
        StoreLe32(count, m_count);
        m_unsynced = true;
        m_file->Write(4, count, 4);
        m_countWritten = m_count;
    }
    if (m_unsynced) {
        m_file->Sync();
        m_unsynced = false;
    }
}

DataDigest DataFile::Digest() {
    WriteAppended();
    DataDigest digest;
    digest.recordCount = m_count;
    Crc32 crc;
    crc.process_bytes(m_header.data() + 8, m_header.size() - 8);
    digest.headerCrc = crc.checksum();
    digest.fileSize = m_file->Size();
    digest.modificationTime = m_file->ModificationTime();
    return digest;
}

}  // namespace xbase
