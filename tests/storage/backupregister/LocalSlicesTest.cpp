// Local slices: a component file cut into a header slice and data slices,
// checked against an independent oracle, and the targets of a download.
#include <gtest/gtest.h>

#include <sstream>

#include "storage/backupregister/LocalSliceTargets.h"
#include "storage/backupregister/LocalSlices.h"
#include "tests/storage/backupregister/BackupRegisterTestSupport.h"

using namespace backupregister_test;

namespace {

std::vector<std::string> SliceNames(const std::string& path, const std::string& component) {
    BackupRegisterCorruptionCollector collector;
    LocalBackupRegisterSliceIterator slices(path, ReadBytes(path).size(), false, true, &collector, component, true);
    std::vector<std::string> names;
    while (slices.HasNext()) names.push_back(component + "_" + slices.Next()->GetName());
    EXPECT_FALSE(collector.HasCorruption());
    return names;
}

std::vector<std::string> OracleNames(const std::string& path, const std::string& component) {
    int exitCode = -1;
    const std::string output = RunShell("/usr/bin/python3 " QUINDLE_SOURCE_DIR
                                        "/tests/storage/backupregister/slice_oracle.py '" +
                                            path + "' '" + component + "'",
                                        &exitCode);
    EXPECT_EQ(exitCode, 0);
    std::vector<std::string> names;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
}

class RecordingTarget : public IBackupRegisterSliceManipulator {
public:
    explicit RecordingTarget(std::vector<std::string> held) : m_held(std::move(held)) {}
    bool HasNext() override { return m_at < m_held.size(); }
    BackupRegisterSlicePtr Next() override;
    uint64_t PlaceSlice(const BackupRegisterSlicePtr& slice) override {
        placed.push_back(slice->GetName());
        return 0;
    }
    void KeepSlice(const BackupRegisterSlicePtr& slice) override { kept.push_back(slice->GetName()); }
    void Finish() override { finished = true; }

    std::vector<std::string> placed;
    std::vector<std::string> kept;
    bool finished = false;

private:
    std::vector<std::string> m_held;
    size_t m_at = 0;
};

class NamedSlice : public IBackupRegisterSlice {
public:
    explicit NamedSlice(std::string name) : m_name(std::move(name)) {}
    std::string GetName() override { return m_name; }
    uint32_t GetSize() override { return 0; }
    std::unique_ptr<IContentReadStream> GetContent() override { return nullptr; }
    uint32_t GetOccupiedSize() override { return 0; }
    bool IsCorrupted() override { return false; }

private:
    std::string m_name;
};

BackupRegisterSlicePtr RecordingTarget::Next() { return std::make_shared<NamedSlice>(m_held[m_at++]); }

class NamedSource : public IBackupRegisterSliceIterator {
public:
    explicit NamedSource(std::vector<std::string> names) : m_names(std::move(names)) {}
    bool HasNext() override { return m_at < m_names.size(); }
    BackupRegisterSlicePtr Next() override { return std::make_shared<NamedSlice>(m_names[m_at++]); }

private:
    std::vector<std::string> m_names;
    size_t m_at = 0;
};

}  // namespace

TEST(LocalSlices, NamesAgreeWithTheIndependentOracle) {
    testsupport::TempFolder folder;
    struct Case {
        const char* component;
        ByteVector bytes;
        size_t slices;
    };
    const Case cases[] = {
        {"AB.d", MakeTableBytes(100, 24577), 3},  // slices 0/24576 and 24576/24577
        {"HO.d", MakeTableBytes(100, 0), 1},       // header only
        {"M.e", MakeBlobBytes(64, 8 + 70000), 4},  // memo blocks of 64 bytes, base 32768
        {"R3.d", MakeTableBytes(3, 800000, 33), 3},  // base 700416
    };
    for (const Case& c : cases) {
        const std::string path = folder.File(c.component);
        WriteBytes(path, c.bytes);
        const std::vector<std::string> names = SliceNames(path, c.component);
        EXPECT_EQ(names.size(), c.slices) << c.component;
        EXPECT_EQ(names, OracleNames(path, c.component)) << c.component;
    }
    EXPECT_EQ(SliceNames(folder.File("AB.d"), "AB.d")[2].substr(0, 27), "AB.d_0006_00006000_00006001");
}

