/*
 * Checks the JSON forms of custom columns, locations and regions. It covers what each writer emits
 * for absent, empty and set members, and how readers treat flags and empty names. It also covers
 * which unknown names assert instead of throwing and which ones throw.
 */
#include <gtest/gtest.h>

#include "service/serialization/LocationJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;
using formtest::Written;

TEST(LocationFormsTest, CustomColumns) {
    CustomColumnInfo column;
    // An unset Name is still written, as null, while the other unset members are left out.
    EXPECT_EQ(Written(column, CustomColumnInfoJson::Write), R"({"Name":null})");
    column.Name = OptionalNonEmptyString("Cost centre");
    EXPECT_EQ(Written(column, CustomColumnInfoJson::Write), R"({"Name":"Cost centre"})");
    column.Id = 4;
    column.PartnerId = 5;
    column.ValueType = StatisticsFieldType::Bitmask;
    const std::string text = Written(column, CustomColumnInfoJson::Write);
    EXPECT_EQ(text, R"({"Id":4,"Name":"Cost centre","PartnerId":5,"ValueType":"Bitmask"})");
    CustomColumnInfo back;
    CustomColumnInfoJson::Read(Parse(text), back);
    EXPECT_EQ(back, column);

    testsupport::AssertionRecorder recorder;
    CustomColumnInfo unknown;
    EXPECT_EQ(testsupport::AssertionsOf(
                  recorder, [&] { CustomColumnInfoJson::Read(Parse(R"({"ValueType":"Blob"})"), unknown); }),
              std::vector<std::string>{"false"});
    EXPECT_EQ(unknown.ValueType.Value(), 0);
}

TEST(LocationFormsTest, LocationsAndTheirFlags) {
    testsupport::AssertionRecorder recorder;
    struct Case {
        const char* text;
        bool flagsPresent;
        bool strict;
        size_t assertions;
    };
    // Absent Flags stay not present, and an empty array makes them present but empty. A repeated
    // name sets its bit once. Undefined asserts once and sets nothing.
    const Case cases[] = {
        {R"({"Id":3})", false, false, 0},
        {R"({"Id":3,"Flags":[]})", true, false, 0},
        {R"({"Id":3,"Flags":["StrictLocationPolicy","StrictLocationPolicy"]})", true, true, 0},
        {R"({"Id":3,"Flags":["Undefined"]})", true, false, 1},
    };
    for (const Case& c : cases) {
        LocationInfo location;
        EXPECT_EQ(
            testsupport::AssertionsOf(recorder, [&] { LocationInfoJson::Read(Parse(c.text), location); })
                .size(),
            c.assertions)
            << c.text;
        EXPECT_EQ(location.Id.Value(), 3);
        EXPECT_FALSE(location.Name.IsPresent());
        EXPECT_EQ(location.Flags.IsPresent(), c.flagsPresent) << c.text;
        // The test expects Value() of absent Flags to test false for every flag.
        EXPECT_EQ(location.Flags.Value().Test(LocationFlags::StrictLocationPolicy), c.strict) << c.text;
    }
    LocationInfo location;
    // Count is accepted as a name, but its position lies outside the flag set, so the read throws.
    EXPECT_EQ(
        testsupport::ErrorText([&] { LocationInfoJson::Read(Parse(R"({"Flags":["Count"]})"), location); }),
        R"(JsonRpc: Key "Flags" was not parsed: invalid bitset<N> position)");

    LocationInfo strict;
    strict.Name = OptionalNonEmptyString("Zurich");
    strict.Flags = LocationFlagSet().Set(LocationFlags::StrictLocationPolicy);
    EXPECT_EQ(Written(strict, LocationInfoJson::Write), R"({"Flags":["StrictLocationPolicy"],"Name":"Zurich"})");
    strict.Flags = LocationFlagSet();
    // An empty flag set is written as null rather than as an empty array.
    EXPECT_EQ(Written(strict, LocationInfoJson::Write), R"({"Flags":null,"Name":"Zurich"})");
    LocationInfo unnamed;
    LocationInfoJson::Read(Parse(R"({"Name":""})"), unnamed);
    // An empty Name is read as not present and is then written as null.
    EXPECT_FALSE(unnamed.Name.IsPresent());
    EXPECT_EQ(Written(unnamed, LocationInfoJson::Write), R"({"Name":null})");
}

TEST(LocationFormsTest, RegionsKeepAnEmptyName) {
    RegionInfo region;
    // A default region writes null.
    EXPECT_EQ(Written(region, RegionInfoJson::Write), "null");
    region.Name = std::string();
    // Unlike a location, a region keeps an empty Name: it is written as "" and reads back equal.
    EXPECT_EQ(Written(region, RegionInfoJson::Write), R"({"Name":""})");
    RegionInfo back;
    RegionInfoJson::Read(Parse(R"({"Name":""})"), back);
    EXPECT_EQ(back, region);
    EXPECT_EQ(testsupport::ErrorText([&] {
                  RegionInfoJson::Read(Parse(R"({"Id":"1"})"), back);
              }).rfind(R"(JsonRpc: Key "Id" was not parsed: )", 0),
              0u);
}

}  // namespace
