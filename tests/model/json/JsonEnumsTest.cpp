/*
 * Checks the name tables that map enum values to and from strings, and the JSON helpers that read
 * and write single enum members and flag sets through them. A test-only flag enum with gaps and a
 * table that also names values the enum lacks exercise lookups and bit positions. Each test holds
 * a testsupport::AssertionRecorder and compares the asserted expressions it collected, so a lookup
 * miss shows both as a fallback value and as a recorded "false". JSON read failures arrive as
 * SpecificException<105>, whose text names the key.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "model/json/JsonEnums.h"
#include "tests/support/AssertionRecorder.h"

namespace {

// The enumerators are sparse, so only bits 0, 2 and 6 of the set are used. The width of 7 makes
// position 7 (the table's "Count") out of range.
enum class CabinetFlagForTest : int32_t { Defragmented = 0, Present = 2, Sealed = 6 };
using CabinetFlagsForTest = EnumBitSet<CabinetFlagForTest, 7>;

// Table shared by all tests, with -1 as its undefined value. It also names 1 and 7, which the enum
// lacks, so reading those names shows how values outside the enum behave.
const EnumNameMap& CabinetFlagTestNames() {
    // This static local is built once, on first call, and every caller gets the same reference.
    static const EnumNameMap names(-1, {{-1, "Undefined"},
                                        {0, "Defragmented"},
                                        {1, "Compressed"},
                                        {2, "Present"},
                                        {6, "Sealed"},
                                        {7, "Count"}});
    return names;
}

// A parse failure becomes a test failure that shows the text. The value is still returned.
Json::Value ParseEnumsJson(const std::string& text) {
    Json::Value json;
    EXPECT_TRUE(Json::Reader().parse(text, json)) << text;
    return json;
}

TEST(JsonEnumsTest, TablesLookUpBothWays) {
    testsupport::AssertionRecorder assertions;
    const EnumNameMap& names = CabinetFlagTestNames();
    EXPECT_EQ(names.ToString(0), "Defragmented");
    EXPECT_EQ(names.FromString("Count"), 7);
    // Successful lookups in both directions record no assertion.
    EXPECT_EQ(assertions.Expressions().size(), 0u);
    EXPECT_EQ(names.ToString(8), "Undefined");
    EXPECT_EQ(names.FromString("defragmented"), -1);
    // Both misses fall back: 8 to the name of -1, and the lower-case name to -1. Each records one
    // "false", which shows that names match case-sensitively.
    EXPECT_EQ(assertions.Expressions(), (std::vector<std::string>{"false", "false"}));

    // A value with two names reads from both and writes the first one.
    EnumNameMap slices(-1);
    slices.Add(7, "NoContent_Obsolete");
    slices.Add(7, "DefinedSliceTypesCount");
    EXPECT_EQ(slices.ToString(7), "NoContent_Obsolete");
    EXPECT_EQ(slices.FromString("DefinedSliceTypesCount"), 7);
    EXPECT_EQ(slices.FromString("NoContent_Obsolete"), 7);

    // Tables whose values start at 1 have 0 as undefined value.
    EnumNameMap fromOne(0, {{0, "Undefined"}, {1, "First"}, {2, "Count"}});
    // No assertion count is checked after this miss.
    EXPECT_EQ(fromOne.FromString("Unknown"), 0);
}

TEST(JsonEnumsTest, FlagSetsHoldExactlyTheNamedBits) {
    struct Case {
        const char* json;
        uint32_t bits;  // after reading into a set that held bit 6
        std::vector<std::string> assertions;
        const char* failure;
    };
    // Reading replaces the whole set. ["Present","Defragmented"] gives 0b101 and drops the preset
    // 0b1000000. A repeated name sets its bit once. "Unknown" records a lookup miss and then the
    // bitset refusal for -1. A null member empties the set, while an absent key keeps bit 6. In
    // every throwing case bit 6 survives, so the target changes only after all names read.
    const Case cases[] = {
        {R"({"Flags": ["Present", "Defragmented"]})", 0b101, {}, ""},
        {R"({"Flags": ["Present", "Present"]})", 0b100, {}, ""},
        {R"({"Flags": ["Undefined"]})", 0, {"!\"Can't set Undefined(-1) to bitset\""}, ""},
        {R"({"Flags": ["Unknown"]})", 0, {"false", "!\"Can't set Undefined(-1) to bitset\""}, ""},
        {R"({"Flags": null})", 0, {}, ""},
        {R"({})", 0b1000000, {}, ""},
        {R"({"Flags": ["Present", "Count"]})", 0b1000000, {},
         "JsonRpc: Key \"Flags\" was not parsed: invalid bitset<N> position"},
        {R"({"Flags": {}})", 0b1000000, {}, "JsonRpc: Key \"Flags\" was not parsed: JsonRpc: Array value is expected."},
        {R"({"Flags": [3]})", 0b1000000, {}, "JsonRpc: Key \"Flags\" was not parsed: Type is not convertible to string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        testsupport::AssertionRecorder assertions;
        CabinetFlagsForTest flags;
        // Bit 6 is preset so that each case shows whether the read cleared, replaced or kept the
        // target.
        flags.Set(CabinetFlagForTest::Sealed);
        std::string failure;
        try {
            JsonSerialization::ReadFlagsMember(ParseEnumsJson(c.json), "Flags", CabinetFlagTestNames(), flags);
        } catch (const SpecificException<105>& error) {
            failure = error.what();
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(flags.ToRaw(), c.bits);
        EXPECT_EQ(assertions.Expressions(), c.assertions);
    }
}

TEST(JsonEnumsTest, FlagSetsWriteInBitOrderAndEmptyAsNull) {
    CabinetFlagsForTest flags;
    // The bits are set in reverse order, yet the output below lists Defragmented first, so writing
    // follows bit order.
    flags.Set(CabinetFlagForTest::Sealed).Set(CabinetFlagForTest::Defragmented);
    Json::Value json;
    JsonSerialization::WriteOptionalFlagsMember(OptionalValue<CabinetFlagsForTest>(flags), "F", CabinetFlagTestNames(),
                                                json);
    JsonSerialization::WriteOptionalFlagsMember(OptionalValue<CabinetFlagsForTest>(CabinetFlagsForTest()), "E",
                                                CabinetFlagTestNames(), json);
    JsonSerialization::WriteOptionalFlagsMember(OptionalValue<CabinetFlagsForTest>(), "N", CabinetFlagTestNames(), json);
    // Keys come out sorted. A present but empty set writes null, an absent optional writes no key,
    // and WriteCompactText appends a newline.
    EXPECT_EQ(JsonSerialization::WriteCompactText(json), "{\"E\":null,\"F\":[\"Defragmented\",\"Sealed\"]}\n");
}

TEST(JsonEnumsTest, EnumMembersReadByName) {
    testsupport::AssertionRecorder assertions;
    CabinetFlagForTest value = CabinetFlagForTest::Sealed;
    // The IfNotNull reader leaves the target alone on null.
    JsonSerialization::ReadEnumMemberIfNotNull(ParseEnumsJson(R"({"T": null})"), "T", CabinetFlagTestNames(), value);
    EXPECT_EQ(value, CabinetFlagForTest::Sealed);
    JsonSerialization::ReadEnumMember(ParseEnumsJson(R"({"T": "Present"})"), "T", CabinetFlagTestNames(), value);
    EXPECT_EQ(value, CabinetFlagForTest::Present);
    // The plain reader treats null as an unknown name. It stores -1 and records one "false".
    JsonSerialization::ReadEnumMember(ParseEnumsJson(R"({"T": null})"), "T", CabinetFlagTestNames(), value);
    EXPECT_EQ(static_cast<int32_t>(value), -1);
    EXPECT_EQ(assertions.Expressions(), std::vector<std::string>{"false"});
    // A number is no name, so reading it throws instead of falling back.
    EXPECT_THROW(
        JsonSerialization::ReadEnumMember(ParseEnumsJson(R"({"T": 3})"), "T", CabinetFlagTestNames(), value),
        SpecificException<105>);
}

}  // namespace
