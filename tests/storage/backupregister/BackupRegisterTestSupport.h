#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/util/ContentStreams.h"

namespace backupregister_test {

// A fresh folder under the temporary folder, removed with its content.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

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

// Collects the expressions that reach the assertion hook while it lives.
class AssertionRecorder {
public:
    AssertionRecorder();
    ~AssertionRecorder();
    AssertionRecorder(const AssertionRecorder&) = delete;
    AssertionRecorder& operator=(const AssertionRecorder&) = delete;
    std::vector<std::string> Expressions() const;
};

}  // namespace backupregister_test
