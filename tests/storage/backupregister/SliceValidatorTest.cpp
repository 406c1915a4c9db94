// Validation of a register folder on a storage node: exactly the bad
// slices go to the pocket.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "storage/backupregister/SliceFormat.h"
#include "storage/backupregister/SliceGzip.h"
#include "storage/backupregister/SliceValidator.h"
#include "tests/storage/backupregister/BackupRegisterTestSupport.h"

using namespace backupregister_test;
namespace fs = std::filesystem;

namespace {

// A missing folder gives an empty set, so a pocket that was never created compares equal to no bad
// slices.
std::set<std::string> FilesOf(const std::string& folder) {
    std::set<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

struct ValidationFixture {
    testsupport::TempFolder scratch;
    // Each account folder is found under the storage root and the pocket root at the same relative
    // path acct/storage/reg.
    SliceValidator::Roots roots{scratch.File("storage"), scratch.File("pocket")};
    std::string reg = roots.storageRoot + "/acct/storage/reg";
    std::string pocket = roots.pocketRoot + "/acct/storage/reg";
    std::set<std::string> bad;
    std::set<std::string> good;

    // Each slice is written gzipped under its remote name and counted in the set the validator is
    // expected to leave it in.
    void Put(const std::string& component, const SliceHash& hash, const ByteVector& content, bool valid) {
        const std::string name = RemoteSliceName(component, hash);
        WriteBytes(reg + "/" + name, GzipSliceBytes(content.data(), content.size()));
        (valid ? good : bad).insert(name);
    }

    ValidationFixture() {
        fs::create_directories(reg);
        // The table is a 65-byte header followed by 10 records of 100 bytes, and it is split at
        // byte 65 into header and records.
        const ByteVector table = MakeTableBytes(100, 10);
        const ByteVector header(table.begin(), table.begin() + 65);
        ByteVector records(table.begin() + 65, table.end());
        // Record slices use the record CRC with record size 100, while header and blob slices use
        // the plain CRC over raw bytes.
        const auto crcOf = [](const ByteVector& bytes, bool records) {
            return records ? ComputeRecordsCrc(bytes.data(), bytes.size(), 100, true)
                           : ComputeSliceCrc(bytes.data(), bytes.size());
        };
        Put("AB.d", SliceHash(24576, 0, 0, crcOf(header, false)), header, true);
        const uint32_t recordsCrc = crcOf(records, true);
        records[0] = '*';  // a deleted record does not change the CRC
        // The CRC was taken before the deletion mark was set, so this slice must still pass.
        Put("AB.d", SliceHash(24576, 0, 10, recordsCrc), records, true);
        Put("CD.d", SliceHash(24576, 0, 10, recordsCrc + 1), records, false);  // wrong CRC
        const ByteVector memo = MakeBlobBytes(64, 10);
        // The blob slice is the memo bytes after the first 512, with a plain CRC.
        Put("a.e", SliceHash(32768, 0, 2, crcOf(ByteVector(memo.begin() + 512, memo.end()), false)),
            ByteVector(memo.begin() + 512, memo.end()), true);
        Put("EF.d", SliceHash(24576, 8192, 8192, 0), records, false);  // no records: never a zero divisor
        // Truncated gzip.
        const std::string truncated = RemoteSliceName("GH.d", SliceHash(24576, 0, 10, recordsCrc));
        ByteVector gz = GzipSliceBytes(records.data(), records.size());
        // Half of the gzip stream cannot be inflated, so this slice is bad even though its name
        // and CRC match the records.
        gz.resize(gz.size() / 2);
        WriteBytes(reg + "/" + truncated, gz);
        bad.insert(truncated);
        // Not looked at: temporary mark, five or seven parts, odd component names.
        for (const std::string& name :
             {std::string("AB.d_0006_00000000_0000000A_T_00000000"), std::string("AB.d_00000000_0000000A_V_00000000"),
              std::string("x_AB.d_0006_00000000_0000000A_V_00000000"),
              std::string("a.x_0006_00000000_0000000A_V_00000000"), std::string("abc.d_0006_00000000_0000000A_V_00000000"),
              std::string("1b.d_0006_00000000_0000000A_V_00000000"), std::string("AB.d_0006_00000000_0000000A_V_0000ZZ00"),
              std::string("notes.txt")}) {
            // These files are three junk bytes, so any validator that read them would fail them.
            // They must stay in place and not be counted.
            WriteBytes(reg + "/" + name, ByteVector(3, 1));
            good.insert(name);
        }
    }
};

}  // namespace

TEST(SliceValidator, MovesExactlyTheBadSlicesToThePocket) {
    ValidationFixture f;
    int64_t count = 99;
    // The count starts at 99 to show it is overwritten with the number of bad slices, not added
    // to.
    SliceValidator::ValidateAccountSlices(f.roots, "acct", false, count);
    EXPECT_EQ(count, int64_t(f.bad.size()));
    EXPECT_EQ(FilesOf(f.pocket), f.bad);
    EXPECT_EQ(FilesOf(f.reg), f.good);
}

TEST(SliceValidator, KeepInPlaceCountsWithoutMoving) {
    ValidationFixture f;
    int64_t count = 0;
    // Keeping in place still counts every bad slice but never creates the pocket folder.
    SliceValidator::ValidateAccountSlices(f.roots, "acct", true, count);
    EXPECT_EQ(count, int64_t(f.bad.size()));
    EXPECT_FALSE(fs::exists(f.pocket));
    EXPECT_EQ(FilesOf(f.reg).size(), f.good.size() + f.bad.size());
}

TEST(SliceValidator, AccountsWithoutRegisterOrWithUnsafeOrUnlistableFolders) {
    testsupport::TempFolder scratch;
    const SliceValidator::Roots roots{scratch.File("storage"), scratch.File("pocket")};
    int64_t count = 5;
    // An account with no register folder gets one created and a count of 0, not -1.
    SliceValidator::ValidateAccountSlices(roots, "fresh", false, count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(fs::is_directory(roots.storageRoot + "/fresh/storage/reg"));
    for (const char* unsafe : {"..", "a/b", "", "."}) {
        // Names that would leave or empty the account path are refused with -1, and nothing is
        // created.
        SliceValidator::ValidateAccountSlices(roots, unsafe, false, count);
        EXPECT_EQ(count, -1) << unsafe;
    }
    fs::create_directories(roots.storageRoot + "/file/storage");
    // Here reg is a file, so the folder cannot be listed and the count is -1.
    WriteBytes(roots.storageRoot + "/file/storage/reg", ByteVector(1, 0));
    SliceValidator::ValidateAccountSlices(roots, "file", false, count);
    EXPECT_EQ(count, -1);
}
