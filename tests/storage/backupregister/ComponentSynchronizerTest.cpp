// The component synchronizer over local crash-proof catalogs: a register
// committed as gzip slices and brought back byte for byte, and the faults
// a download or a commit must not let through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "storage/backupregister/ComponentSynchronizer.h"
#include "storage/backupregister/SliceGzip.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "tests/storage/backupregister/RegisterFixture.h"

using namespace backupregister_test;
namespace fs = std::filesystem;


TEST(ComponentSynchronizer, CommittedRegisterIsRestoredIdenticalIntoEmptyAndStaleFolders) {
    RegisterFixture f;
    // Commit uploads the fixture's register to f.remote as gzip slices.
    f.Commit();
    const std::set<std::string> slices = FilesIn(f.remote);
    // AB.d: header + 2 data slices; AB.e: header + 1; CD.d: header + 1; HO.d: header.
    EXPECT_EQ(slices.size(), 8u);
    EXPECT_FALSE(f.RemoteSlice("AB.d", "_00000000_00006000_V_").empty());
    EXPECT_FALSE(f.RemoteSlice("AB.d", "_00006000_00006001_V_").empty());
    // gzip -t must accept every slice, so each slice is a complete gzip stream on its own.
    for (const std::string& name : slices) {
        int exitCode = -1;
        RunShell("gzip -t '" + f.remote + "/" + name + "' 2>&1", &exitCode);
        EXPECT_EQ(exitCode, 0) << name;
    }
    // zcat of the AB.d slices in order gives the file back.
    int exitCode = -1;
    // The header slice and the two data slices are concatenated in record order.
    const std::string joined = RunShell("cd '" + f.remote + "' && zcat " + f.RemoteSlice("AB.d", "_00000000_00000000_") +
                                            " " + f.RemoteSlice("AB.d", "_00000000_00006000_") + " " +
                                            f.RemoteSlice("AB.d", "_00006000_00006001_"),
                                        &exitCode);
    // The concatenated output must equal the local AB.d byte for byte.
    EXPECT_EQ(ByteVector(joined.begin(), joined.end()), f.ab);
    // Seals name size and time of every component.
    EXPECT_TRUE(fs::exists(f.local + "/seal/AB.d.seal"));
    EXPECT_TRUE(fs::exists(f.local + "/seal/CD.x.seal"));

    // The target does not exist yet, so Restore must create it and fill every file.
    const std::string empty = f.scratch.File("empty");
    f.Restore(empty);
    EXPECT_EQ(ReadBytes(empty + "/AB.d"), f.ab);
    EXPECT_EQ(ReadBytes(empty + "/AB.e"), f.abMemo);
    EXPECT_EQ(ReadBytes(empty + "/CD.d"), f.cd);
    // HO.d, stored as a header slice only, comes back equal to f.empty.
    EXPECT_EQ(ReadBytes(empty + "/HO.d"), f.empty);

    // A stale folder: an older, shorter AB.d, a changed record, no seals.
    const std::string stale = f.scratch.File("stale");
    fs::create_directories(stale);
    // 30000 records of 100 bytes with the default header.
    ByteVector older = MakeTableBytes(100, 30000);
    // Flips the lowest bit of byte 3 in record 7: 65 header bytes plus 700 plus 3 gives offset
    // 768.
    older[65 + 100 * 7 + 3] ^= 1;
    WriteBytes(stale + "/AB.d", older);
    // A CD.d built from seed 9 and a 97-byte header, which the restore must replace with the
    // committed one.
    WriteBytes(stale + "/CD.d", MakeTableBytes(40, 10, 97, 9));
    // An index file for CD.d that the restore must remove along with the replaced table.
    WriteBytes(stale + "/CD.x", ByteVector(10, 1));
    f.Restore(stale);
    EXPECT_EQ(ReadBytes(stale + "/AB.d"), f.ab);
    EXPECT_EQ(ReadBytes(stale + "/CD.d"), f.cd);
    EXPECT_FALSE(fs::exists(stale + "/CD.x"));  // the index of a replaced table goes
    // No file named _AB.d may remain after the restore.
    EXPECT_FALSE(fs::exists(stale + "/_AB.d"));
}

TEST(ComponentSynchronizer, ChangedTableUploadsOnlyChangedSlicesAndDropsExtraOnes) {
    RegisterFixture f;
    f.Commit();
    // Kept so its name can be searched for after the table shrinks.
    const std::string firstData = f.RemoteSlice("AB.d", "_00000000_00006000_");
    // The table shrinks to 100 records: one data slice of other content, the
    // second goes; the memo file is unchanged.
    f.ab = MakeTableBytes(100, 100);
    f.WriteLocal("AB.d", f.ab);
    f.Commit();
    // With only 100 records, no slice starts at record 0x6000 any more.
    EXPECT_TRUE(f.RemoteSlice("AB.d", "_00006000_").empty());
    // The old first data slice's final eight characters no longer appear in any AB.d slice name,
    // so that slice was replaced.
    EXPECT_TRUE(f.RemoteSlice("AB.d", firstData.substr(firstData.size() - 8)).empty());
    // 100 records is 0x64, so the new data slice runs from 00000000 to 00000064.
    EXPECT_FALSE(f.RemoteSlice("AB.d", "_00000000_00000064_").empty());
    const std::string restored = f.scratch.File("restored");
    f.Restore(restored);
    EXPECT_EQ(ReadBytes(restored + "/AB.d"), f.ab);
}

