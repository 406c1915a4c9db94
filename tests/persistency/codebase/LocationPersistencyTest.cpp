// Locations and their distances, with both older layouts.
#include <gtest/gtest.h>

#include <limits>

#include "persistency/codebase/LocationPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Flags stay absent unless a value is given, and a given value is taken as raw bits through a cast
// to uint32_t.
LocationInfo MakeLocation(const std::string& name, OptionalValue<int32_t> flags = {}) {
    LocationInfo location;
    location.Name = OptionalNonEmptyString(name);
    if (flags.IsPresent()) {
        location.Flags = LocationFlagSet::FromRaw(static_cast<uint32_t>(flags.Value()));
    }
    return location;
}

class LocationTest : public FolderFixture {
protected:
    LocationPersistencyCodeBase m_locations{m_factory};
};

// With no locations yet, a location's distance to itself reads 0, and setting it stores no record.
TEST_F(LocationTest, DistancesAreOrderedPairsAndOutliveTheirLocations) {
    EXPECT_EQ(m_locations.GetLocationDistance(5, 5), 0);
    m_locations.SetLocationDistance(5, 5, 10);
    EXPECT_TRUE(Drain(*m_locations.EnumerateAllLocationDistances()).empty());

    EXPECT_EQ(m_locations.AddLocation(MakeLocation("Berlin")), 1);
    EXPECT_EQ(m_locations.AddLocation(MakeLocation("Paris")), 2);
    m_locations.SetLocationDistance(1, 2, 10);
    EXPECT_EQ(m_locations.GetLocationDistance(1, 2), 10);
    // Distances are directed: only (1, 2) was set, and an unset pair reads as the int32_t maximum.
    EXPECT_EQ(m_locations.GetLocationDistance(2, 1), std::numeric_limits<int32_t>::max());
    // Setting the same pair again overwrites the value, so the enumeration later holds one record
    // with 20.
    m_locations.SetLocationDistance(1, 2, 20);
    // Removing location 1 keeps its distance record, which still reads 20.
    m_locations.RemoveLocation(1);
    EXPECT_EQ(m_locations.GetLocationDistance(1, 2), 20);
    const auto distances = Drain(*m_locations.EnumerateAllLocationDistances());
    ASSERT_EQ(distances.size(), 1u);
    EXPECT_EQ(distances[0].Distance, 20);
    const auto locations = Drain(*m_locations.EnumerateLocations());
    ASSERT_EQ(locations.size(), 1u);
    EXPECT_EQ(locations[0].Name.Value(), OptionalNonEmptyString("Paris"));
}

TEST_F(LocationTest, OnlyTheLowestFlagBitIsKept) {
    struct Case {
        int32_t stored;
        OptionalValue<uint32_t> read;
    };
    // 3 reads back as 1 because only the lowest bit is kept, 0 reads back as absent flags, and 1
    // stays 1.
    for (const Case& c : {Case{3, 1u}, Case{0, {}}, Case{1, 1u}}) {
        const std::string name = "flags" + std::to_string(c.stored);
        const int32_t id = m_locations.AddLocation(MakeLocation(name, c.stored));
        const LocationInfo read = m_locations.GetLocationInfo(id);
        ASSERT_EQ(read.Flags.IsPresent(), c.read.IsPresent()) << c.stored;
        if (c.read.IsPresent()) {
            EXPECT_EQ(read.Flags.Value().ToRaw(), c.read.Value());
        }
        // Each location is also found by its name under the same Id.
        EXPECT_EQ(m_locations.GetLocationInfoByName(name).Id, id);
    }
}

