/*
 * Builds the rows for the session's location and region calls. LocationIds turns a drained
 * location listing into its ids in reply order. oslo is a location with a name and one flag.
 * unnamed is a region whose name is present but empty; set beside default records, it shows that
 * an absent name goes out as null and an empty one as "".
 */
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "tests/service/json/OperationRow.h"

// Reads Id through Value() for each record and keeps duplicates, so a repeated id in the reply
// shows up twice.
inline std::vector<int32_t> LocationIds(IForwardIterator<LocationInfo>& locations) {
    std::vector<int32_t> ids;
    for (const LocationInfo& location : DrainOperationRows(locations)) ids.push_back(location.Id.Value());
    return ids;
}

// Locations and regions.
inline std::vector<OperationRow> LocationOperationRows() {
    // Flags go out as an array of flag names, as the AddLocation params show.
    LocationInfo oslo;
    oslo.Name = OptionalNonEmptyString("Oslo");
    oslo.Flags = LocationFlagSet().Set(LocationFlags::StrictLocationPolicy);
    RegionInfo unnamed;
    unnamed.Name = std::string();
    std::vector<OperationRow> rows = {
        {"AddLocation", R"({"result":17})", [=](auto& s) { EXPECT_EQ(s.AddLocation(oslo), 17); },
         R"({"locationInfo":{"Flags":["StrictLocationPolicy"],"Name":"Oslo"}})"},
        {"AddLocation", R"({"result":0})", [](auto& s) { EXPECT_EQ(s.AddLocation(LocationInfo()), 0); },
         R"({"locationInfo":{"Name":null}})"},
        {"GetLocationInfo", R"({"result":{"Id":7,"Name":"Oslo","Flags":["StrictLocationPolicy"]}})",
         [=](auto& s) {
             // The reply carries oslo's fields plus an Id, so the parsed record must equal oslo
             // with Id set to 7.
             LocationInfo expected = oslo;
             expected.Id = 7;
             EXPECT_EQ(s.GetLocationInfo(7), expected);
         },
         R"({"locationId":7})"},
        {"GetLocationInfoByName", "{}", [](auto& s) { EXPECT_EQ(s.GetLocationInfoByName("Oslo"), LocationInfo()); },
         R"({"locationName":"Oslo"})"},
        {"GetLocationInfoByName", R"({"result":null})",
         [](auto& s) { EXPECT_EQ(s.GetLocationInfoByName(""), LocationInfo()); }, R"({"locationName":""})"},
        // Records come out in the reply's order, each once.
        {"EnumerateLocations", R"({"result":[{"Id":2},{"Id":1},{"Id":2}]})",
         [](auto& s) { EXPECT_EQ(LocationIds(*s.EnumerateLocations()), (std::vector<int32_t>{2, 1, 2})); }, "null"},
        {"EnumerateLocations", R"({"result":[]})",
         [](auto& s) { EXPECT_TRUE(LocationIds(*s.EnumerateLocations()).empty()); }, "null"},
        {"EnumerateLocations", R"({"result":null})",
         [](auto& s) { EXPECT_TRUE(LocationIds(*s.EnumerateLocations()).empty()); }, "null"},
        {"AddRegion", R"({"result":4})", [=](auto& s) { EXPECT_EQ(s.AddRegion(unnamed), 4); },
         R"({"regionInfo":{"Name":""}})"},
        {"AddRegion", R"({"result":5})", [](auto& s) { EXPECT_EQ(s.AddRegion(RegionInfo()), 5); },
         R"({"regionInfo":null})"},
        {"EnumerateRegions", R"({"result":[{"Id":1,"Name":"EU"},{"Id":3}]})",
         [](auto& s) {
             // Reply order is kept. A region without Name in the reply keeps Name not present.
             const std::vector<RegionInfo> regions = DrainOperationRows(*s.EnumerateRegions());
             ASSERT_EQ(regions.size(), 2u);
             EXPECT_EQ(regions[0].Name.Value(), "EU");
             EXPECT_FALSE(regions[1].Name.IsPresent());
         },
         "null"},
        // No list in the reply: an enumerator over nothing, never a null one.
        {"EnumerateRegions", "{}",
         [](auto& s) {
             // Checked before draining, since a null enumerator here would be dereferenced rather
             // than reported.
             auto regions = s.EnumerateRegions();
             ASSERT_NE(regions, nullptr);
             EXPECT_TRUE(DrainOperationRows(*regions).empty());
         },
         "null"},
    };
    return rows;
}
