#include "platform/ScatteredRead.h"

#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

constexpr unsigned kRingEntries = 128;

// A minimal io_uring of our own: a submission and a completion ring shared
// with the kernel, for vectored reads and writes.
class ReadRing {
public:
    static std::unique_ptr<ReadRing> Make() {
        io_uring_params params{};
        const long fd = ::syscall(__NR_io_uring_setup, kRingEntries, &params);
        if (fd < 0) {
            return nullptr;
        }
        auto ring = std::unique_ptr<ReadRing>(new ReadRing(static_cast<int>(fd)));
        if (!ring->Map(params)) {
            return nullptr;
        }
        return ring;
    }

    ~ReadRing() {
        if (m_sqes != MAP_FAILED) {
            ::munmap(m_sqes, m_sqesBytes);
        }
        if (m_cq != MAP_FAILED && m_cq != m_sq) {
            ::munmap(m_cq, m_cqBytes);
        }
        if (m_sq != MAP_FAILED) {
            ::munmap(m_sq, m_sqBytes);
        }
        ::close(m_fd);
    }
    ReadRing(const ReadRing&) = delete;
    ReadRing& operator=(const ReadRing&) = delete;

    unsigned Capacity() const { return m_entries; }

    // Submits the reads or writes (at most Capacity()) and waits for all of
    // them. False when the ring fails as a whole; the results are then unset.
    bool Run(int fd, ScatteredRead* reads, unsigned count, uint8_t opcode) {
        unsigned tail = *m_sqTail;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned slot = tail & *m_sqMask;
            io_uring_sqe& sqe = m_sqes[slot];
            std::memset(&sqe, 0, sizeof sqe);
            sqe.opcode = opcode;
            sqe.fd = fd;
            sqe.off = reads[i].offset;
            sqe.addr = reinterpret_cast<uint64_t>(reads[i].pieces);
            sqe.len = static_cast<uint32_t>(reads[i].pieceCount);
            sqe.user_data = i;
            m_sqArray[slot] = slot;
            ++tail;
        }
        __atomic_store_n(m_sqTail, tail, __ATOMIC_RELEASE);
        unsigned submitted = 0;
        unsigned completed = 0;
        while (completed < count) {
            const unsigned toSubmit = count - submitted;
            const long entered = ::syscall(__NR_io_uring_enter, m_fd, toSubmit, count - completed,
                                           IORING_ENTER_GETEVENTS, nullptr, 0);
            if (entered < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EBUSY) {
                    continue;
                }
                // Reads already submitted may still land: wait for them so
                // that no buffer is written after we return.
                Drain(completed, submitted);
                return false;
            }
            submitted += static_cast<unsigned>(entered);
            completed += Reap(reads);
        }
        return true;
    }

private:
    explicit ReadRing(int fd) : m_fd(fd) {}

    bool Map(const io_uring_params& params) {
        m_entries = params.sq_entries;
        m_sqBytes = params.sq_off.array + params.sq_entries * sizeof(unsigned);
        m_cqBytes = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
        const bool single = (params.features & IORING_FEAT_SINGLE_MMAP) != 0;
        if (single) {
            m_sqBytes = m_cqBytes = std::max(m_sqBytes, m_cqBytes);
        }
        m_sq = ::mmap(nullptr, m_sqBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, m_fd, IORING_OFF_SQ_RING);
        if (m_sq == MAP_FAILED) {
            return false;
        }
        m_cq = single ? m_sq
                      : ::mmap(nullptr, m_cqBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, m_fd,
                               IORING_OFF_CQ_RING);
        if (m_cq == MAP_FAILED) {
            return false;
        }
        m_sqesBytes = params.sq_entries * sizeof(io_uring_sqe);
        m_sqes = static_cast<io_uring_sqe*>(::mmap(nullptr, m_sqesBytes, PROT_READ | PROT_WRITE,
                                                   MAP_SHARED | MAP_POPULATE, m_fd, IORING_OFF_SQES));
        if (m_sqes == MAP_FAILED) {
            return false;
        }
        char* sq = static_cast<char*>(m_sq);
        char* cq = static_cast<char*>(m_cq);
        m_sqTail = reinterpret_cast<unsigned*>(sq + params.sq_off.tail);
        m_sqMask = reinterpret_cast<unsigned*>(sq + params.sq_off.ring_mask);
        m_sqArray = reinterpret_cast<unsigned*>(sq + params.sq_off.array);
        m_cqHead = reinterpret_cast<unsigned*>(cq + params.cq_off.head);
        m_cqTail = reinterpret_cast<unsigned*>(cq + params.cq_off.tail);
        m_cqMask = reinterpret_cast<unsigned*>(cq + params.cq_off.ring_mask);
        m_cqes = reinterpret_cast<io_uring_cqe*>(cq + params.cq_off.cqes);
        return true;
    }

    unsigned Reap(ScatteredRead* reads) {
        unsigned head = *m_cqHead;
        const unsigned tail = __atomic_load_n(m_cqTail, __ATOMIC_ACQUIRE);
        unsigned reaped = 0;
        for (; head != tail; ++head, ++reaped) {
            const io_uring_cqe& cqe = m_cqes[head & *m_cqMask];
            if (reads != nullptr) {
                reads[cqe.user_data].result = cqe.res;
            }
        }
        __atomic_store_n(m_cqHead, head, __ATOMIC_RELEASE);
        return reaped;
    }

    void Drain(unsigned completed, unsigned submitted) {
        for (int attempt = 0; completed < submitted && attempt < 1000; ++attempt) {
            ::syscall(__NR_io_uring_enter, m_fd, 0, submitted - completed, IORING_ENTER_GETEVENTS, nullptr, 0);
            completed += Reap(nullptr);
        }
    }

    int m_fd;
    unsigned m_entries = 0;
    void* m_sq = MAP_FAILED;
    void* m_cq = MAP_FAILED;
    size_t m_sqBytes = 0;
    size_t m_cqBytes = 0;
    io_uring_sqe* m_sqes = static_cast<io_uring_sqe*>(MAP_FAILED);
    size_t m_sqesBytes = 0;
    unsigned* m_sqTail = nullptr;
    unsigned* m_sqMask = nullptr;
    unsigned* m_sqArray = nullptr;
    unsigned* m_cqHead = nullptr;
    unsigned* m_cqTail = nullptr;
    unsigned* m_cqMask = nullptr;
    io_uring_cqe* m_cqes = nullptr;
};

