#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "codebase/engine/IFileSystem.h"

namespace xbase {

// Before a record is overwritten in place, its old image goes to a slot
// after the index file's content, with checksums of the old and the new
// image. If the overwrite is cut short, the next open finds a record that
// matches neither and puts the old image back.
struct UndoRecord {
    uint32_t recno = 0;
    uint32_t oldCrc = 0;
    uint32_t newCrc = 0;
    std::vector<uint8_t> image;
};

void WriteUndo(IFile& file, uint64_t offset, uint32_t recno, const std::vector<uint8_t>& oldImage,
               const std::vector<uint8_t>& newImage);
// nullopt when the slot is empty or was itself not written whole.
std::optional<UndoRecord> ReadUndo(IFile& file, uint64_t offset);
uint32_t ImageCrc(const uint8_t* image, size_t length);

}  // namespace xbase