// "Rome" and "ROME" are both accepted because names are compared with case, while an exact repeat
// fails with 1801.
TEST_F(LocationTest, NamesAreUniqueByCaseAndLookupsFailAsTheirKind) {
    m_locations.AddLocation(MakeLocation("Rome"));
    m_locations.AddLocation(MakeLocation("ROME"));
    EXPECT_EQ(CatchFailure([&] { m_locations.AddLocation(MakeLocation("Rome")); }).code, 1801);
    LocationInfo missing = MakeLocation("Oslo");
    missing.Id = 9;
    const Failure modify = CatchFailure([&] { m_locations.ModifyLocation(missing); });
    const Failure remove = CatchFailure([&] { m_locations.RemoveLocation(9); });
    const Failure get = CatchFailure([&] { m_locations.GetLocationInfo(9); });
    const Failure byName = CatchFailure([&] { m_locations.GetLocationInfoByName("Oslo"); });
    // Modify and remove fail with 1800 where get fails with 1802, although modify and get give the
    // same message.
    EXPECT_EQ(modify.code, 1800);
    EXPECT_EQ(remove.code, 1800);
    EXPECT_EQ(get.code, 1802);
    EXPECT_EQ(modify.message, "Location #9 not found in the database");
    EXPECT_EQ(get.message, modify.message);
    EXPECT_EQ(byName.message, "Location 'Oslo' not found in the database");
    // A 51-character name and a location with no name are both refused, and the count of 2 shows
    // neither was stored.
    CatchFailure([&] { m_locations.AddLocation(MakeLocation(std::string(51, 'x'))); }, true);
    CatchFailure([&] { m_locations.AddLocation(LocationInfo{}); }, true);
    EXPECT_EQ(Drain(*m_locations.EnumerateLocations()).size(), 2u);
}

// Two folders converted by one process: the distance Ids start at 1 in each.
TEST(LocationConversionTest, OldFilesConvertOnOpenNumberingEachFileFromOne) {
    // The older layouts have no Flags on locations and no Id on distances; the fingerprints pin
    // them to what the conversion recognizes.
    const auto oldLocations =
        MakeStructure({FieldInfo("Id", FieldInfo::Int32), FieldInfo("Name", FieldInfo::Character, 52)});
    const auto oldDistances = MakeStructure({FieldInfo("Start", FieldInfo::Int32), FieldInfo("Finish", FieldInfo::Int32),
                                             FieldInfo("Distance", FieldInfo::Int32)});
    ASSERT_EQ(ComputeTableFingerprint(*oldLocations), "97884972E0BFD8FAE003");
    ASSERT_EQ(ComputeTableFingerprint(*oldDistances), "81FC117DA1D53D0E25F3");
    for (int run = 0; run < 2; ++run) {
        TempFolder folder;
        WithTable(folder.Path().string(), "location", oldLocations.get(), [](CodeBaseTable& table) {
            auto append = table.Append(TableEditOptions{});
            table.SetInt32("Id", 4);
            table.SetString("Name", "Lima");
            append->Commit();
        });
        WithTable(folder.Path().string(), "location_distance", oldDistances.get(), [](CodeBaseTable& table) {
            for (int32_t i = 0; i < 3; ++i) {
                auto append = table.Append(TableEditOptions{});
                table.SetInt32("Start", 10 + i);
                table.SetInt32("Finish", 20 + i);
                table.SetInt32("Distance", 100 + i);
                append->Commit();
            }
            // This deletes the current record, the third distance, so two records read back.
            table.DeleteRecord();
        });
        CodeBaseTableFactory factory(folder.Path().string());
        LocationPersistencyCodeBase locations(factory);
        locations.Open(nullptr);
        const LocationInfo lima = locations.GetLocationInfoByName("Lima");
        // The old location's Id is kept as stored, and converted locations get no flags.
        EXPECT_EQ(lima.Id, 4);
        EXPECT_FALSE(lima.Flags.IsPresent());
        const auto distances = Drain(*locations.EnumerateAllLocationDistances());
        ASSERT_EQ(distances.size(), 2u) << "run " << run;
        // The distances, which had no Ids, get 1 and 2 in record order in each run.
        EXPECT_EQ(distances[0].Id, 1) << "run " << run;
        EXPECT_EQ(distances[1].Id, 2) << "run " << run;
        EXPECT_EQ(distances[1].Distance, 101);
        // The deleted third record was converted too: its Id is taken.
        locations.SetLocationDistance(1, 2, 5);
        const auto after = Drain(*locations.EnumerateAllLocationDistances());
        EXPECT_EQ(after.back().Id, 4) << "run " << run;
    }
}

}  // namespace
