/*
 * Tests a spool that gathers a downloaded file's bytes. Data pushed through a DownloadSpoolWriter
 * lands in a shared DownloadSpool, and a DownloadSpoolReader streams it back out. The first test
 * covers three sizes: empty, below kMemoryBytes and above it. In each it rolls back a second
 * writer's attempt and checks that a spool above the threshold holds one open file in the folder
 * while no name is left there. The second test checks that the byte past the per-file limit is
 * refused with code 223 and is not kept.
 */
#include "storage/catalog/DownloadSpool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/Exception.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/MemoryDataStreams.h"
#include "tests/support/TempFolder.h"
#include "tests/support/OpenFiles.h"

namespace {

// Fills the string with a repeating a-to-z cycle, so a dropped or reordered byte changes the
// comparison; for example, size 28 gives "abc…xyzab".
std::string SpoolPattern(uint64_t size) {
    std::string bytes(size, '\0');
    for (uint64_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
    return bytes;
}

std::string ReadSpool(const std::shared_ptr<const DownloadSpool>& spool) {
    std::vector<uint8_t> bytes;
    // Copies the whole spool through a fresh reader into a vector stream, so ReadSpool can be
    // called on a spool that writers have already used.
    PushTransferWithRetries(std::make_shared<DownloadSpoolReader>(spool),
                            std::make_shared<VectorWriteStream>("copy", bytes), 0);
    return std::string(bytes.begin(), bytes.end());
}

// Small files stay in memory, larger ones move to an unnamed file; either
// way the spool gives back what it took, and drops a failed attempt's tail.
TEST(DownloadSpoolTest, KeepsWhatItTookInMemoryOrOnDisk) {
    const testsupport::TempFolder folder;
    const std::string place = std::filesystem::canonical(folder.Path()).string();
    // Zero covers an empty spool, 1000 stays in memory, and kMemoryBytes + 5000 crosses the
    // threshold that onDisk tests on the next line.
    for (const uint64_t size : {uint64_t(0), uint64_t(1000), DownloadSpool::kMemoryBytes + 5000}) {
        SCOPED_TRACE(size);
        const bool onDisk = size > DownloadSpool::kMemoryBytes;
        const auto spool = std::make_shared<DownloadSpool>(folder.Path(), "f.bin", DownloadSpool::kNoLimit,
                                                           DownloadSpool::kNoLimit);
        const std::string bytes = SpoolPattern(size);
        const std::string tail = "tail of an attempt that failed";
        const std::vector<uint8_t> first(bytes.begin(), bytes.end());
        const std::vector<uint8_t> second(tail.begin(), tail.end());
        PushTransferWithRetries(std::make_shared<VectorReadStream>("f.bin", first),
                                std::make_shared<DownloadSpoolWriter>(spool), 0);
        const auto again = std::make_shared<DownloadSpoolWriter>(spool);
        // The size check below still counts the second attempt's 30 tail bytes (1000 + 30 = 1030
        // for the middle size), but after RollbackTransfer the reader gives back only the first
        // attempt's bytes.
        again->StartTransfer();
        PushTransferWithRetries(std::make_shared<VectorReadStream>("f.bin", second), again, 0);
        EXPECT_EQ(spool->Size(), size + tail.size());
        again->RollbackTransfer();
        EXPECT_EQ(ReadSpool(spool), bytes);
        // Nothing of the spool is left in the folder under a name; a large
        // one is held there, a small one is not.
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
        // OpenFilesIn matches open handles against the canonical form of the folder, which is why
        // place was resolved with canonical above.
        EXPECT_EQ(testsupport::OpenFilesIn(place), onDisk ? 1u : 0u);

        DownloadSpoolReader reader(spool);
        // The test expects a skip one byte past the size to report false, and a skip of exactly
        // the size to succeed and leave the reader at EndOfData; for size 0 that is Skip(1) false,
        // then Skip(0) true.
        EXPECT_EQ(reader.Skip(int64_t(size) + 1), false);
        EXPECT_EQ(reader.Skip(int64_t(size)), true);
        EXPECT_EQ(reader.GetState(), DataStreamState::EndOfData);
    }
    // The spools are gone, and with them their files.
    EXPECT_EQ(testsupport::OpenFilesIn(place), 0u);
}

TEST(DownloadSpoolTest, RefusesMoreThanItsLimit) {
    const testsupport::TempFolder folder;
    DownloadSpool spool(folder.Path(), "cabs/f.qfs", 100, 100);
    const std::string bytes = SpoolPattern(101);
    // These 100 bytes exactly fill the limit given to the constructor, so the single byte appended
    // next must throw, and Size must stay at 100.
    spool.Append(reinterpret_cast<const uint8_t*>(bytes.data()), 100);
    try {
        spool.Append(reinterpret_cast<const uint8_t*>(bytes.data()), 1);
        ADD_FAILURE() << "the 101st byte was taken";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 223);
        EXPECT_STREQ(failure.what(),
                     "Failed to download file : cabs/f.qfs brings more than the 100 bytes listed for it");
    }
    EXPECT_EQ(spool.Size(), 100u);
}

}  // namespace
