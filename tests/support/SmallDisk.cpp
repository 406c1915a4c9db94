/*
 * Mounts a sized tmpfs on the TempFolder through RunProgram, unmounts it on destruction, and fills
 * or frees it through one file named "filler".
 */
#include "tests/support/SmallDisk.h"

#include <filesystem>
#include <fstream>

#include "tests/support/ProgramRun.h"

namespace testsupport {

SmallDisk::SmallDisk(const std::string& size) {
    // Only exit code 0 counts as mounted; otherwise the destructor skips umount and Fill returns
    // at once.
    m_mounted =
        RunProgram({"/bin/mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", Folder()}).exitCode == 0;
}

SmallDisk::~SmallDisk() {
    if (m_mounted) RunProgram({"/bin/umount", Folder()});
}

void SmallDisk::Fill() const {
    if (!m_mounted) return;
    std::ofstream filler(Folder() + "/filler", std::ios::binary);
    // Writes 4096-byte blocks, flushing each, until a write or flush fails; 65536 blocks caps it
    // at 256 MiB.
    const std::string block(4096, 'f');
    // Bounded all the same, should the disk never fill.
    for (int i = 0; i < 65536 && filler.write(block.data(), block.size()) && filler.flush(); ++i) {
    }
}

void SmallDisk::Unfill() const {
    std::filesystem::remove(Folder() + "/filler");
}

}  // namespace testsupport
