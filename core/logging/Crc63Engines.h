#pragma once

#include <cstddef>
#include <cstdint>

// The ways of feeding bytes into a CRC-63 register. The register is the
// reflected remainder before the final XOR; starting from crc63::kMask and
// XORing the end result with it gives Crc63. All of them give the same
// register for the same bytes, so a checksum may be fed in pieces through
// any mix of them.
namespace crc63 {

// Table-driven, on every processor.
uint64_t UpdateByTable(uint64_t remainder, const unsigned char* bytes, size_t length);

// True when the processor can multiply without carries (PCLMULQDQ).
bool FoldingSupported();

// Carry-less multiplication folding; call only when FoldingSupported().
uint64_t UpdateByFolding(uint64_t remainder, const unsigned char* bytes, size_t length);

// The fastest of the above on this processor, chosen once per process.
uint64_t Update(uint64_t remainder, const unsigned char* bytes, size_t length);

}  // namespace crc63
