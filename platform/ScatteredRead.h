#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// One read of a batch: the bytes from `offset` on fill the pieces in turn.
struct ScatteredRead {
    uint64_t offset = 0;
    const iovec* pieces = nullptr;
    int pieceCount = 0;  // at most IOV_MAX
    size_t length = 0;   // the pieces' lengths together
    // Set by the read: the bytes read (fewer only at the end of the file),
    // or minus the errno of a failure.
    int64_t result = 0;
};

// Runs a batch of reads of one file. Where the kernel allows io_uring the
// reads go in groups, many to a system call (a ring per thread, made on
// first use); otherwise, and for what a group's read left short, one
// preadv each.
void ReadScattered(int fd, ScatteredRead* reads, size_t count);

// A write of a batch has the same shape: the pieces in turn go to the
// bytes from `offset` on; its result is the bytes written or minus the
// errno of a failure.
using GatheredWrite = ScatteredRead;

// Runs a batch of writes to one file, as ReadScattered runs reads: in
// groups through io_uring where the kernel allows it, otherwise (and to
// finish a write a group left short) one pwritev each.
void WriteGathered(int fd, GatheredWrite* writes, size_t count);

}  // namespace platform