TEST(LocalSlices, DeletionMarksKeepTheNameButDamageIsCollected) {
    testsupport::TempFolder folder;
    ByteVector bytes = MakeTableBytes(256, 9000, 33);  // base 8192
    const std::string path = folder.File("AB.d");
    WriteBytes(path, bytes);
    const std::vector<std::string> before = SliceNames(path, "AB.d");
    bytes[33 + 256 * 3] = '*';
    WriteBytes(path, bytes);
    EXPECT_EQ(SliceNames(path, "AB.d"), before);

    // Records 0, 1 and 5 of the slice starting at 8192 damaged.
    for (int r : {8192, 8193, 8197}) bytes[33 + 256 * r] = 'Q';
    WriteBytes(path, bytes);
    BackupRegisterCorruptionCollector collector;
    LocalBackupRegisterSliceIterator slices(path, bytes.size(), false, true, &collector, "AB.d", false);
    std::vector<bool> corrupted;
    while (slices.HasNext()) corrupted.push_back(slices.Next()->IsCorrupted());
    EXPECT_EQ(corrupted, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(collector.HasCorruption());
}

TEST(LocalSlices, InvalidHeaderIsCollectedOrRefusedByName) {
    testsupport::TempFolder folder;
    const std::string table = folder.File("AB.d");
    ByteVector bytes = MakeTableBytes(100, 3);
    bytes.push_back(0x1A);  // an end-of-file byte our engine never writes
    WriteBytes(table, bytes);
    BackupRegisterCorruptionCollector collector;
    LocalBackupRegisterSliceIterator collected(table, bytes.size(), false, true, &collector, "AB.d", false);
    ASSERT_TRUE(collected.HasNext());
    EXPECT_TRUE(collected.Next()->IsCorrupted());
    EXPECT_FALSE(collected.HasNext());  // no data slices from a header that does not fit
    EXPECT_TRUE(collector.HasCorruption());
    try {
        LocalBackupRegisterSliceIterator strict(table, bytes.size(), false, true, &collector, "AB.d", true);
        FAIL() << "an invalid header must be refused";
    } catch (const BackupRegisterSynchronizationException& failure) {
        const std::string text = failure.what();
        EXPECT_NE(text.find("Header slice of table file " + table + " is corrupted"), std::string::npos) << text;
        EXPECT_NE(text.find("File size is invalid: 366"), std::string::npos) << text;
    }

    // A memo file with block size 0: reported as its whole 512-byte header.
    const std::string memo = folder.File("AB.e");
    WriteBytes(memo, MakeBlobBytes(0, 0));
    BackupRegisterCorruptionCollector memoCollector;
    LocalBackupRegisterSliceIterator blob(memo, 512, false, true, &memoCollector, "AB.e", false);
    EXPECT_TRUE(memoCollector.HasCorruption());
    EXPECT_THROW(LocalBackupRegisterSliceIterator(memo, 512, false, true, &memoCollector, "AB.e", true),
                 BackupRegisterSynchronizationException);
}

TEST(LocalSlices, ContentIsWhatTheNameWasComputedOverAndNextPastTheEndThrows) {
    testsupport::TempFolder folder;
    const std::string path = folder.File("AB.d");
    const ByteVector bytes = MakeTableBytes(100, 5);
    WriteBytes(path, bytes);
    LocalBackupRegisterSliceIterator slices(path, bytes.size(), false, false, nullptr, "AB.d", true);
    BackupRegisterSlicePtr header = slices.Next();
    EXPECT_EQ(ReadSliceContent(*header), ByteVector(bytes.begin(), bytes.begin() + 65));
    EXPECT_EQ(ReadSliceContent(*header).size(), 65u);  // a full stream each time
    BackupRegisterSlicePtr data = slices.Next();
    EXPECT_EQ(ReadSliceContent(*data), ByteVector(bytes.begin() + 65, bytes.end()));
    EXPECT_FALSE(slices.HasNext());
    EXPECT_THROW(slices.Next(), BackupRegisterSynchronizationException);
}

TEST(SynchronizeSlices, KeepsMatchingNamesAndPlacesTheRest) {
    NamedSource source({"a", "b", "c"});
    RecordingTarget target({"a"});
    SynchronizeSlices(source, target);
    EXPECT_EQ(target.kept, (std::vector<std::string>{"a"}));
    EXPECT_EQ(target.placed, (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(target.finished);

    NamedSource shifted({"a", "b"});
    RecordingTarget other({"x", "b"});
    SynchronizeSlices(shifted, other);
    EXPECT_EQ(other.placed, (std::vector<std::string>{"a"}));
    EXPECT_EQ(other.kept, (std::vector<std::string>{"b"}));
}

TEST(LocalSliceTargets, DeltaWritesKeptLocalBytesAndFallsBackWhenTheOldFileIsDamaged) {
    testsupport::TempFolder folder;
    const std::string path = folder.File("AB.d");
    ByteVector bytes = MakeTableBytes(100, 5);
    bytes[65 + 100 * 2] = '*';  // a deleted record stays deleted in what is kept
    WriteBytes(path, bytes);
    auto out = std::make_shared<ByteVector>();
    struct VectorWriter : IContentWriteStream {
        SharedByteVector bytes;
        void Write(const void* data, uint64_t size) override {
            const uint8_t* at = static_cast<const uint8_t*>(data);
            bytes->insert(bytes->end(), at, at + size);
        }
        void Close() override {}
    };
    auto writer = std::make_shared<VectorWriter>();
    writer->bytes = out;
    LocalBackupRegisterDeltaSliceManipulator delta(std::make_unique<WriteStreamSliceManipulator>(writer), path,
                                                   bytes.size(), false, nullptr, "AB.d");
    LocalBackupRegisterSliceIterator source(path, bytes.size(), false, false, nullptr, "AB.d", true);
    SynchronizeSlices(source, delta);
    EXPECT_EQ(*out, bytes);
    EXPECT_EQ(delta.SlicesWritten(), 2u);

    // A damaged old header: no local slices are offered at all.
    ByteVector damaged = bytes;
    damaged.push_back(0);
    WriteBytes(path, damaged);
    LocalBackupRegisterDeltaSliceManipulator fallback(std::make_unique<WriteStreamSliceManipulator>(writer), path,
                                                      damaged.size(), false, nullptr, "AB.d");
    EXPECT_FALSE(fallback.HasNext());
}
