// Cabinet records in the tables "c" and "cl": our engine writes them and
// python3-dbf and pgdbf read them; python3-dbf writes a "c" without its
// index file and we read it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "persistency/codebase/BackupRegisterConsistencyException.h"
#include "persistency/codebase/CabinetPersistencyCodeBase.h"
#include "tests/codebase/engine/EngineTestSupport.h"

namespace {

using xbase::test::RunProgram;
using xbase::test::TempFolder;

// Fills every member that is stored, so an equality check after a read covers all of them. A null
// location leaves Location unset. The session is the id times ten, so cabinet 5000 gets session
// 50000 and cabinet 7 gets 70, as the python3-dbf output below expects.
CabinetInfo StoredCabinet(int32_t id, int64_t size, const char* location) {
    CabinetInfo cabinet{OptionalValue<int32_t>(id)};
    cabinet.BlockType = BlockType::GeneralPurpose;
    cabinet.Size = size;
    cabinet.Timestamp = 1700000000123;
    cabinet.Flags.Set(CabinetFlags::CreatedInSeedingMode);
    if (location != nullptr) cabinet.Location = std::string(location);
    cabinet.SessionId = id * 10;
    return cabinet;
}

// Reuses one record for every Next call and copies it into the vector; Next returns false at the
// end, so an empty table gives an empty vector.
std::vector<CabinetInfo> ReadAll(IForwardIterator<CabinetInfo>& iterator) {
    std::vector<CabinetInfo> cabinets;
    CabinetInfo cabinet;
    while (iterator.Next(cabinet)) cabinets.push_back(cabinet);
    return cabinets;
}

// Members initialise in declaration order, so the folder exists before the database is built from
// its path; each test gets a fresh folder.
class CabinetPersistencyTest : public ::testing::Test {
protected:
    TempFolder folder;
    CodeBaseDatabase database{folder.Path().string()};
};

TEST_F(CabinetPersistencyTest, RecordsLocationsAndFlagsRoundTrip) {
    CabinetPersistencyCodeBase persistency(database);
    // 5 << 32 is 21474836480, which is past the 32-bit range, so this checks that Size keeps all
    // 64 bits.
    const CabinetInfo big = StoredCabinet(5000, int64_t(5) << 32, "/srv/storage/a");
    persistency.CreateCabinet(big);
    persistency.CreateCabinet(StoredCabinet(7, 100, "/srv/storage/b"));
    // Shares location a with cabinet 5000. The location list read later still holds a after 5000
    // is deleted and 9 loses its location, so a location row stays even when no cabinet uses it.
    persistency.CreateCabinet(StoredCabinet(9, 1, "/srv/storage/a"));
    CabinetInfo plain = StoredCabinet(11, 0, nullptr);
    // An empty OptionalValue leaves the session unset, and the read below must keep it unset.
    plain.SessionId = OptionalValue<int32_t>();
    persistency.CreateCabinet(plain);

    EXPECT_EQ(persistency.GetCabinetInfo(5000), big);
    EXPECT_EQ(persistency.GetCabinetInfo(11), plain);  // no location, session unset
    EXPECT_TRUE(persistency.HasCabinetInfo(7));
    EXPECT_FALSE(persistency.CabinetExists(8));

    persistency.SetCabinetToBeCleaned(7, true);
    persistency.SetCabinetPresent(9, true);
    persistency.UpdateCabinetLocation(11, "/srv/storage/c");
    persistency.DeleteCabinetLocation(9);
    persistency.DeleteCabinetInfo(5000);
    persistency.FlushCabinetMetaData();

    // The remaining cabinets come back as 7, 9 and 11 in that order, without the deleted 5000. The
    // index checks below rely on that order.
    auto all = ReadAll(*persistency.EnumerateAllCabinets());
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0].Flags.Test(CabinetFlags::ToBeCleaned));
    EXPECT_TRUE(all[1].Flags.Test(CabinetFlags::Present));
    EXPECT_FALSE(all[1].Location.IsPresent());
    EXPECT_EQ(all[2].Location.Value().Get(), "/srv/storage/c");
    EXPECT_EQ(ReadAll(*persistency.EnumerateActualCabinets()).size(), 2u);

    std::vector<std::string> locations;
    // Locations come back in the order a, b, c, one entry per distinct text.
    auto texts = persistency.GetLocations();
    for (std::string text; texts->Next(text);) locations.push_back(text);
    EXPECT_EQ(locations, (std::vector<std::string>{"/srv/storage/a", "/srv/storage/b", "/srv/storage/c"}));

    // Packing after all these edits must not throw.
    persistency.PackCabinets();
}

TEST_F(CabinetPersistencyTest, ReopenedTablesKeepTheRecords) {
    {
        CabinetPersistencyCodeBase persistency(database);
        persistency.CreateCabinet(StoredCabinet(7, 100, "/srv/b"));
        persistency.CreateCabinet(StoredCabinet(8, 100, nullptr));
        // Cabinet 8 is deleted and then packed away, so only cabinet 7 is left for the reopened
        // tables.
        persistency.DeleteCabinetInfo(8);
        persistency.PackCabinets();
    }
    std::filesystem::remove(folder.File("c.x"));  // a downloaded data file comes without its index
    // A second database object on the same folder has to read the files from disk, this time
    // without the removed index.
    CodeBaseDatabase reopened(folder.Path().string());
    CabinetPersistencyCodeBase again(reopened);
    EXPECT_EQ(ReadAll(*again.EnumerateAllCabinets()).size(), 1u);
    // Comparing against a freshly built cabinet shows that every member, including location
    // /srv/b, survived both the pack and the reopen.
    EXPECT_EQ(again.GetCabinetInfo(7), StoredCabinet(7, 100, "/srv/b"));
}