// The thread's ring, or null where the kernel refuses one (asked once) or
// the ring failed. A forked child makes its own: the ring it inherited is
// the parent's (dropping the child's mapping and descriptor leaves the
// parent's alone).
std::unique_ptr<ReadRing>& ThreadRing() {
    thread_local pid_t askedIn = 0;
    thread_local std::unique_ptr<ReadRing> ring;
    const pid_t self = ::getpid();
    if (askedIn != self) {
        askedIn = self;
        ring = ReadRing::Make();
    }
    return ring;
}

// Reads from `done` bytes on with preadv, until the read is whole, the file
// ends or a failure.
void Finish(int fd, ScatteredRead& read, size_t done) {
    std::vector<iovec> rest;
    while (done < read.length) {
        rest.clear();
        size_t skip = done;
        for (int i = 0; i < read.pieceCount; ++i) {
            const iovec& piece = read.pieces[i];
            if (skip >= piece.iov_len) {
                skip -= piece.iov_len;
                continue;
            }
            rest.push_back({static_cast<char*>(piece.iov_base) + skip, piece.iov_len - skip});
            skip = 0;
        }
        const ssize_t got =
            ::preadv(fd, rest.data(), static_cast<int>(rest.size()), static_cast<off_t>(read.offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            read.result = -errno;
            return;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    read.result = static_cast<int64_t>(done);
}

// Writes from `done` bytes on with pwritev, until the write is whole or a
// failure; a write that makes no progress fails with EIO.
void FinishWrite(int fd, GatheredWrite& write, size_t done) {
    std::vector<iovec> rest;
    while (done < write.length) {
        rest.clear();
        size_t skip = done;
        for (int i = 0; i < write.pieceCount; ++i) {
            const iovec& piece = write.pieces[i];
            if (skip >= piece.iov_len) {
                skip -= piece.iov_len;
                continue;
            }
            rest.push_back({static_cast<char*>(piece.iov_base) + skip, piece.iov_len - skip});
            skip = 0;
        }
        const ssize_t put =
            ::pwritev(fd, rest.data(), static_cast<int>(rest.size()), static_cast<off_t>(write.offset + done));
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            write.result = -errno;
            return;
        }
        if (put == 0) {
            write.result = -EIO;
            return;
        }
        done += static_cast<size_t>(put);
    }
    write.result = static_cast<int64_t>(done);
}

}  // namespace

void WriteGathered(int fd, GatheredWrite* writes, size_t count) {
    std::unique_ptr<ReadRing>* ring = count > 1 ? &ThreadRing() : nullptr;
    size_t start = 0;
    while (ring != nullptr && *ring && start < count) {
        const unsigned group = static_cast<unsigned>(std::min<size_t>((*ring)->Capacity(), count - start));
        if (!(*ring)->Run(fd, writes + start, group, IORING_OP_WRITEV)) {
            ring->reset();
            break;
        }
        for (size_t i = start; i < start + group; ++i) {
            GatheredWrite& write = writes[i];
            if (write.result >= 0 && static_cast<size_t>(write.result) < write.length) {
                FinishWrite(fd, write, static_cast<size_t>(write.result));
            } else if (write.result == -EAGAIN || write.result == -EINTR) {
                FinishWrite(fd, write, 0);
            }
        }
        start += group;
    }
    for (size_t i = start; i < count; ++i) {
        FinishWrite(fd, writes[i], 0);
    }
}

void ReadScattered(int fd, ScatteredRead* reads, size_t count) {
    std::unique_ptr<ReadRing>* ring = count > 1 ? &ThreadRing() : nullptr;
    size_t start = 0;
    while (ring != nullptr && *ring && start < count) {
        const unsigned group = static_cast<unsigned>(std::min<size_t>((*ring)->Capacity(), count - start));
        if (!(*ring)->Run(fd, reads + start, group, IORING_OP_READV)) {
            ring->reset();
            break;
        }
        for (size_t i = start; i < start + group; ++i) {
            ScatteredRead& read = reads[i];
            // A short read or a transient failure goes on the plain way,
            // which tells the end of the file from a read cut short.
            if (read.result >= 0 && static_cast<size_t>(read.result) < read.length) {
                Finish(fd, read, static_cast<size_t>(read.result));
            } else if (read.result == -EAGAIN || read.result == -EINTR) {
                Finish(fd, read, 0);
            }
        }
        start += group;
    }
    for (size_t i = start; i < count; ++i) {
        Finish(fd, reads[i], 0);
    }
}

}  // namespace platform
