/*
 * Tests StoragePersistencySql on each registered back-end: inserting with an explicit id, ids
 * assigned by the database, lookup by id and by (partner, name), enumeration by partner, removal,
 * and partial modification. Each test builds its own StoragePersistencySql on the fixture
 * connection. Ids drains an iterator into its ids in iteration order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/StoragePersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::StartsWith;

// Leaves Id unset and fixes the location at 2. The name must be non-empty, and the partner scopes
// the name's uniqueness.
StorageInfo MakeTestStorage(int32_t partner, const std::string& name) {
    StorageInfo storage;
    storage.Name = OptionalNonEmptyString(name);
    storage.PartnerId = partner;
    storage.LocationId = 2;
    return storage;
}

class StorageSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    std::vector<int32_t> Ids(IStoragePersistency::StorageIterator storages) {
        std::vector<int32_t> ids;
        StorageInfo storage;
        while (storages->Next(storage)) ids.push_back(storage.Id.Value());
        return ids;
    }
};

TEST_P(StorageSqlTest, StoragesAreFoundByIdAndByNameWithinTheirPartner) {
    StoragePersistencySql storages(*m_connection);
    StorageInfo nine = MakeTestStorage(7, "s9");
    nine.Id = 9;
    // The trigger is set to an empty string rather than left unset, and the equality check
    // requires it to read back that way.
    nine.NodeEmptierTrigger = std::string();
    storages.InsertWithId(nine);
    EXPECT_EQ(storages.GetStorageInfo(9), nine);
    StorageInfo three = MakeTestStorage(7, "s3");
    three.Id = 9;  // ignored: the database gives the id
    const int32_t threeId = storages.AddStorage(three);
    ASSERT_GT(threeId, 9);
    // "s3" under partner 8 is allowed beside "s3" under partner 7. Adding (7, "s9") again is
    // rejected below.
    const int32_t otherId = storages.AddStorage(MakeTestStorage(8, "s3"));

    EXPECT_EQ(storages.GetStorageInfoByName(8, "s3").Id.Value(), otherId);
    EXPECT_EQ(storages.GetStorageInfoByName(7, "s3").Id.Value(), threeId);
    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { storages.GetStorageInfoByName(8, "s9"); }),
        "Storage s9 for partner 8 not found in the database.");
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { storages.GetStorageInfo(42); }),
              "Storage #42 not found in the database.");
    EXPECT_THROW(storages.AddStorage(MakeTestStorage(7, "s9")), db::UniqueKeyConstraintException);

    // Partner 7 lists its storages in id order: 9, then the later assigned threeId.
    EXPECT_EQ(Ids(storages.EnumerateStorages(7)), (std::vector<int32_t>{9, threeId}));
    EXPECT_EQ(Ids(storages.EnumerateStorages(99)), std::vector<int32_t>{});
    EXPECT_EQ(Ids(storages.EnumerateAllStorages()).size(), 3u);

    storages.RemoveStorage(otherId);
    // The failed delete reports its query, which runs against the StorageNodeGroup table.
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>([&] { storages.RemoveStorage(otherId); }),
                StartsWith("Entity to delete was not found. Query: DELETE FROM StorageNodeGroup"));
}

TEST_P(StorageSqlTest, ModifyWritesTheSpecifiedMembersOnly) {
    StoragePersistencySql storages(*m_connection);
    StorageInfo storage = MakeTestStorage(7, "s1");
    storage.NodeFullTrigger = std::string("full > 90");
    const int32_t id = storages.AddStorage(storage);
    storage.Id = id;

    StorageInfo changes;
    changes.LocationId = 5;
    // An empty string counts as a set member and is written. NodeFullTrigger and Name are unset
    // here, so their stored values stay.
    changes.NodeEmptierTrigger = std::string("");
    storages.ModifyStorage(id, changes);
    storage.LocationId = 5;
    storage.NodeEmptierTrigger = std::string("");
    EXPECT_EQ(storages.GetStorageInfo(id), storage);

    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { storages.ModifyStorage(42, changes); }),
        "Storage #42 not found in the database.");
    StorageInfo unnamed = MakeTestStorage(7, "x");
    // With Name unset, the insert breaks a database constraint and throws ConstraintException.
    unnamed.Name.Reset();
    EXPECT_THROW(storages.AddStorage(unnamed), db::ConstraintException);
}

QUINDLE_SQL_BACKENDS(StorageSqlTest);

}  // namespace
}  // namespace sqltest
