/*
 * Builds table and blob file images for the backup-register tests, writes and reads them as whole
 * binary files, and runs shell commands through /bin/sh. MakeTableBytes stores its header counts
 * low byte first through PutLittle, while MakeBlobBytes stores its header fields high byte first.
 * Both fill the body with bytes derived from position and seed, so a different seed gives
 * different content of the same size.
 */
#include "tests/storage/backupregister/BackupRegisterTestSupport.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "tests/support/ProgramRun.h"

namespace backupregister_test {

namespace {

// Writes the low byte first: value 0x0102 with width 4 gives 02 01 00 00. at + width must lie
// within bytes.
void PutLittle(ByteVector& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

}  // namespace

ByteVector MakeTableBytes(uint16_t recordSize, uint32_t recordsCount, uint16_t headerSize, uint8_t seed) {
    // The count is widened to 64 bits before multiplying. For example, 30000 records of 100 bytes
    // plus the default 65-byte header give 3000065 bytes.
    ByteVector bytes(headerSize + uint64_t(recordsCount) * recordSize);
    bytes[0] = 0x03;
    bytes[1] = 124;
    bytes[2] = 12;
    bytes[3] = 14;
    PutLittle(bytes, 4, recordsCount, 4);
    PutLittle(bytes, 8, headerSize, 2);
    PutLittle(bytes, 10, recordSize, 2);
    for (size_t i = 12; i < headerSize; ++i) bytes[i] = uint8_t(i * 7 + seed);
    if (headerSize > 12) bytes[headerSize - 1] = 0x0D;
    for (uint64_t r = 0; r < recordsCount; ++r) {
        uint8_t* record = bytes.data() + headerSize + r * recordSize;
        record[0] = ' ';
        // Byte c of record r is 'A' + (r*31 + c*7 + seed) % 26, so record 0, byte 1 with seed 1 is
        // 'I'.
        for (uint16_t c = 1; c < recordSize; ++c) record[c] = uint8_t('A' + (r * 31 + c * 7 + seed) % 26);
    }
    return bytes;
}

ByteVector MakeBlobBytes(uint16_t blockSize, uint32_t nextFree, uint8_t seed) {
    // Blocks inside the 512-byte header count toward nextFree. Block size 64 gives 8 header
    // blocks, so nextFree 10 adds 2 blocks, 640 bytes in all. A zero block size, or a nextFree
    // below the header count, adds no blocks.
    const uint64_t headerBlocks = blockSize == 0 ? 0 : 512 / blockSize;
    const uint64_t blocks = nextFree >= headerBlocks ? nextFree - headerBlocks : 0;
    ByteVector bytes(512 + blocks * blockSize);
    bytes[0] = uint8_t(nextFree >> 24);
    bytes[1] = uint8_t(nextFree >> 16);
    bytes[2] = uint8_t(nextFree >> 8);
    bytes[3] = uint8_t(nextFree);
    bytes[6] = uint8_t(blockSize >> 8);
    bytes[7] = uint8_t(blockSize);
    for (size_t i = 512; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + seed);
    return bytes;
}

void WriteBytes(const std::string& path, const ByteVector& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Checked after the write, so a failure to open and a failure to write both throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

ByteVector ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RunShell(const std::string& command, int* exitCode) {
    const testsupport::ProgramResult result = testsupport::RunProgram({"/bin/sh", "-c", command});
    // The command's standard error goes to the test's own stderr, and only standard output is
    // returned.
    std::cerr << result.err;
    if (exitCode) *exitCode = result.exitCode;
    return result.out;
}

}  // namespace backupregister_test
