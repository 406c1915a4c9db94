#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Where a field lies in a record of a data file. Byte 0 of a record is the
// deletion flag, so the first field starts at offset 1. type is the field
// type code of a table structure (1 'I', 3 'N', 4 'C', 5 'B', 6 'M').
struct DbfFieldLocation {
    uint32_t offset = 0;
    uint32_t width = 0;
    int32_t type = 0;
    bool operator==(const DbfFieldLocation&) const = default;
};

// The header of a data file held as bytes, for editing the layout of a
// table without opening it through the engine: fields are added, removed,
// renamed and shrunk in the header, and the header's record length and
// header length follow every edit. The record count is left as it is.
//
// Headers whose descriptors carry the fields' record offsets (bytes 12-15,
// which some readers use) have them kept current by every edit.
//
// Widths: a 'C' field's width is the 16-bit value at bytes 16-17 of its
// descriptor; the other types keep their width in byte 16 and the decimal
// count in byte 17.
class DbfHeader {
public:
    // The most characters a field name may have; the 11-byte name area of a
    // descriptor keeps a NUL after it.
    static constexpr size_t kFieldNameCapacity = 10;

    // bytes: a whole header whose descriptors end with 0x0D (ReadDbfHeader
    // checks that).
    explicit DbfHeader(std::vector<uint8_t> bytes);

    uint32_t GetRecordCount() const;
    uint16_t GetHeaderLength() const;
    uint16_t GetRecordLength() const;
    // Upper-case names in descriptor order.
    std::vector<std::string> GetFieldNames() const;

    // Inserts a zero-filled descriptor before the one at index (index equal
    // to the field count appends). Type codes: 1 'I', 2 'N' of width 8,
    // 3 'N', 4 'C', 5 'B', 6 'M'.
    void AddField(const std::string& name, size_t index, int32_t type, int64_t width);
    DbfFieldLocation GetField(const std::string& name) const;
    void RemoveField(const std::string& name);
    void RenameField(const std::string& oldName, const std::string& newName);
    void ShrinkField(const std::string& name, int64_t width);

    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
    // Writes the header as held.
    void Write(std::ostream& out) const;

private:
    size_t DescriptorOffset(const std::string& name) const;
    uint32_t WidthAt(size_t descriptor) const;
    void SetWidthAt(size_t descriptor, uint32_t width);
    void SetHeaderLength(size_t length);
    void SetRecordLength(size_t length);
    void IndexDescriptors();
    void UpdateOffsets();

    std::vector<uint8_t> m_bytes;
    // Upper-case field name -> byte offset of its descriptor.
    std::map<std::string, size_t> m_descriptors;
    size_t m_fieldCount = 0;
    bool m_keepsOffsets = false;
};

// Reads the 32-byte table header and the rest of the header up to the
// header length; Exception 101 when the descriptors have no terminator,
// the stream ends inside the header or the record length does not match
// the fields.
DbfHeader ReadDbfHeader(std::istream& in);