TEST_F(CabinetPersistencyTest, MissingCabinetIsAConsistencyError) {
    CabinetPersistencyCodeBase persistency(database);
    try {
        // A never-created id throws instead of returning an empty record.
        persistency.GetCabinetInfo(42);
        FAIL() << "no exception";
    } catch (const BackupRegisterConsistencyException& failure) {
        // The exception's code and the number in its message text differ, and both are pinned
        // here.
        EXPECT_EQ(failure.Code(), 101);
        EXPECT_STREQ(failure.what(), "Technical error #504 encountered: 42");
    }
    // A write on a missing id throws the same exception type as a read.
    EXPECT_THROW(persistency.SetCabinetPresent(42, true), BackupRegisterConsistencyException);
}

TEST_F(CabinetPersistencyTest, DamagedTableIsNamed) {
    // Puts bytes that are not a table into the location table's data file before the persistency
    // object opens it.
    std::ofstream(folder.File("cl.d"), std::ios::binary) << "not a table at all";
    CabinetPersistencyCodeBase persistency(database);
    try {
        persistency.CabinetExists(1);
        FAIL() << "no exception";
    } catch (const Exception& failure) {
        // An rfind at position 0 is a prefix test: the message must begin with the name of the
        // damaged table.
        EXPECT_EQ(std::string(failure.what()).rfind("Cabinet table \"cl\": ", 0), 0u) << failure.what();
    }
}

TEST_F(CabinetPersistencyTest, PythonDbfAndPgdbfReadOurTables) {
    {
        CabinetPersistencyCodeBase persistency(database);
        persistency.CreateCabinet(StoredCabinet(5000, int64_t(5) << 32, "/srv/a"));
        persistency.CreateCabinet(StoredCabinet(7, 100, nullptr));
        persistency.FlushCabinetMetaData();
    }
    // Copies the tables under .dbf names for the outside readers and leaves the originals in
    // place.
    std::filesystem::copy_file(folder.File("c.d"), folder.File("c.dbf"));
    std::filesystem::copy_file(folder.File("cl.d"), folder.File("cl.dbf"));
    int exitCode = -1;
    const std::string output = RunProgram(
        {"/usr/bin/python3", "-c",
         "import dbf,sys\n"
         "t=dbf.Table(sys.argv[1]); t.open()\n"
         "print(','.join(t.field_names))\n"
         "for r in t: print(r.id, r.blocktype, int(r.size), r.locationid, int(r.timestamp), r.flags, r.sessionid)\n"
         "l=dbf.Table(sys.argv[2]); l.open()\n"
         "for r in l: print(r.id, r.location[2:].strip())\n",
         folder.File("c.dbf"), folder.File("cl.dbf")},
        &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    // GeneralPurpose is stored as 3 and CreatedInSeedingMode as the flag bit worth 2. A cabinet
    // with no location has location id 0. The single location row has id 1, and its text is read
    // from the third character on.
    EXPECT_EQ(output,
              "id,blocktype,size,locationid,timestamp,flags,sessionid\n"
              "5000 3 21474836480 1 1700000000123 2 50000\n"
              "7 3 100 0 1700000000123 2 70\n"
              "1 /srv/a\n")
        << output;
    const std::string dump = RunProgram({"/usr/bin/pgdbf", "-s", "UTF-8", folder.File("c.dbf")}, &exitCode);
    ASSERT_EQ(exitCode, 0) << dump;
    // The match stops at the dot after the size, so whatever pgdbf prints after that dot does not
    // matter.
    EXPECT_NE(dump.find("5000\t3\t21474836480."), std::string::npos) << dump;
}

TEST_F(CabinetPersistencyTest, WeReadACabinetTableWrittenByPythonDbf) {
    int exitCode = -1;
    // Writes a seven-column table of the visual FoxPro type with two rows and no index file next
    // to it.
    const std::string output = RunProgram(
        {"/usr/bin/python3", "-c",
         "import dbf,sys\n"
         "t=dbf.Table(sys.argv[1], 'Id I; BlockType I; Size B; LocationId I; "
         "Timestamp B; Flags I; SessionId I', dbf_type='vfp')\n"
         "t.open(dbf.READ_WRITE)\n"
         "t.append((5000, 1, 21474836480, 0, 77, 255, 0))\n"
         "t.append((7, 2, 10, 0, 0, 1, 3))\n"
         "t.close()\n",
         folder.File("py.dbf")},
        &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    // Renaming to c.d puts the foreign file where our cabinet table lives.
    std::filesystem::rename(folder.File("py.dbf"), folder.File("c.d"));
    CabinetPersistencyCodeBase persistency(database);
    const CabinetInfo first = persistency.GetCabinetInfo(5000);
    EXPECT_EQ(first.Size, int64_t(5) << 32);
    EXPECT_EQ(first.Timestamp, 77);
    // 255 was written and 0x3F, which is 63, is read back.
    EXPECT_EQ(first.Flags.ToRaw(), 0x3Fu);  // only the six known bits
    // A stored session id of 0 reads as unset, while the 3 of job 7 reads as present.
    EXPECT_FALSE(first.SessionId.IsPresent());
    EXPECT_EQ(persistency.GetCabinetInfo(7).SessionId.Value(), 3);
}

}  // namespace
