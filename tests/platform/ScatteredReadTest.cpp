#include "platform/ScatteredRead.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A file of `size` bytes, byte i holding i % 251.
class PatternFile {
public:
    explicit PatternFile(size_t size) {
        std::string pattern = (std::filesystem::temp_directory_path() / "scattered-XXXXXX").string();
        m_fd = ::mkstemp(pattern.data());
        m_path = pattern;
        std::vector<char> bytes(size);
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i % 251);
        }
        EXPECT_EQ(::write(m_fd, bytes.data(), size), static_cast<ssize_t>(size));
    }
    ~PatternFile() {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    PatternFile(const PatternFile&) = delete;
    PatternFile& operator=(const PatternFile&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
    std::string m_path;
};

bool HoldsPattern(const char* bytes, size_t n, uint64_t offset) {
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(bytes[i]) != (offset + i) % 251) {
            return false;
        }
    }
    return true;
}

}  // namespace

// More reads than one group of the ring takes, each spread over two pieces;
// the last ones run into and past the end of the file.
TEST(ScatteredReadTest, ReadsFillTheirPiecesAndStopAtTheEndOfTheFile) {
    constexpr size_t kSize = 100000;
    PatternFile file(kSize);
    constexpr size_t kReads = 300;
    std::vector<char> first(kReads * 10);
    std::vector<char> second(kReads * 90);
    std::vector<iovec> pieces(2 * kReads);
    std::vector<ScatteredRead> reads(kReads);
    for (size_t i = 0; i < kReads; ++i) {
        pieces[2 * i] = {first.data() + 10 * i, 10};
        pieces[2 * i + 1] = {second.data() + 90 * i, 90};
        // Out of file order, and the last two at the end and beyond it.
        const uint64_t offset = i + 2 < kReads ? ((i * 7919) % (kReads - 2)) * 300 : kSize - 50 + 100 * (i + 2 - kReads);
        reads[i] = {offset, &pieces[2 * i], 2, 100, -1};
    }
    ReadScattered(file.Fd(), reads.data(), reads.size());
    for (size_t i = 0; i < kReads; ++i) {
        const ScatteredRead& read = reads[i];
        const int64_t expected = read.offset >= kSize ? 0 : static_cast<int64_t>(std::min<uint64_t>(100, kSize - read.offset));
        ASSERT_EQ(read.result, expected) << i;
        EXPECT_TRUE(HoldsPattern(first.data() + 10 * i, std::min<size_t>(10, expected), read.offset)) << i;
        if (expected > 10) {
            EXPECT_TRUE(HoldsPattern(second.data() + 90 * i, static_cast<size_t>(expected) - 10, read.offset + 10)) << i;
        }
    }
}

TEST(ScatteredReadTest, AFailingReadReportsItsErrno) {
    char byte = 0;
    iovec piece{&byte, 1};
    ScatteredRead reads[2] = {{0, &piece, 1, 1, 0}, {1, &piece, 1, 1, 0}};
    ReadScattered(-1, reads, 2);
    EXPECT_EQ(reads[0].result, -EBADF);
    EXPECT_EQ(reads[1].result, -EBADF);
}

// More writes than one group of the ring takes, each from two pieces, out
// of file order and past the end of the file: the file then holds every
// write's bytes where it went, and the bytes between them as they were.
TEST(ScatteredReadTest, GatheredWritesLandWhereTheySayAndALaterReadSeesThem) {
    constexpr size_t kSize = 100000;
    PatternFile file(kSize);
    constexpr size_t kWrites = 300;
    std::vector<char> first(kWrites * 10);
    std::vector<char> second(kWrites * 90);
    std::vector<iovec> pieces(2 * kWrites);
    std::vector<GatheredWrite> writes(kWrites);
    for (size_t i = 0; i < kWrites; ++i) {
        const uint64_t offset = ((i * 7919) % kWrites) * 400;  // up to 119,600: past the end
        for (size_t b = 0; b < 100; ++b) {
            (b < 10 ? first[10 * i + b] : second[90 * i + b - 10]) = static_cast<char>((offset + b) % 251);
        }
        pieces[2 * i] = {first.data() + 10 * i, 10};
        pieces[2 * i + 1] = {second.data() + 90 * i, 90};
        writes[i] = {offset, &pieces[2 * i], 2, 100, -1};
    }
    // The writes put the pattern back over zeroed ranges, so the whole file
    // holds it again where they went.
    std::vector<char> zeros(100, 0);
    for (const GatheredWrite& write : writes) {
        ASSERT_EQ(::pwrite(file.Fd(), zeros.data(), zeros.size(), static_cast<off_t>(write.offset)), 100);
    }
    WriteGathered(file.Fd(), writes.data(), writes.size());
    for (size_t i = 0; i < kWrites; ++i) {
        ASSERT_EQ(writes[i].result, 100) << i;
    }
    const uint64_t end = (kWrites - 1) * 400 + 100;
    std::vector<char> bytes(end);
    ASSERT_EQ(::pread(file.Fd(), bytes.data(), end, 0), static_cast<ssize_t>(end));
    for (size_t i = 0; i < kWrites; ++i) {
        const uint64_t offset = i * 400;
        EXPECT_TRUE(HoldsPattern(bytes.data() + offset, 100, offset)) << i;
        if (offset + 400 <= kSize) {
            EXPECT_TRUE(HoldsPattern(bytes.data() + offset + 100, 300, offset + 100)) << i;
        }
    }
}

TEST(ScatteredReadTest, AFailingWriteReportsItsErrno) {
    char byte = 0;
    iovec piece{&byte, 1};
    GatheredWrite writes[2] = {{0, &piece, 1, 1, 0}, {1, &piece, 1, 1, 0}};
    WriteGathered(-1, writes, 2);
    EXPECT_EQ(writes[0].result, -EBADF);
    EXPECT_EQ(writes[1].result, -EBADF);
}