TEST(ComponentSynchronizer, BadDownloadsFailAndLeaveTheLocalTableUntouched) {
    struct Damage {
        const char* what;
        void (*apply)(RegisterFixture&);
    };
    // Each damage targets an AB.d slice of a fresh commit, and each must make Restore throw.
    const Damage damages[] = {
        {"wrong CRC",
         [](RegisterFixture& f) {
             // 24576 records is exactly the 0x6000 range of the first data slice, so the
             // replacement has the right size but other content, from seed 9.
             const ByteVector other = MakeTableBytes(100, 24576, 65, 9);
             WriteBytes(f.remote + "/" + f.RemoteSlice("AB.d", "_00000000_00006000_"),
                        GzipSliceBytes(other.data() + 65, other.size() - 65));
         }},
        {"gap",
         [](RegisterFixture& f) { fs::remove(f.remote + "/" + f.RemoteSlice("AB.d", "_00000000_00006000_")); }},
        {"missing header",
         [](RegisterFixture& f) { fs::remove(f.remote + "/" + f.RemoteSlice("AB.d", "_00000000_00000000_")); }},
        {"truncated gzip",
         [](RegisterFixture& f) {
             const std::string path = f.remote + "/" + f.RemoteSlice("AB.d", "_00006000_00006001_");
             ByteVector bytes = ReadBytes(path);
             // Cutting the last 6 bytes leaves the gzip trailer incomplete.
             bytes.resize(bytes.size() - 6);
             WriteBytes(path, bytes);
         }},
        {"trailing garbage",
         [](RegisterFixture& f) {
             const std::string path = f.remote + "/" + f.RemoteSlice("AB.d", "_00006000_00006001_");
             ByteVector bytes = ReadBytes(path);
             // One zero byte after the end of the gzip stream.
             bytes.push_back(0);
             WriteBytes(path, bytes);
         }},
        {"wrong record count",
         [](RegisterFixture& f) {
             const std::string path = f.remote + "/" + f.RemoteSlice("AB.d", "_00006000_00006001_");
             const ByteVector twoRecords = MakeTableBytes(100, 2);
             // Two records, 200 bytes, in a slice whose name covers the single record from 0x6000
             // to 0x6001.
             WriteBytes(path, GzipSliceBytes(twoRecords.data() + 65, 200));
         }},
    };
    for (const Damage& damage : damages) {
        RegisterFixture f;
        f.Commit();
        damage.apply(f);
        const std::string stale = f.scratch.File("stale");
        fs::create_directories(stale);
        // 50 records already in the target, which every failed restore must leave exactly as they
        // were.
        const ByteVector before = MakeTableBytes(100, 50);
        WriteBytes(stale + "/AB.d", before);
        EXPECT_THROW(f.Restore(stale), BackupRegisterSynchronizationException) << damage.what;
        EXPECT_EQ(ReadBytes(stale + "/AB.d"), before) << damage.what;
        // No _AB.d may remain after the failure either.
        EXPECT_FALSE(fs::exists(stale + "/_AB.d")) << damage.what;
    }
}

TEST(ComponentSynchronizer, RemoteWithoutSlicesKeepsTheLocalFile) {
    RegisterFixture f;
    // Nothing has been committed here, so the remote holds no slices for any component.
    const std::string stale = f.scratch.File("stale");
    fs::create_directories(stale);
    WriteBytes(stale + "/AB.d", f.ab);
    f.Restore(stale);
    EXPECT_EQ(ReadBytes(stale + "/AB.d"), f.ab);
    EXPECT_FALSE(fs::exists(stale + "/AB.e"));
    // AB.e is not created locally but still gets a seal file.
    EXPECT_TRUE(fs::exists(stale + "/seal/AB.e.seal"));  // sealed as missing
}

TEST(ComponentSynchronizer, CommitWithDamagedRecordsFailsWith122AndChangesNothingRemote) {
    RegisterFixture f;
    f.Commit();
    const std::set<std::string> before = FilesIn(f.remote);
    // CD.d is changed as well, so a commit that uploaded anything before checking AB.d would alter
    // the remote.
    ByteVector changed = MakeTableBytes(40, 1000, 97, 6);  // CD.d changed, would be uploaded
    f.WriteLocal("CD.d", changed);
    // Records 8192, 8193 and 8197 lose their leading blank, at offset 65 + 100 * r, for example
    // 819265 for record 8192.
    for (int r : {8192, 8193, 8197}) f.ab[65 + 100 * r] = 0;
    f.WriteLocal("AB.d", f.ab);
    try {
        f.Commit();
        FAIL() << "damage must fail the commit";
    } catch (const BackupRegisterCorruptionException& failure) {
        EXPECT_EQ(failure.Code(), 122);
        EXPECT_STREQ(failure.what(), "Backup register corruption detected.");
    }
    // The remote file set is unchanged, so not even CD.d was uploaded, and AB.d gets no seal.
    EXPECT_EQ(FilesIn(f.remote), before);
    EXPECT_FALSE(fs::exists(f.local + "/seal/AB.d.seal"));
}

