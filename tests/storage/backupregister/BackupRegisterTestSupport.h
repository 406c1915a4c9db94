#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/util/ContentStreams.h"
#include "tests/support/TempFolder.h"

namespace backupregister_test {

// An xBase table file: a header of headerSize bytes, then records whose
// first byte is a blank and whose other bytes follow a pattern of the
// record's number and the seed.
ByteVector MakeTableBytes(uint16_t recordSize, uint32_t recordsCount, uint16_t headerSize = 65, uint8_t seed = 1);
// A blob (memo) file: a 512-byte header with the next free block and the
// block size, then (nextFree - 512 / blockSize) blocks of patterned bytes.
ByteVector MakeBlobBytes(uint16_t blockSize, uint32_t nextFree, uint8_t seed = 1);

void WriteBytes(const std::string& path, const ByteVector& bytes);
ByteVector ReadBytes(const std::string& path);

// Runs a shell command; returns its standard output, exitCode gets the status.
std::string RunShell(const std::string& command, int* exitCode);

}  // namespace backupregister_test
