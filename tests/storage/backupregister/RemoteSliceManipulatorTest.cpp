// How the remote side reads a register folder that holds more than the
// component's clean sequence of slices.
#include <gtest/gtest.h>

#include <filesystem>

#include "storage/backupregister/SliceGzip.h"
#include "tests/storage/backupregister/RegisterFixture.h"

using namespace backupregister_test;
namespace fs = std::filesystem;

TEST(RemoteSliceManipulator, CommitRemovesTemporaryAndOlderBaseSlicesAndSkipsIllFormedNames) {
    RegisterFixture f;
    f.Commit();
    const std::vector<std::string> extras = {
        "AB.d_0006_00006000_00006001_T_00000000",  // an unfinished upload
        "AB.d_0004_00004000_00008000_V_00000000",  // slicing of an older base
    };
    for (const std::string& name : extras) WriteBytes(f.remote + "/" + name, ByteVector(3, 1));
    const std::string illFormed = "AB.d_0006_0000600G_00006001_V_00000000";
    WriteBytes(f.remote + "/" + illFormed, ByteVector(3, 1));
    f.ab = MakeTableBytes(100, 24580);
    f.WriteLocal("AB.d", f.ab);
    f.Commit();
    const std::set<std::string> names = FilesIn(f.remote);
    for (const std::string& name : extras) EXPECT_EQ(names.count(name), 0u) << name;
    EXPECT_EQ(names.count(illFormed), 1u);
    const std::string restored = f.scratch.File("restored");
    f.Restore(restored);
    EXPECT_EQ(ReadBytes(restored + "/AB.d"), f.ab);
}

TEST(RemoteSliceManipulator, OfTwoSlicesOfTheSameRecordsTheNewerIsUsed) {
    RegisterFixture f;
    f.Commit();
    const std::string good = f.RemoteSlice("AB.d", "_00006000_00006001_");
    // An older file for the same records, with other content and its own CRC.
    const ByteVector other = MakeTableBytes(100, 1, 65, 9);
    const std::string crcText = "0000ABCD";
    const std::string older = good.substr(0, good.size() - 8) + crcText;
    WriteBytes(f.remote + "/" + older, GzipSliceBytes(other.data() + 65, 100));
    fs::last_write_time(f.remote + "/" + older, fs::last_write_time(f.remote + "/" + good) - std::chrono::hours(2));
    const std::string restored = f.scratch.File("restored");
    f.Restore(restored);
    EXPECT_EQ(ReadBytes(restored + "/AB.d"), f.ab);
}

TEST(RemoteSliceManipulator, ShortSliceBeforeAnotherFailsTheDownload) {
    RegisterFixture f;
    f.Commit();
    // A short first data slice followed by the next one leaves records out.
    const std::string first = f.RemoteSlice("AB.d", "_00000000_00006000_");
    const ByteVector part = MakeTableBytes(100, 4096);
    fs::remove(f.remote + "/" + first);
    SliceHash shortHash(24576, 0, 4096, ComputeRecordsCrc(part.data() + 65, 409600, 100, true));
    WriteBytes(f.remote + "/" + RemoteSliceName("AB.d", shortHash), GzipSliceBytes(part.data() + 65, 409600));
    const std::string restored = f.scratch.File("restored");
    EXPECT_THROW(f.Restore(restored), BackupRegisterSynchronizationException);
    EXPECT_FALSE(fs::exists(restored + "/AB.d"));
}