TEST(ComponentSynchronizer, ReadOnlyComponentsCommitQuietlyWhenUnchanged) {
    RegisterFixture f;
    f.Commit();
    // A new synchronizer over the committed folder. Both rounds pass the same arguments to
    // SynchronizeComponents.
    auto synchronizer = f.Synchronizer(f.local);
    TableList tables(f.local, f.Tables(0));
    synchronizer->SynchronizeComponents(tables, 0, nullptr, 3, true);
    // Nothing changed since the commit, so committing the read-only set does not throw.
    EXPECT_NO_THROW(synchronizer->CommitComponents(false));
    f.WriteLocal("CD.d", MakeTableBytes(40, 1000, 97, 6));
    // A second synchronizer after CD.d changes, reusing the same table list.
    auto changed = f.Synchronizer(f.local);
    changed->SynchronizeComponents(tables, 0, nullptr, 3, true);
    try {
        changed->CommitComponents(false);
        FAIL() << "a read-only component cannot change";
    } catch (const BackupRegisterSynchronizationException& failure) {
        // The failure text must name CD.d in quotes.
        EXPECT_NE(std::string(failure.what()).find("Trying to update read only component: \"CD.d\""),
                  std::string::npos);
    }
}

TEST(ComponentSynchronizer, SealDecidesWhatIsKeptAndWhenTheIndexGoes) {
    RegisterFixture f;
    // An index for CD.d is committed along with it, so its later removal can be observed.
    f.WriteLocal("CD.x", ByteVector(16, 7));
    f.Commit();
    // A changed time on the data file with the seal's size: kept, the index removed.
    fs::last_write_time(f.local + "/CD.d", fs::last_write_time(f.local + "/CD.d") + std::chrono::hours(1));
    auto synchronizer = f.Synchronizer(f.local);
    TableList tables(f.local, f.Tables());
    bool indexRemoved = false;
    // The third argument receives whether an index was removed.
    synchronizer->SynchronizeComponents(tables, 0, &indexRemoved, 3, true);
    EXPECT_TRUE(indexRemoved);
    EXPECT_FALSE(fs::exists(f.local + "/CD.x"));
    EXPECT_EQ(ReadBytes(f.local + "/CD.d"), f.cd);
    // The synchronizer reports five components.
    EXPECT_EQ(synchronizer->Components().size(), 5u);
}

TEST(Seals, TextAndParsing) {
    SealRecord seal;
    seal.Size = 4096;
    seal.ModificationTime = 1700000000;
    seal.Committed = 1;
    // Seal text is the size, the modification time and the committed flag separated by spaces,
    // followed by 0.
    EXPECT_EQ(seal.ToText(), "4096 1700000000 1 0");
    // Unreadable text falls back to size -1, time 0 and committed 0. Parsing keeps the fields
    // before the first bad one, a committed value of 7 reads as 0, and a first field with trailing
    // characters resets everything.
    const struct {
        const char* text;
        int64_t size;
        int64_t time;
        int32_t committed;
    } cases[] = {
        {"4096 17 1 0", 4096, 17, 1},
        {"", -1, 0, 0},
        {"abc", -1, 0, 0},
        {"12 x 1 0", 12, 0, 0},  // fields before the first bad one keep their values
        {"12 17 7 0", 12, 17, 0},
        {"12y 17 1 0", -1, 0, 0},
    };
    for (const auto& c : cases) {
        const SealRecord parsed = SealRecord::Parse(c.text);
        EXPECT_EQ(parsed.Size, c.size) << c.text;
        EXPECT_EQ(parsed.ModificationTime, c.time) << c.text;
        EXPECT_EQ(parsed.Committed, c.committed) << c.text;
    }
}

TEST(ComponentSynchronizer, UnsealedTransientTableIsRemovedAndSealedAsMissing) {
    RegisterFixture f;
    f.WriteLocal("TR.d", MakeTableBytes(10, 5));
    auto synchronizer = f.Synchronizer(f.local);
    // The list holds only TR, whose TR.d has never been sealed.
    TableList tables(f.local, {TableComponents("TR", 3, true, TableComponentDataFlag)});
    synchronizer->SynchronizeComponents(tables, 0, nullptr, 3, true);
    // The unsealed TR.d is deleted during synchronization.
    EXPECT_FALSE(std::filesystem::exists(f.local + "/TR.d"));
    const ByteVector seal = ReadBytes(f.local + "/seal/TR.d.seal");
    // Its seal starts with size 0.
    EXPECT_EQ(std::string(seal.begin(), seal.end()).substr(0, 2), "0 ");
    // A transient table is never uploaded.
    synchronizer->CommitComponents(false);
    // The commit leaves the remote empty.
    EXPECT_TRUE(FilesIn(f.remote).empty());
}
