#include "core/logging/Crc.h"

#include <zlib.h>

#include "core/logging/Crc63Constants.h"
#include "core/logging/Crc63Engines.h"

void Crc32::process_bytes(const void* data, size_t length) {
    const auto* bytes = static_cast<const Bytef*>(data);
    // zlib takes lengths as uInt; feed large ranges in pieces.
    while (length > 0) {
        const uInt piece = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
        m_value = static_cast<uint32_t>(crc32(m_value, bytes, piece));
        bytes += piece;
        length -= piece;
    }
}

namespace crc63 {

uint64_t Update(uint64_t remainder, const unsigned char* bytes, size_t length) {
    using Engine = uint64_t (*)(uint64_t, const unsigned char*, size_t);
    static const Engine engine = FoldingSupported() ? &UpdateByFolding : &UpdateByTable;
    return engine(remainder, bytes, length);
}

}  // namespace crc63

uint64_t Crc63(const void* data, size_t length) {
    return crc63::Update(crc63::kMask, static_cast<const unsigned char*>(data), length) ^ crc63::kMask;
}

uint64_t Crc63OfText(const std::string& text) { return Crc63(text.data(), text.size()); }
