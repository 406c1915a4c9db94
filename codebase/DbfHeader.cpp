/*
 * Edits the header of a data file held as bytes, without the engine. ReadDbfHeader reads a header
 * from a stream and checks it, and DbfHeader then adds, removes, renames and shrinks field
 * descriptors in place. Each edit changes the descriptor bytes, adjusts the header and record
 * lengths stored in the table header, and rebuilds the name-to-offset map with IndexDescriptors
 * where descriptors move or change names. UpdateOffsets rewrites the per-field record offsets, but
 * only for headers that kept them. Field locations are summed from the widths of earlier
 * descriptors.
 */
#include "codebase/DbfHeader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/Exception.h"
#include "codebase/engine/ByteOrder.h"

namespace {

// The 32-byte table header comes first. The 32-byte descriptors follow it until a 0x0D byte.
constexpr size_t kTableHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr size_t kNameAreaSize = 11;
constexpr uint8_t kTerminator = 0x0D;
// Header length and record length are stored in 16 bits, so neither may exceed 0xFFFF; this value
// is also the largest 'C' width.
constexpr size_t kMaxLength = 0xFFFF;

std::string Upper(const std::string& text) {
    std::string result = text;
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

std::string NameAt(const std::vector<uint8_t>& bytes, size_t descriptor) {
    // strnlen stops at 11, so a name area without a NUL still gives at most 11 characters. Names
    // are upper-cased so lookups ignore case.
    const auto* name = reinterpret_cast<const char*>(bytes.data() + descriptor);
    return Upper(std::string(name, strnlen(name, kNameAreaSize)));
}

// 'N' always reads back as code 3, so a field added as type 2 reads back as 3 with width 8.
int32_t TypeCodeOf(char letter) {
    switch (letter) {
        case 'I': return 1;
        case 'N': return 3;
        case 'C': return 4;
        case 'B': return 5;
        case 'M': return 6;
        default: break;
    }
    throw SpecificException<105>("Unsupported codebase type");
}

char LetterOf(int32_t type) {
    switch (type) {
        case 1: return 'I';
        case 2:
        case 3: return 'N';
        case 4: return 'C';
        case 5: return 'B';
        case 6: return 'M';
        default: break;
    }
    throw SpecificException<105>("Unknown field type specified");
}

void CheckNameCapacity(const std::string& name) {
    // It is called with the upper-cased name. The length is checked before emptiness, and at most
    // 10 characters keep a NUL in the 11-byte area.
    if (name.size() > DbfHeader::kFieldNameCapacity) {
        ThrowSpecificException105(MessageStream() << "Name of field \"" << name
                                                  << "\" exceeds capacity of table field name ("
                                                  << DbfHeader::kFieldNameCapacity << ")");
    }
    if (name.empty()) {
        throw SpecificException<105>("Field name is empty");
    }
}

}  // namespace

DbfHeader::DbfHeader(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {
    IndexDescriptors();
    // Offsets count as kept when the first descriptor's bytes 12-15 hold 1, the offset a first
    // field has after the deletion flag. A header with no fields never keeps them.
    m_keepsOffsets = m_fieldCount > 0 && xbase::LoadLe32(m_bytes.data() + kTableHeaderSize + 12) == 1;
}

void DbfHeader::UpdateOffsets() {
    if (!m_keepsOffsets) {
        return;
    }
    // Offsets start at 1, after the deletion flag. For example, widths 4 and 10 give offsets 1 and
    // 5.
    uint32_t offset = 1;
    for (size_t i = 0; i < m_fieldCount; ++i) {
        const size_t descriptor = kTableHeaderSize + i * kDescriptorSize;
        xbase::StoreLe32(m_bytes.data() + descriptor + 12, offset);
        offset += WidthAt(descriptor);
    }
}

void DbfHeader::IndexDescriptors() {
    m_descriptors.clear();
    m_fieldCount = 0;
    // The scan stops at the terminator or at the end of the bytes. For a repeated name, emplace
    // keeps the first offset, yet each descriptor is still counted.
    for (size_t at = kTableHeaderSize; at < m_bytes.size() && m_bytes[at] != kTerminator; at += kDescriptorSize) {
        m_descriptors.emplace(NameAt(m_bytes, at), at);
        ++m_fieldCount;
    }
}

// The record count sits at byte 4, the header length at 8 and the record length at 10, all
// little-endian.
uint32_t DbfHeader::GetRecordCount() const { return xbase::LoadLe32(m_bytes.data() + 4); }
uint16_t DbfHeader::GetHeaderLength() const { return xbase::LoadLe16(m_bytes.data() + 8); }
uint16_t DbfHeader::GetRecordLength() const { return xbase::LoadLe16(m_bytes.data() + 10); }

std::vector<std::string> DbfHeader::GetFieldNames() const {
    std::vector<std::string> names;
    for (size_t i = 0; i < m_fieldCount; ++i) {
        names.push_back(NameAt(m_bytes, kTableHeaderSize + i * kDescriptorSize));
    }
    return names;
}

uint32_t DbfHeader::WidthAt(size_t descriptor) const {
    const uint8_t* d = m_bytes.data() + descriptor;
    // For a 'C' field, bytes 0x2C 0x01 at 16-17 give width 300. Other types use byte 16 alone and
    // leave the decimal count in byte 17 alone.
    return d[11] == 'C' ? xbase::LoadLe16(d + 16) : d[16];
}

void DbfHeader::SetWidthAt(size_t descriptor, uint32_t width) {
    uint8_t* d = m_bytes.data() + descriptor;
    if (d[11] == 'C') {
        xbase::StoreLe16(d + 16, static_cast<uint16_t>(width));
    } else {
        // The cast keeps 8 bits; AddField and ShrinkField keep non-'C' widths at 255 or below.
        d[16] = static_cast<uint8_t>(width);
    }
}

void DbfHeader::SetHeaderLength(size_t length) {
    xbase::StoreLe16(m_bytes.data() + 8, static_cast<uint16_t>(length));
}

void DbfHeader::SetRecordLength(size_t length) {
    xbase::StoreLe16(m_bytes.data() + 10, static_cast<uint16_t>(length));
}

size_t DbfHeader::DescriptorOffset(const std::string& name) const {
    const auto found = m_descriptors.find(Upper(name));
    if (found == m_descriptors.end()) {
        throw SpecificException<105>("Invalid field name");
    }
    return found->second;
}

void DbfHeader::AddField(const std::string& name, size_t index, int32_t type, int64_t width) {
    const std::string upper = Upper(name);
    CheckNameCapacity(upper);
    const char letter = LetterOf(type);
    if (type == 2) {
        // Type 2 forces width 8 whatever width was passed, the raw-integer form.
        width = 8;
    }
    const int64_t widthLimit = letter == 'C' ? static_cast<int64_t>(kMaxLength) : 255;
    if (width < 1 || width > widthLimit) {
        ThrowSpecificException105(MessageStream() << "Invalid width " << width << " of field \"" << upper << "\"");
    }
    if (m_descriptors.count(upper) != 0) {
        ThrowSpecificException105(MessageStream() << "Field \"" << upper << "\" already exists");
    }
    // An index equal to the field count appends after the last field.
    if (index > m_fieldCount) {
        ThrowSpecificException105(MessageStream() << "Invalid position " << index << " of field \"" << upper
                                                  << "\": the table has " << m_fieldCount << " fields");
    }
    // Every check runs before any byte changes, so a rejected add leaves the header as it was. For
    // example, a header length of 65530 plus 32 is rejected.
    if (GetHeaderLength() + kDescriptorSize > kMaxLength ||
        GetRecordLength() + static_cast<size_t>(width) > kMaxLength) {
        ThrowSpecificException105(MessageStream() << "Field \"" << upper << "\" makes the table too large");
    }
    std::vector<uint8_t> descriptor(kDescriptorSize, 0);
    std::copy(upper.begin(), upper.end(), descriptor.begin());
    descriptor[11] = static_cast<uint8_t>(letter);
    // The insert moves the terminator and the later descriptors 32 bytes on, which is why the map
    // is rebuilt. The zero-filled name area keeps a NUL after a name of at most 10 characters.
    const size_t at = kTableHeaderSize + index * kDescriptorSize;
    m_bytes.insert(m_bytes.begin() + static_cast<std::ptrdiff_t>(at), descriptor.begin(), descriptor.end());
    SetWidthAt(at, static_cast<uint32_t>(width));
    SetHeaderLength(GetHeaderLength() + kDescriptorSize);
    SetRecordLength(GetRecordLength() + static_cast<size_t>(width));
    IndexDescriptors();
    // Whether offsets are kept was decided at construction. A header read with no fields therefore
    // never starts keeping them.
    UpdateOffsets();
}

DbfFieldLocation DbfHeader::GetField(const std::string& name) const {
    const size_t descriptor = DescriptorOffset(name);
    DbfFieldLocation location;
    location.offset = 1;
    // The offset is 1 plus the widths of the earlier descriptors. For example, fields of width 4
    // and 10 before this one give offset 15.
    for (size_t at = kTableHeaderSize; at < descriptor; at += kDescriptorSize) {
        location.offset += WidthAt(at);
    }
    location.width = WidthAt(descriptor);
    // A type letter outside I, N, C, B and M throws 105.
    location.type = TypeCodeOf(static_cast<char>(m_bytes[descriptor + 11]));
    return location;
}

void DbfHeader::RemoveField(const std::string& name) {
    const size_t descriptor = DescriptorOffset(name);
    const uint32_t width = WidthAt(descriptor);
    // Erasing moves the later descriptors back 32 bytes. The header length drops by 32 and the
    // record length by the field's width.
    m_bytes.erase(m_bytes.begin() + static_cast<std::ptrdiff_t>(descriptor),
                  m_bytes.begin() + static_cast<std::ptrdiff_t>(descriptor + kDescriptorSize));
    SetHeaderLength(GetHeaderLength() - kDescriptorSize);
    SetRecordLength(GetRecordLength() - width);
    IndexDescriptors();
    UpdateOffsets();
}

void DbfHeader::RenameField(const std::string& oldName, const std::string& newName) {
    const std::string upperNew = Upper(newName);
    // A name change in letter case only returns before the lookup, so it changes no bytes and does
    // not check that the field exists.
    if (Upper(oldName) == upperNew) {
        return;
    }
    const size_t descriptor = DescriptorOffset(oldName);
    CheckNameCapacity(upperNew);
    if (m_descriptors.count(upperNew) != 0) {
        ThrowSpecificException105(MessageStream() << "Field \"" << upperNew << "\" already exists");
    }
    // The whole 11-byte area is cleared first, so a shorter new name leaves no tail of the old
    // one. Offsets do not move, so UpdateOffsets is not needed.
    std::fill_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(descriptor), kNameAreaSize, 0);
    std::copy(upperNew.begin(), upperNew.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(descriptor));
    IndexDescriptors();
}

void DbfHeader::ShrinkField(const std::string& name, int64_t width) {
    const size_t descriptor = DescriptorOffset(name);
    const uint32_t old = WidthAt(descriptor);
    // The new width must lie between 1 and the old width; an equal width is accepted and changes
    // nothing.
    if (width > static_cast<int64_t>(old) || width < 1) {
        ThrowSpecificException105(MessageStream() << "Unable to shrink field \"" << name << "\" size from " << old
                                                  << " to " << width);
    }
    SetWidthAt(descriptor, static_cast<uint32_t>(width));
    // Shrinking from 30 to 20 drops the record length by 10 and moves the later fields' offsets.
    // The descriptors stay in place, so the map stays valid.
    SetRecordLength(GetRecordLength() - (old - static_cast<uint32_t>(width)));
    UpdateOffsets();
}

void DbfHeader::Write(std::ostream& out) const {
    out.write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
}

DbfHeader ReadDbfHeader(std::istream& in) {
    std::vector<uint8_t> bytes(kTableHeaderSize);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream shorter than the 32-byte table header throws 101.
    if (static_cast<size_t>(in.gcount()) != kTableHeaderSize) {
        ThrowException101(MessageStream() << "Invalid header: the file holds " << in.gcount()
                                          << " bytes, fewer than a table header");
    }
    const size_t headerLength = xbase::LoadLe16(bytes.data() + 8);
    // A header length of 32 or less leaves no room for descriptors, so the scan below finds no
    // terminator and throws.
    if (headerLength > kTableHeaderSize) {
        bytes.resize(headerLength);
        in.read(reinterpret_cast<char*>(bytes.data() + kTableHeaderSize),
                static_cast<std::streamsize>(headerLength - kTableHeaderSize));
        const size_t got = kTableHeaderSize + static_cast<size_t>(in.gcount());
        if (got != headerLength) {
            ThrowException101(MessageStream() << "Invalid header: the file ends at byte " << got
                                              << " inside a header of " << headerLength << " bytes");
        }
    }
    size_t at = kTableHeaderSize;
    size_t widths = 0;
    while (at < bytes.size() && bytes[at] != kTerminator) {
        // A descriptor that runs past the end stops the scan as though no terminator were present.
        if (at + kDescriptorSize > bytes.size()) {
            at = bytes.size();
            break;
        }
        // Widths are read as in WidthAt: 16 bits for 'C' fields, one byte for others.
        widths += bytes[at + 11] == 'C' ? xbase::LoadLe16(bytes.data() + at + 16) : bytes[at + 16];
        at += kDescriptorSize;
    }
    if (at >= bytes.size()) {
        ThrowException101(MessageStream() << "Invalid header: no field descriptor terminators.");
    }
    const size_t recordLength = xbase::LoadLe16(bytes.data() + 10);
    // The record length must equal the field widths plus 1 for the deletion flag. For example,
    // widths 4 and 10 need 15.
    if (recordLength != widths + 1) {
        ThrowException101(MessageStream() << "Invalid header: record length " << recordLength
                                          << " does not match the fields, which need " << widths + 1);
    }
    return DbfHeader(std::move(bytes));
}
