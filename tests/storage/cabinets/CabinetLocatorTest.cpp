/*
 * Tests CabinetLocator on a local catalog subclass that can be made to fail listing, writing or
 * authorization, or to cut a write short. The tests cover enumeration of cabinets in second-level
 * item folders and marking cabinets in per-folder list files. They also cover conversion of legacy
 * marker folders, cabinet create, size, open and remove, and the defragmentation-aware locator
 * from CreateCabinetLocator. Cabinets are placed with PutCabinet at the paths GetCabinetItemFolder
 * and GetCabinetPath give. Files are then read directly to check what the locator left on disk.
 * One test validates cabinets built by CabinetFixtureWriter with ValidateCabinetStream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <filesystem>

#include "core/util/RetryableActionException.h"
#include "storage/cabinets/CabinetLocator.h"
#include "storage/cabinets/CabinetNames.h"
#include "storage/cabinets/CabinetValidation.h"
#include "tests/storage/cabinets/CabinetFixtureWriter.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/LocalFileDataStream.h"
#include "storage/catalog/MemoryStreamFactories.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

// Only id, block type and timestamp are set; the other fields keep their defaults, so Size starts
// at its default.
CabinetInfo LocatorCabinet(int32_t id, int32_t type = 1, int64_t timestamp = 0) {
    CabinetInfo cabinet{OptionalValue<int32_t>(id)};
    cabinet.BlockType = BlockType::Enum(type);
    cabinet.Timestamp = timestamp;
    return cabinet;
}

// A local catalog that can be told to fail some operations.
class FaultyLocalCatalog : public CrashProofLocalFileSystem {
public:
    // Keeps the root so CutOffWriter can open the real file below it.
    explicit FaultyLocalCatalog(const std::string& root)
        : CrashProofLocalFileSystem(SharedPath(root), 0, 1), root(root) {}
    const std::string root;
    std::vector<FileInfo> List(const SharedPath& folder) override {
        // With unreachable set, every listing fails as a lost connection with code 101.
        if (unreachable) throw NoConnectionException("host is down", 101);
        return CrashProofLocalFileSystem::List(folder);
    }
    DataStreamPtr CreateFileWriter(const SharedPath& path) override {
        // The write failures are checked in a fixed order: a general failure first, then
        // unauthorized, then the cut-off writer.
        if (failWriters) throw Exception("disk full", 101);
        if (unauthorized) throw UnauthorizedException("who are you");
        if (cutWritesAfter > 0) {
            return std::make_shared<CutOffWriter>((SharedPath(root) / path).String(), cutWritesAfter);
        }
        return CrashProofLocalFileSystem::CreateFileWriter(path);
    }
    bool unreachable = false;
    bool failWriters = false;
    bool unauthorized = false;
    // Writes go straight into the file, as on a remote catalog, and the
    // connection dies after this many bytes.
    int64_t cutWritesAfter = 0;

private:
    // Writes at most m_cut bytes straight into the target file, closes it and then throws. The
    // partial file therefore stays on disk, as after a dropped remote connection.
    class CutOffWriter : public LocalFileDataStream {
    public:
        CutOffWriter(const std::string& path, int64_t cut) : LocalFileDataStream(path, Write), m_cut(cut) {}
        int64_t Transfer(ITransferCallback& callback, OptionalByteCount) override {
            LocalFileDataStream::Transfer(callback, OptionalByteCount(m_cut));
            Close();
            throw NoConnectionException("connection lost", 206);
        }

    private:
        int64_t m_cut;
    };
};

class CabinetLocatorTest : public ::testing::Test {
protected:
    // Creates the item folder first, so the cabinet lands where the locator looks.
    void PutCabinet(const CabinetInfo& cabinet, const std::string& bytes = "cab") {
        std::filesystem::create_directories(root / GetCabinetItemFolder(cabinet));
        WriteTestFile(root / GetCabinetPath(cabinet), bytes);
    }
    // Drains the iterator into a vector; nullptr is passed as the second EnumerateCabinets
    // argument.
    std::vector<CabinetInfo> Enumerate(ICabinetLocator& locator, SearchScope scope = SearchScope::AllLocations) {
        auto iterator = locator.EnumerateCabinets(scope, nullptr);
        std::vector<CabinetInfo> cabinets;
        CabinetInfo cabinet;
        while (iterator->Next(cabinet)) cabinets.push_back(cabinet);
        return cabinets;
    }

    testsupport::TempFolder root;
    std::shared_ptr<FaultyLocalCatalog> catalog = std::make_shared<FaultyLocalCatalog>(root.Path());
    CabinetLocator locator{catalog};
};

TEST_F(CabinetLocatorTest, EnumeratesOnlySecondLevelCabinetsInOrder) {
    // Id 5000 is 0x1388, the hex form in the file names. The three cabinets differ only in type
    // and timestamp.
    PutCabinet(LocatorCabinet(5000, 2, 9), "22");
    PutCabinet(LocatorCabinet(5000, 1, 9), "1");
    PutCabinet(LocatorCabinet(5000, 3, 1), "333");
    PutCabinet(LocatorCabinet(2000000, 1));
    const std::string second = root / GetCabinetItemFolder(5000);
    // The .txt and .tmp files, the corrupted_ copy, the cabinet at the root and those in folders
    // outside the second level are all not enumerated.
    WriteTestFile(second + "/notes.qfs.txt", "x");
    WriteTestFile(second + "/00001388_01.qfs.tmp", "x");
    WriteTestFile(second + "/corrupted_00001388_01.qfs", "x");
    WriteTestFile(root / "00000001_01.qfs", "x");
    WriteTestFile(root / "gen1_of_2_item001_of_400/00000002_01.qfs", "x");
    std::filesystem::create_directories(root / "other/gen2_of_2_item001_of_400");
    WriteTestFile(root / "other/gen2_of_2_item001_of_400/00000003_01.qfs", "x");

    const auto cabinets = Enumerate(locator);
    ASSERT_EQ(cabinets.size(), 4u);
    // The expected order puts timestamp 1 before 9, and type 1 before type 2 at the same
    // timestamp. Ids in later folders come after.
    EXPECT_EQ(CabinetFileName::ToString(cabinets[0]), "00001388_03_1.qfs");
    EXPECT_EQ(CabinetFileName::ToString(cabinets[1]), "00001388_01_9.qfs");
    EXPECT_EQ(CabinetFileName::ToString(cabinets[2]), "00001388_02_9.qfs");
    // Size is taken from the file: "22" is two bytes.
    EXPECT_EQ(cabinets[2].Size, 2);
    EXPECT_EQ(cabinets[3].Id.Value(), 2000000);
}

// A storage tree walked by the locator and each cabinet validated: exactly
// the damaged ones are found bad.
TEST_F(CabinetLocatorTest, ValidatingAFixtureTreeFindsExactlyTheBadCabinets) {
    const std::string sound = CabinetFixtureWriter().Block("alpha").Block(std::string(3000, 'b')).Bytes();
    std::string flipped = sound;
    // Offset 1024 + 85 + 2 is the third data byte of the first block ("alpha"). Flipping bit 0x20
    // changes its case, so the stored CRC no longer matches.
    flipped[1024 + 85 + 2] ^= 0x20;
    // Cabinet 2 has a bad CRC, 2000000 names a different user than "acme", and 2000001 is cut to
    // 900 bytes, shorter than the 1024-byte header. The others are sound.
    const std::map<int32_t, std::string> tree = {
        {1, sound},
        {2, flipped},
        {1500, sound},
        {2000000, CabinetFixtureWriter("QCAB\nUserName=other\n").Block("x").Bytes()},
        {2000001, sound.substr(0, 900)},
        {2000002, sound},
    };
    for (const auto& [id, bytes] : tree) PutCabinet(LocatorCabinet(id), bytes);
    std::set<int32_t> bad;
    for (const auto& cabinet : Enumerate(locator)) {
        if (!ValidateCabinetStream("acme", locator.OpenCabinet(cabinet), CabinetFileName::ToString(cabinet),
                                   CabinetReportMode::Silent)) {
            bad.insert(cabinet.Id.Value());
        }
    }
    EXPECT_EQ(bad, (std::set<int32_t>{2, 2000000, 2000001}));
}

TEST_F(CabinetLocatorTest, UnreachableCatalogIsEmptyOnlyForReachableScope) {
    PutCabinet(LocatorCabinet(1));
    catalog->unreachable = true;
    // ReachableLocations treats a lost connection as no cabinets, while AllLocations lets
    // NoConnectionException through.
    EXPECT_TRUE(Enumerate(locator, SearchScope::ReachableLocations).empty());
    EXPECT_THROW(Enumerate(locator, SearchScope::AllLocations), NoConnectionException);
    catalog->unreachable = false;
    EXPECT_EQ(Enumerate(locator).size(), 1u);
    testsupport::TempFolder empty;
    // A catalog whose root does not exist enumerates as empty without throwing.
    CabinetLocator nothing(std::make_shared<FaultyLocalCatalog>(empty / "absent"));
    EXPECT_TRUE(Enumerate(nothing).empty());
}

TEST_F(CabinetLocatorTest, MarkingWritesOnceAndRoundTrips) {
    CabinetInfo cabinet = LocatorCabinet(5000);
    cabinet.Size = 1234;
    // The first mark returns true; marking again returns false and writes nothing new.
    EXPECT_TRUE(locator.MarkCabinet(cabinet, CabinetMark::Missing));
    EXPECT_FALSE(locator.MarkCabinet(cabinet, CabinetMark::Missing));
    EXPECT_TRUE(locator.IsCabinetMarked(cabinet, CabinetMark::Missing));
    EXPECT_FALSE(locator.IsCabinetMarked(cabinet, CabinetMark::Extra));
    const std::string list = root / (GetCabinetItemFolder(cabinet) + "/missing.txt");
    const std::string text = testsupport::ReadTextFile(list);
    // A line holds the name, the size (1234) and a third field; the list ends with one newline and
    // no .tmp file is left.
    EXPECT_EQ(text.rfind("00001388_01.qfs 1234 ", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_FALSE(std::filesystem::exists(list + ".tmp"));

    // Another locator reads what was written, legacy one-field lines included.
    WriteTestFile(list, text + "\r\n  00001389_01.qfs \n\n00001390_01.qfs 7\n");
    CabinetLocator reader(catalog);
    for (int32_t id : {0x1388, 0x1389, 0x1390}) {
        EXPECT_TRUE(reader.IsCabinetMarked(LocatorCabinet(id), CabinetMark::Missing)) << id;
    }
    EXPECT_FALSE(reader.IsCabinetMarked(LocatorCabinet(0x138b), CabinetMark::Missing));
    // 0x1389 is already listed and 0x138b is new; only 0x138b gets a fresh third field.
    reader.MarkCabinets({LocatorCabinet(0x138b), LocatorCabinet(0x1389)}, CabinetMark::Missing);
    // The list is rewritten whole, in name order, in the three-field form.
    const std::string after = testsupport::ReadTextFile(list);
    EXPECT_EQ(after.rfind(text, 0), 0u);
    const std::string rest = after.substr(text.size());
    EXPECT_EQ(rest.rfind("00001389_01.qfs 0 0\n0000138b_01.qfs 0 ", 0), 0u) << rest;
    // The legacy entry for 0x1390 is written back with 0 for both missing fields; the 21
    // characters are the newline, the 15-character name and " 0 0\n".
    EXPECT_EQ(rest.substr(rest.size() - 21), "\n00001390_01.qfs 0 0\n");
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 4);
}

TEST_F(CabinetLocatorTest, FailedListWriteKeepsTheOldList) {
    const CabinetInfo first = LocatorCabinet(5000);
    ASSERT_TRUE(locator.MarkCabinet(first, CabinetMark::Extra));
    const std::string list = root / (GetCabinetItemFolder(first) + "/extra.txt");
    const std::string before = testsupport::ReadTextFile(list);
    // With writers failing, the second mark throws and the old list stays as it was.
    catalog->failWriters = true;
    EXPECT_THROW(locator.MarkCabinet(LocatorCabinet(5001), CabinetMark::Extra), Exception);
    EXPECT_EQ(testsupport::ReadTextFile(list), before);
    catalog->failWriters = false;

    // A rewrite cut off after the old list was removed leaves the complete new one aside.
    std::filesystem::rename(list, list + ".new");
    CabinetLocator next(catalog);
    EXPECT_TRUE(next.IsCabinetMarked(first, CabinetMark::Extra));
    EXPECT_EQ(testsupport::ReadTextFile(list), before);
    EXPECT_FALSE(std::filesystem::exists(list + ".new"));
}

// The first write of a list dies on a remote catalog with part of the text
// in place: the next load never reads that part as the list.
TEST_F(CabinetLocatorTest, APartlyWrittenListIsNeverRead) {
    const CabinetInfo first = LocatorCabinet(5000);
    const std::string list = root / (GetCabinetItemFolder(first) + "/missing.txt");
    catalog->cutWritesAfter = 15;  // "00001388_01.qfs" of "00001388_01.qfs 0 <time>\n"
    // The cut-off write went to the .tmp file, so the list itself never existed.
    EXPECT_ANY_THROW(locator.MarkCabinet(first, CabinetMark::Missing));
    ASSERT_EQ(testsupport::ReadTextFile(list + ".tmp"), "00001388_01.qfs");
    EXPECT_FALSE(std::filesystem::exists(list));
    catalog->cutWritesAfter = 0;
    CabinetLocator next(catalog);
    // The partial .tmp is never loaded as the list.
    EXPECT_FALSE(next.IsCabinetMarked(first, CabinetMark::Missing));
    // The next write replaces the part with the whole list.
    EXPECT_TRUE(next.MarkCabinet(first, CabinetMark::Missing));
    CabinetLocator third(catalog);
    EXPECT_TRUE(third.IsCabinetMarked(first, CabinetMark::Missing));
    EXPECT_FALSE(std::filesystem::exists(list + ".tmp"));
}

TEST_F(CabinetLocatorTest, CorruptedCabinetIsRenamedAsideAndListed) {
    const CabinetInfo cabinet = LocatorCabinet(5000);
    PutCabinet(cabinet);
    // Marking corrupted renames the cabinet to the corrupted_ prefix and lists it, so enumeration
    // no longer finds it.
    EXPECT_TRUE(locator.MarkCabinet(cabinet, CabinetMark::Corrupted));
    const std::string folder = root / GetCabinetItemFolder(cabinet);
    EXPECT_FALSE(std::filesystem::exists(folder + "/00001388_01.qfs"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/corrupted_00001388_01.qfs"));
    EXPECT_EQ(testsupport::ReadTextFile(folder + "/corrupted.txt").rfind("00001388_01.qfs 0 ", 0), 0u);
    EXPECT_TRUE(Enumerate(locator).empty());
    // A cabinet that is not there still gets listed; the failed rename is only logged.
    EXPECT_TRUE(locator.MarkCabinet(LocatorCabinet(5001), CabinetMark::Corrupted));
    EXPECT_TRUE(locator.IsCabinetMarked(LocatorCabinet(5001), CabinetMark::Corrupted));
}

TEST_F(CabinetLocatorTest, LegacyMarkerFoldersBecomeListLines) {
    // Legacy markers are empty folders named with a prefix and the cabinet file name at the
    // storage root.
    std::filesystem::create_directories(root / "cleaned_00001388_01.qfs");
    std::filesystem::create_directories(root / "extra_00001388_01.qfs");
    const CabinetInfo cabinet = LocatorCabinet(5000);
    // The cleaned marker becomes a "name 0 0" line in cleaned.txt, and its folder is removed.
    EXPECT_TRUE(locator.IsCabinetMarked(cabinet, CabinetMark::Cleaned));
    const std::string folder = root / GetCabinetItemFolder(cabinet);
    EXPECT_EQ(testsupport::ReadTextFile(folder + "/cleaned.txt"), "00001388_01.qfs 0 0\n");
    EXPECT_FALSE(std::filesystem::exists(root / "cleaned_00001388_01.qfs"));
    // Extra and to-be-cleaned lists convert nothing and write nothing.
    EXPECT_FALSE(locator.IsCabinetMarked(cabinet, CabinetMark::Extra));
    EXPECT_FALSE(locator.IsCabinetMarked(cabinet, CabinetMark::ToBeCleaned));
    EXPECT_FALSE(std::filesystem::exists(folder + "/extra.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/to_be_cleaned.txt"));
    // The extra_ folder is left untouched, because the extra list does no conversion.
    EXPECT_TRUE(std::filesystem::exists(root / "extra_00001388_01.qfs"));
}

TEST_F(CabinetLocatorTest, CreateOpenSizeRemoveAndFailures) {
    const CabinetInfo cabinet = LocatorCabinet(77);
    const std::string body = "cabinet body";
    auto writer = locator.CreateCabinet(cabinet);
    auto reader = MakeMemoryReadStream(body);
    // Writes the body through the stream CreateCabinet returns; Close finishes the file before its
    // size is asked for.
    TransferWithRetries(reader, writer, OptionalByteCount(int64_t(body.size())), 0);
    writer->Close();
    int64_t size = -1;
    ASSERT_TRUE(locator.GetCabinetSize(cabinet, &size));
    EXPECT_EQ(size, int64_t(body.size()));
    EXPECT_NE(locator.OpenCabinet(cabinet), nullptr);
    locator.RemoveCabinet(cabinet);
    // After RemoveCabinet, GetCabinetSize reports false rather than throwing.
    EXPECT_FALSE(locator.GetCabinetSize(cabinet, &size));

    catalog->failWriters = true;
    try {
        locator.CreateCabinet(cabinet);
        FAIL() << "no exception";
    } catch (const CabinetLocatorException& failure) {
        // A general write failure is wrapped in CabinetLocatorException with code 222 and a
        // message naming the cabinet path and the cause.
        EXPECT_EQ(failure.Code(), 222);
        EXPECT_EQ(std::string(failure.what()), "Failed to create cabinet " + GetCabinetPath(cabinet) + ": disk full");
    }
    catalog->failWriters = false;
    catalog->unauthorized = true;
    // An UnauthorizedException passes through unwrapped.
    EXPECT_THROW(locator.CreateCabinet(cabinet), UnauthorizedException);
}

TEST_F(CabinetLocatorTest, DefragmentationRequestedFallsBackToTheDefragmentedFile) {
    // The locator from CreateCabinetLocator, unlike the plain one, maps a cabinet flagged
    // DefragmentationRequested to its defragmented file.
    auto decorated = CreateCabinetLocator(catalog);
    const CabinetInfo requested = LocatorCabinet(5000).WithFlag(CabinetFlags::DefragmentationRequested, true);
    PutCabinet(requested.AsDefragmented(), "defragmented");
    int64_t size = 0;
    ASSERT_TRUE(decorated->GetCabinetSize(requested, &size));
    // 12 is the length of "defragmented", the defragmented file's content.
    EXPECT_EQ(size, 12);
    // Without the flag, the same id finds no file, since only the defragmented one exists.
    EXPECT_FALSE(decorated->GetCabinetSize(LocatorCabinet(5000), &size));
    EXPECT_NE(decorated->OpenCabinet(requested), nullptr);
    decorated->RemoveCabinet(requested);
    // Removing the flagged cabinet deletes the defragmented file.
    EXPECT_FALSE(std::filesystem::exists(root / GetCabinetPath(requested.AsDefragmented())));
}

}  // namespace
