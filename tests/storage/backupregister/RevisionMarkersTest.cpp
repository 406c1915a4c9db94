// Revision markers in a storage's catalog folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "storage/backupregister/RevisionMarkers.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "tests/storage/backupregister/BackupRegisterTestSupport.h"

using namespace backupregister_test;
namespace fs = std::filesystem;

namespace {

struct MarkerFolder {
    testsupport::TempFolder scratch;
    std::shared_ptr<SynchronizationLegacy::ICatalog> catalog =
        std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(scratch.Path());

    void Marker(const std::string& name) { WriteBytes(scratch.File(name), {}); }
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch.Path())) {
            names.insert(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
        }
        return names;
    }
};

}  // namespace

TEST(RevisionMarkers, CurrentRevisionIsTheGreatestNumericName) {
    const struct {
        std::vector<std::string> markers;
        uint64_t revision;
    } cases[] = {
        {{"3", "12", "abc", "007"}, 12},
        {{"abc", "x1", ""}, 0},
        {{}, 0},
        {{"5", "-9", " 6", "6 "}, 5},
        {{"+8", "7"}, 8},
    };
    for (const auto& c : cases) {
        MarkerFolder folder;
        for (const std::string& name : c.markers) {
            if (!name.empty()) folder.Marker(name);
        }
        RevisionManager manager(folder.catalog, "rev_man", 3);
        EXPECT_EQ(manager.GetRevision(), c.revision);
    }
}

TEST(RevisionMarkers, FolderOfTheHighestNumberBecomesAMarker) {
    MarkerFolder folder;
    folder.Marker("3");
    fs::create_directories(folder.scratch.File("12"));
    RevisionManager manager(folder.catalog, "rev_man", 3);
    EXPECT_EQ(manager.GetRevision(), 12u);
    // The folder "12" is listed without "/" afterwards, so reading the revision turned it into a
    // plain marker file, while "3" stays.
    EXPECT_EQ(folder.Names(), (std::set<std::string>{"3", "12"}));
}

TEST(RevisionMarkers, ChangesRenameTheMarker) {
    MarkerFolder folder;
    RevisionManager fresh(folder.catalog, "OfflineStorageRevisionManager", 3);
    fresh.ChangeRevision(1);  // no marker yet: created
    EXPECT_EQ(folder.Names(), std::set<std::string>{"1"});
    fresh.ChangeRevision(2);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"2"});
    EXPECT_EQ(fresh.GetRevision(), 2u);
    fresh.ChangeRevision(2);  // unchanged, the marker is there
    EXPECT_EQ(folder.Names(), std::set<std::string>{"2"});

    // A zero-padded marker is renamed to the plain new number.
    MarkerFolder padded;
    padded.Marker("007");
    RevisionManager manager(padded.catalog, "rev_man", 3);
    manager.ChangeRevision(8);
    EXPECT_EQ(padded.Names(), std::set<std::string>{"8"});
}

TEST(RevisionMarkers, MissingMarkerFailsWith115AndKeepsTheRevision) {
    MarkerFolder folder;
    folder.Marker("5");
    RevisionManager manager(folder.catalog, "rev_man", 3);
    EXPECT_EQ(manager.GetRevision(), 5u);
    // The marker is removed after the revision was read, and the twelve non-numeric files do not
    // take its place.
    fs::remove(folder.scratch.File("5"));
    for (int i = 0; i < 12; ++i) folder.Marker("n" + std::to_string(i));
    try {
        manager.ChangeRevision(6);
        FAIL() << "a missing marker must fail";
    } catch (const StorageRevisionException& failure) {
        // The failure carries code 115 and names both revisions and the storage, and the revision
        // read before is kept.
        EXPECT_EQ(failure.Code(), 115);
        EXPECT_EQ(std::string(failure.what()),
                  "Failed to change revision number from 5 to 6 for storage \"rev_man\" / \"Local storage\".");
    }
    EXPECT_EQ(manager.GetRevision(), 5u);

    MarkerFolder same;
    same.Marker("4");
    RevisionManager four(same.catalog, "rev_man", 3);
    four.GetRevision();
    fs::remove(same.scratch.File("4"));
    // Even asking for the current revision fails once its marker is gone, unlike the unchanged
    // call above where the marker still existed.
    EXPECT_THROW(four.ChangeRevision(4), StorageRevisionException);
}
