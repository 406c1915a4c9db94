/*
 * Checks the optional-member helpers and the partner state and level name tables. Wrong shapes
 * must fail with text that names the key. Unset optionals must write nothing and read back unset,
 * and set ones must round-trip at the int and time extremes. Each case pairs a JSON text with a
 * lambda around one reader. testsupport::ErrorText turns the thrown SpecificException<105> into
 * its message for comparison.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <functional>
#include <string>

#include "base/Exception.h"
#include "model/json/JsonMembers.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ErrorText.h"

namespace {

// The parse result is not checked here, and every case text is valid JSON.
Json::Value ParseMembersJson(const std::string& text) {
    Json::Value json;
    Json::Reader().parse(text, json);
    return json;
}

TEST(JsonMembersTest, ReadersNameTheKeyOfAWrongShape) {
    struct Case {
        const char* json;
        std::function<void(const Json::Value&)> read;
        const char* failure;
    };
    // Each lambda makes a fresh unset target, so only the failure text is compared.
    const auto readInt = [](const Json::Value& j) {
        OptionalValue<int32_t> v;
        JsonSerialization::ReadOptionalIntMember(j, "N", v);
    };
    const auto readTime = [](const Json::Value& j) {
        OptionalValue<UnixTime> v;
        JsonOptional::Read(j, "T", v);
    };
    const auto readFlag = [](const Json::Value& j) {
        OptionalValue<bool> v;
        JsonOptional::Read(j, "B", v);
    };
    const auto readState = [](const Json::Value& j) {
        OptionalValue<int32_t> v;
        JsonOptional::Read(j, "S", PartnerStateNames(), v);
    };
    const auto requireArray = [](const Json::Value& j) { JsonSerialization::RequireArray(j); };
    // 4294967296 is 2^32, past int32. -1 seconds is refused as a time. The number 2 is not
    // accepted where a state name string is expected. A non-array fails RequireArray.
    const Case cases[] = {
        {"[1]", readInt, "JsonRpc: Key \"N\" was not parsed: json is not an object"},
        {"{\"N\": \"5\"}", readInt, "JsonRpc: Key \"N\" was not parsed: Type is not convertible to int"},
        {"{\"N\": 4294967296}", readInt, "JsonRpc: Key \"N\" was not parsed: Value is out of int range"},
        {"{\"T\": -1}", readTime, "JsonRpc: Key \"T\" was not parsed: Value is out of time range"},
        {"{\"B\": \"yes\"}", readFlag, "JsonRpc: Key \"B\" was not parsed: JsonRpc: Bool value is expected"},
        {"{\"S\": 2}", readState, "JsonRpc: Key \"S\" was not parsed: Type is not convertible to string"},
        {"{}", requireArray, "JsonRpc: Array value is expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Json::Value json = ParseMembersJson(c.json);
        EXPECT_EQ(testsupport::ErrorText<SpecificException<105>>([&] { c.read(json); }), c.failure);
    }
    // A null value passes RequireArray, while {} does not.
    EXPECT_NO_THROW(JsonSerialization::RequireArray(Json::Value()));
}

TEST(JsonMembersTest, UnsetMembersWriteNothingAndReadBackUnset) {
    Json::Value json;
    JsonSerialization::WriteOptionalIntMember(json, "N", OptionalValue<int32_t>());
    JsonSerialization::WriteOptionalUInt64Member(json, "T", OptionalValue<UnixTime>());
    JsonOptional::Write(json, "B", OptionalValue<bool>());
    JsonOptional::Write(json, "S", PartnerStateNames(), OptionalValue<int32_t>());
    // None of the four unset writes adds a key, so json stays null rather than becoming an empty
    // object.
    EXPECT_TRUE(json.isNull());

    OptionalValue<int32_t> number = 3;
    OptionalValue<UnixTime> time = UnixTime::FromSeconds(5);
    OptionalValue<bool> flag = true;
    // Reading from a value with no such key turns each preset optional back to unset.
    JsonSerialization::ReadOptionalIntMember(json, "N", number);
    JsonOptional::Read(json, "T", time);
    JsonOptional::Read(json, "B", flag);
    EXPECT_FALSE(number.IsPresent());
    EXPECT_FALSE(time.IsPresent());
    EXPECT_FALSE(flag.IsPresent());

    bool kept = true;
    // Unlike the optional readers, ReadBoolMember keeps its target when the key is missing.
    JsonSerialization::ReadBoolMember(json, "B", kept);
    EXPECT_TRUE(kept);
}

TEST(JsonMembersTest, SetMembersRoundTrip) {
    Json::Value json;
    // Writing the minimum as -2147483647 - 1 avoids a literal that would overflow int.
    JsonSerialization::WriteOptionalIntMember(json, "N", OptionalValue<int32_t>(-2147483647 - 1));
    // 4102444800 is past 2^32 seconds, and the check below confirms it is stored as a 64-bit
    // unsigned value.
    JsonSerialization::WriteOptionalUInt64Member(json, "T", OptionalValue<UnixTime>(UnixTime::FromSeconds(4102444800)));
    JsonOptional::Write(json, "B", OptionalValue<bool>(false));
    // Level 7 is written by its name, "Site", not as a number.
    JsonOptional::Write(json, "L", PartnerLevelNames(), OptionalValue<int32_t>(7));
    EXPECT_EQ(json["L"], Json::Value("Site"));
    EXPECT_TRUE(json["T"].isUInt64());

    OptionalValue<int32_t> number;
    OptionalValue<UnixTime> time;
    OptionalValue<bool> flag;
    OptionalValue<int32_t> level;
    JsonSerialization::ReadOptionalIntMember(json, "N", number);
    JsonOptional::Read(json, "T", time);
    JsonOptional::Read(json, "B", flag);
    JsonOptional::Read(json, "L", PartnerLevelNames(), level);
    EXPECT_EQ(number, OptionalValue<int32_t>(-2147483647 - 1));
    EXPECT_EQ(time, OptionalValue<UnixTime>(UnixTime::FromSeconds(4102444800)));
    EXPECT_EQ(flag, OptionalValue<bool>(false));
    EXPECT_EQ(level, OptionalValue<int32_t>(7));
}

TEST(JsonMembersTest, UnknownNamesAndNumbersAssertAndFallBack) {
    testsupport::AssertionRecorder assertions;
    // 9 has no state name and "Emperor" has no level, so each falls back (to "Undefined" and 0)
    // and records one "false".
    EXPECT_EQ(PartnerStateNames().ToString(9), "Undefined");
    EXPECT_EQ(PartnerLevelNames().FromString("Emperor"), 0);
    EXPECT_EQ(assertions.Expressions(), (std::vector<std::string>{"false", "false"}));
    // A known name records nothing, so the count stays at two.
    EXPECT_EQ(PartnerStateNames().FromString("WaitingForProduction"), 6);
    EXPECT_EQ(assertions.Expressions().size(), 2u);
}

}  // namespace
