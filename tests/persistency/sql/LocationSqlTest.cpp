/*
 * Tests LocationPersistencySql and RegionPersistencySql on the management schema across back-ends.
 * Locations get a database id unless inserted with one, are found by id or exact name, and on
 * reading keep only defined flag bits. Distances are stored per ordered pair, and a pair of a
 * location with itself is not stored. Regions are unique by name and listed in id order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/LocationPersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::StartsWith;

class LocationSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }
};

TEST_P(LocationSqlTest, LocationsAreFoundByIdAndNameAndKeepOnlyTheDefinedFlag) {
    LocationPersistencySql locations(*m_connection);
    LocationInfo berlin;
    berlin.Id = 99;  // ignored: the database gives the id
    berlin.Name = OptionalNonEmptyString("Berlin");
    berlin.Flags = LocationFlagSet::FromRaw(1);
    const int32_t id = locations.AddLocation(berlin);
    berlin.Id = id;
    EXPECT_EQ(locations.GetLocationInfo(id), berlin);
    EXPECT_EQ(locations.GetLocationInfoByName("Berlin"), berlin);

    LocationInfo kept;
    kept.Id = 500;
    kept.Name = OptionalNonEmptyString("Oslo");
    locations.InsertWithId(kept);
    EXPECT_EQ(locations.GetLocationInfo(500), kept);
    // Raw flags are written around the persistency; 6 reads back as 0, while the 1 stored for
    // Berlin above survived.
    db::PrepareSqlText(*m_connection, "UPDATE LocationInfo SET Flags = 6 WHERE Id = 500")->Execute();
    EXPECT_EQ(locations.GetLocationInfo(500).Flags.Value().ToRaw(), 0u);

    berlin.Name = OptionalNonEmptyString("Bern");
    locations.ModifyLocation(berlin);
    EXPECT_EQ(locations.GetLocationInfoByName("Bern").Id.Value(), id);
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>(
                  [&] { locations.GetLocationInfoByName("Berlin"); }),
              "LocationInfo node (location name:  Berlin) not found in the database");
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { locations.GetLocationInfo(42); }),
              "LocationInfo node #42 not found in the database");
    // With no Id set the update matches no row and reports the statement.
    LocationInfo unset;
    unset.Name = OptionalNonEmptyString("x");
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>([&] { locations.ModifyLocation(unset); }),
                StartsWith("Entity to update was not found. Query: UPDATE LocationInfo"));
    // Oslo's name is taken; the id 500 plays no part, as AddLocation ignores ids.
    EXPECT_THROW(locations.AddLocation(kept), db::UniqueKeyConstraintException);

    locations.RemoveLocation(500);
    // Unlike the first removal, deleting a missing row throws.
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>([&] { locations.RemoveLocation(500); }),
                StartsWith("Entity to delete was not found. Query: DELETE FROM LocationInfo"));
    int rows = 0;
    auto all = locations.EnumerateLocations();
    LocationInfo row;
    while (all->Next(row)) ++rows;
    // Only the renamed Bern is left.
    EXPECT_EQ(rows, 1);
}

TEST_P(LocationSqlTest, DistancesAreKeptPerOrderedPairAndReplacedInPlace) {
    LocationPersistencySql locations(*m_connection);
    locations.SetLocationDistance(5, 5, 100);
    // A pair with itself is not stored and reads 0.
    EXPECT_EQ(locations.GetLocationDistance(5, 5), 0);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM LocationDistance"), 0);

    locations.SetLocationDistance(1, 2, 300);
    const int64_t rowId = QueryInt("SELECT Id FROM LocationDistance");
    EXPECT_EQ(locations.GetLocationDistance(1, 2), 300);
    // Distances are directional: the reverse pair has no row and reads as the int32 maximum.
    EXPECT_EQ(locations.GetLocationDistance(2, 1), std::numeric_limits<int32_t>::max());
    // The replacement keeps the row and its key.
    locations.SetLocationDistance(1, 2, 450);
    EXPECT_EQ(locations.GetLocationDistance(1, 2), 450);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM LocationDistance"), 1);
    if (IsMySql()) {
        // Only MySQL is expected to keep the original Id across the replacement.
        EXPECT_EQ(QueryInt("SELECT Id FROM LocationDistance"), rowId);
    }
}

TEST_P(LocationSqlTest, RegionsAreAddedOnceByNameAndListedInIdOrder) {
    RegionPersistencySql regions(*m_connection);
    // An empty table ends at once; the record is a throwaway.
    EXPECT_FALSE(regions.EnumerateRegions()->Next(*std::make_unique<RegionInfo>()));
    RegionInfo region;
    region.Id = 99;
    region.Name = std::string("EMEA");
    const int32_t first = regions.AddRegion(region);
    region.Name = std::string("APAC");
    const int32_t second = regions.AddRegion(region);
    EXPECT_LT(first, second);
    // A second APAC breaks name uniqueness; the Id 99 carried by every add is not used, as the two
    // different ids show.
    EXPECT_THROW(regions.AddRegion(region), db::UniqueKeyConstraintException);

    std::vector<std::string> names;
    auto all = regions.EnumerateRegions();
    RegionInfo row;
    while (all->Next(row)) names.push_back(row.Name.Value());
    // Listed in id order, not by name.
    EXPECT_EQ(names, (std::vector<std::string>{"EMEA", "APAC"}));
}

QUINDLE_SQL_BACKENDS(LocationSqlTest);

}  // namespace
}  // namespace sqltest
