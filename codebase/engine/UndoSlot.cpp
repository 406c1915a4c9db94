#include "codebase/engine/UndoSlot.h"

#include <cstring>

#include "codebase/engine/ByteOrder.h"
#include "core/logging/Crc.h"

namespace xbase {

namespace {

constexpr char kMagic[4] = {'Q', 'X', 'U', '1'};
constexpr size_t kHeader = 24;

}  // namespace

uint32_t ImageCrc(const uint8_t* image, size_t length) {
    Crc32 crc;
    crc.process_bytes(image, length);
    return crc.checksum();
}

void WriteUndo(IFile& file, uint64_t offset, uint32_t recno, const std::vector<uint8_t>& oldImage,
               const std::vector<uint8_t>& newImage) {
    std::vector<uint8_t> slot(kHeader + oldImage.size());
    std::memcpy(slot.data(), kMagic, 4);
    StoreLe32(slot.data() + 4, recno);
    StoreLe32(slot.data() + 8, static_cast<uint32_t>(oldImage.size()));
    StoreLe32(slot.data() + 12, ImageCrc(oldImage.data(), oldImage.size()));
    StoreLe32(slot.data() + 16, ImageCrc(newImage.data(), newImage.size()));
    std::memcpy(slot.data() + kHeader, oldImage.data(), oldImage.size());
    Crc32 crc;
    crc.process_bytes(slot.data(), 20);
    crc.process_bytes(slot.data() + kHeader, oldImage.size());
    StoreLe32(slot.data() + 20, crc.checksum());
    file.Write(offset, slot.data(), slot.size());
}

std::optional<UndoRecord> ReadUndo(IFile& file, uint64_t offset) {
    uint8_t header[kHeader];
    if (file.Read(offset, header, kHeader) != kHeader || std::memcmp(header, kMagic, 4) != 0) {
        return std::nullopt;
    }
    UndoRecord undo;
    undo.recno = LoadLe32(header + 4);
    const uint32_t length = LoadLe32(header + 8);
    if (length == 0 || length > 0xFFFF) {
        return std::nullopt;
    }
    undo.oldCrc = LoadLe32(header + 12);
    undo.newCrc = LoadLe32(header + 16);
    undo.image.resize(length);
    if (file.Read(offset + kHeader, undo.image.data(), length) != length) {
        return std::nullopt;
    }
    Crc32 crc;
    crc.process_bytes(header, 20);
    crc.process_bytes(undo.image.data(), length);
    if (crc.checksum() != LoadLe32(header + 20)) {
        return std::nullopt;
    }
    return undo;
}

}  // namespace xbase
