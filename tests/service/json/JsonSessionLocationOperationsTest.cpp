#include <gtest/gtest.h>

#include <vector>

#include "tests/service/json/OperationRowsFixture.h"

namespace {

using LocationOperationsTest = OperationRowsFixture;

std::vector<int32_t> LocationIds(IForwardIterator<LocationInfo>& locations) {
    std::vector<int32_t> ids;
    for (const LocationInfo& location : DrainOperationRows(locations)) ids.push_back(location.Id.Value());
    return ids;
}

TEST_F(LocationOperationsTest, RequestsCarryTheirParamsAndRepliesAreRead) {
    LocationInfo oslo;
    oslo.Name = OptionalNonEmptyString("Oslo");
    oslo.Flags = LocationFlagSet().Set(LocationFlags::StrictLocationPolicy);
    RegionInfo unnamed;
    unnamed.Name = std::string();
    const std::vector<Row> rows = {
        {"AddLocation", R"({"result":17})", [&](auto& s) { EXPECT_EQ(s.AddLocation(oslo), 17); },
         R"({"locationInfo":{"Flags":["StrictLocationPolicy"],"Name":"Oslo"}})"},
        {"AddLocation", R"({"result":0})", [](auto& s) { EXPECT_EQ(s.AddLocation(LocationInfo()), 0); },
         R"({"locationInfo":{"Name":null}})"},
        {"GetLocationInfo", R"({"result":{"Id":7,"Name":"Oslo","Flags":["StrictLocationPolicy"]}})",
         [&](auto& s) {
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
        {"AddRegion", R"({"result":4})", [&](auto& s) { EXPECT_EQ(s.AddRegion(unnamed), 4); },
         R"({"regionInfo":{"Name":""}})"},
        {"AddRegion", R"({"result":5})", [](auto& s) { EXPECT_EQ(s.AddRegion(RegionInfo()), 5); },
         R"({"regionInfo":null})"},
        {"EnumerateRegions", R"({"result":[{"Id":1,"Name":"EU"},{"Id":3}]})",
         [](auto& s) {
             const std::vector<RegionInfo> regions = DrainOperationRows(*s.EnumerateRegions());
             ASSERT_EQ(regions.size(), 2u);
             EXPECT_EQ(regions[0].Name.Value(), "EU");
             EXPECT_FALSE(regions[1].Name.IsPresent());
         },
         "null"},
        // No list in the reply: an enumerator over nothing, never a null one.
        {"EnumerateRegions", "{}",
         [](auto& s) {
             auto regions = s.EnumerateRegions();
             ASSERT_NE(regions, nullptr);
             EXPECT_TRUE(DrainOperationRows(*regions).empty());
         },
         "null"},
    };
    RunRows(rows);
}

TEST_F(LocationOperationsTest, RepliesOfTheWrongShapeFailNamingTheirKey) {
    struct Case {
        const char* name;
        const char* result;
        std::function<void(JsonManagementServiceSession&)> run;
        int32_t code;
        const char* text;
    };
    const Case cases[] = {
        // An added record without its id is no record 0.
        {"location without id", "{}", [](auto& s) { s.AddLocation(LocationInfo()); }, 211,
         "Protocol error: Malformed result"},
        {"region without id", R"({"id":4})", [](auto& s) { s.AddRegion(RegionInfo()); }, 211,
         "Protocol error: Malformed result"},
        {"id of the wrong type", R"({"result":"4"})", [](auto& s) { s.AddRegion(RegionInfo()); }, 105,
         R"(JsonRpc: Key "result" was not parsed: Type is not convertible to int)"},
        {"list that is an object", R"({"result":{"Id":1}})", [](auto& s) { s.EnumerateLocations(); }, 105,
         R"(JsonRpc: Key "result" was not parsed: JsonRpc: Array value is expected.)"},
        {"result object that is a text", R"("x")", [](auto& s) { s.GetLocationInfo(1); }, 105,
         R"(JsonRpc: Key "result" was not parsed: json is not an object)"},
        {"list element of the wrong shape", R"({"result":[{"Id":1},{"Name":5}]})",
         [](auto& s) { s.EnumerateRegions(); }, 105,
         R"(JsonRpc: Key "result" was not parsed: JsonRpc: Key "Name" was not parsed: Type is not convertible to string)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.result);
        EXPECT_EQ(Failure([&] { c.run(m_session); }), std::make_pair(c.code, std::string(c.text)));
    }
}

}  // namespace
