/*
 * Checks the JSON value converters: scalar, text and Base64 member readers, optional members,
 * Variant, fraction and time writers, name/value arrays, settings, array shape checks and
 * whole-or-nothing list reading. Most tests are case tables. MemberOf wraps a reader so that one
 * string holds either the printed target or the failure text, and successes and failures compare
 * in one column. A failure tied to a member carries the "Key ... was not parsed" prefix.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "model/json/JsonMembers.h"
#include "model/json/JsonValues.h"
#include "tests/support/AssertionRecorder.h"

namespace {

// A parse failure becomes a test failure that shows the text. The value is still returned.
Json::Value ParseValuesJson(const std::string& text) {
    Json::Value json;
    EXPECT_TRUE(Json::Reader().parse(text, json)) << text;
    return json;
}

// What a member read gives: the target printed, or the failure text.
using ValuesReader = std::function<std::string(const Json::Value&)>;

// Wraps a reader taking (json, key, target) so that it always reads key "A" into a copy of start.
// Seeing start again shows the read left the target untouched. The if constexpr chain picks the
// printing at compile time: text is quoted so an empty result stays visible, bools print as words,
// and numbers go through std::to_string.
template <typename T>
ValuesReader MemberOf(void (*read)(const Json::Value&, const std::string&, T&), T start) {
    return [read, start](const Json::Value& json) {
        T value = start;
        try {
            read(json, "A", value);
        } catch (const SpecificException<105>& failure) {
            // The "! " prefix keeps a failure from looking like a printed value.
            return std::string("! ") + failure.what();
        }
        if constexpr (std::is_same_v<T, std::string>) {
            return "'" + value + "'";
        } else if constexpr (std::is_same_v<T, bool>) {
            return std::string(value ? "true" : "false");
        } else {
            return std::to_string(value);
        }
    };
}

// Shared prefix for failures on key "A".
const std::string kKeyA = "! JsonRpc: Key \"A\" was not parsed: ";

TEST(JsonValuesTest, MemberReadersConvertAndNameTheKey) {
    struct Case {
        const char* name;
        ValuesReader read;
        const char* json;
        std::string expected;
    };
    const ValuesReader readInt = MemberOf(&JsonSerialization::ReadIntMember, int32_t{77});
    const ValuesReader readUInt32 = MemberOf(&JsonSerialization::ReadUInt32Member, uint32_t{77});
    const ValuesReader readInt64 = MemberOf(&JsonSerialization::ReadInt64Member, int64_t{77});
    const ValuesReader readUInt64 = MemberOf(&JsonSerialization::ReadUInt64Member, uint64_t{77});
    const ValuesReader readBool = MemberOf(&JsonSerialization::ReadBoolMember, false);
    const ValuesReader readText = MemberOf(&JsonSerialization::ReadStringMember, std::string("old"));
    const ValuesReader readBase64 = MemberOf(&JsonSerialization::ReadBase64StringMember, std::string("old"));
    // An absent key or a null document keeps 77, while a member null reads as 0 and true as 1.
    // Reals truncate toward zero (2.9 to 2, -2.9 to -2) but must fit, so 1e300 fails. Bools accept
    // any letter case and any nonzero number (0.5 is true) but refuse "yes" and null. Text reads
    // null as empty and true as "true" but refuses numbers and arrays. Text that does not decode
    // as Base64 is kept as written.
    const Case cases[] = {
        {"absent key keeps", readInt, R"({"B": 5})", "77"},
        {"null object keeps", readInt, "null", "77"},
        {"array is no object", readInt, "[1]", "! JsonRpc: Key \"A\" was not parsed: json is not an object"},
        {"text is no int", readInt, R"({"A": "5"})", kKeyA + "Type is not convertible to int"},
        {"past int range", readInt, R"({"A": 3000000000})", kKeyA + "Value is out of int range"},
        {"below int range", readInt, R"({"A": -2147483649})", kKeyA + "Value is out of int range"},
        {"int minimum", readInt, R"({"A": -2147483648})", "-2147483648"},
        {"real truncated", readInt, R"({"A": 2.9})", "2"},
        {"negative real truncated", readInt, R"({"A": -2.9})", "-2"},
        {"huge real", readInt, R"({"A": 1e300})", kKeyA + "Value is out of int range"},
        {"true is 1", readInt, R"({"A": true})", "1"},
        {"null is 0", readInt, R"({"A": null})", "0"},
        {"object is no int", readInt, R"({"A": {}})", kKeyA + "Type is not convertible to int"},
        {"uint32 maximum", readUInt32, R"({"A": 4294967295})", "4294967295"},
        {"uint32 past range", readUInt32, R"({"A": 4294967296})", kKeyA + "Value is out of unsigned int range"},
        {"uint32 negative", readUInt32, R"({"A": -1})", kKeyA + "Value is out of unsigned int range"},
        {"int64 above 2^31", readInt64, R"({"A": 5000000000})", "5000000000"},
        {"int64 past range", readInt64, R"({"A": 9223372036854775808})", kKeyA + "Value is out of int64 range"},
        {"uint64 maximum", readUInt64, R"({"A": 18446744073709551615})", "18446744073709551615"},
        {"uint64 negative", readUInt64, R"({"A": -1})", kKeyA + "Value is out of uint64 range"},
        {"bool any case", readBool, R"({"A": "TRUE"})", "true"},
        {"bool false text", readBool, R"({"A": "False"})", "false"},
        {"bool from real", readBool, R"({"A": 0.5})", "true"},
        {"bool from zero", readBool, R"({"A": 0})", "false"},
        {"bool yes refused", readBool, R"({"A": "yes"})", kKeyA + "JsonRpc: Bool value is expected"},
        {"bool null refused", readBool, R"({"A": null})", kKeyA + "JsonRpc: Bool value is expected"},
        {"text", readText, R"({"A": "x"})", "'x'"},
        {"text null empties", readText, R"({"A": null})", "''"},
        {"text from bool", readText, R"({"A": true})", "'true'"},
        {"number is no text", readText, R"({"A": 5})", kKeyA + "Type is not convertible to string"},
        {"array is no text", readText, R"({"A": []})", kKeyA + "Type is not convertible to string"},
        {"base64 two bytes", readBase64, R"({"A": "AAE="})", std::string("'") + '\0' + "\x01'"},
        {"base64 empty", readBase64, R"({"A": ""})", "''"},
        {"no base64 blank kept", readBase64, R"({"A": "Zm 9v"})", "'Zm 9v'"},
        {"no base64 bang kept", readBase64, R"({"A": "ab!d"})", "'ab!d'"},
    };
    for (const Case& c : cases) {
        // Tracing by name identifies which row failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(ParseValuesJson(c.json)), c.expected);
    }
}

// RFC 4648 section 10 vectors, through the writer and back.
TEST(JsonValuesTest, Base64FollowsTheStandardVectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : vectors) {
        Json::Value json;
        // Each vector is written and read back, so the writer must pad to four-character groups
        // and the reader must restore the exact bytes, including the empty input.
        JsonSerialization::WriteBase64StringMember(bytes, "A", json);
        EXPECT_EQ(json["A"].asString(), text);
        std::string back;
        JsonSerialization::ReadBase64StringMember(json, "A", back);
        EXPECT_EQ(back, bytes);
    }
    // A text that is no Base64 arrives as the text itself.
    for (const char* plain : {"Zm9", "Zm 9v", "Zm9v\n", "plain text!"}) {
        // The target starts as "old", so the check proves it was overwritten with the raw text.
        // "Zm9" has a short group, and the others contain a blank, a newline or a bang.
        std::string target = "old";
        Json::Value json;
        json["A"] = plain;
        JsonSerialization::ReadBase64StringMember(json, "A", target);
        EXPECT_EQ(target, plain);
    }
}

TEST(JsonValuesTest, OptionalMembersFollowTheKey) {
    testsupport::AssertionRecorder assertions;
    OptionalValue<int32_t> number;
    // A missing key on an unset target leaves it unset and records nothing.
    JsonSerialization::ReadOptionalIntMember(ParseValuesJson("{}"), "N", number);
    EXPECT_FALSE(number.IsPresent());
    EXPECT_TRUE(assertions.Expressions().empty());

    number = 5;
    // A missing key on a present target clears it and records "!native.IsSpecified()". The cleared
    // value then reads as 0.
    JsonSerialization::ReadOptionalIntMember(ParseValuesJson("{}"), "N", number);
    EXPECT_FALSE(number.IsPresent());
    EXPECT_EQ(number.Value(), 0);
    EXPECT_EQ(assertions.Expressions(), std::vector<std::string>{"!native.IsSpecified()"});

    // An explicit null makes the int present with value 0, unlike a missing key.
    JsonSerialization::ReadOptionalIntMember(ParseValuesJson(R"({"N": null})"), "N", number);
    EXPECT_EQ(number, OptionalValue<int32_t>(0));

    OptionalValue<std::string> text;
    JsonSerialization::ReadOptionalStringMember(ParseValuesJson(R"({"T": "x"})"), "T", text);
    EXPECT_EQ(text, OptionalValue<std::string>("x"));

    OptionalValue<OptionalNonEmptyString> label = OptionalNonEmptyString("keep");
    // Unlike the int reader, this reader keeps its target when the key is absent. An empty string
    // then makes the target unset.
    JsonSerialization::ReadOptionalNonEmptyStringMember(ParseValuesJson("{}"), "L", label);
    EXPECT_EQ(label, OptionalValue<OptionalNonEmptyString>(OptionalNonEmptyString("keep")));
    JsonSerialization::ReadOptionalNonEmptyStringMember(ParseValuesJson(R"({"L": ""})"), "L", label);
    EXPECT_FALSE(label.IsPresent());

    Json::Value written;
    // An unset int writes no key, but an unset non-empty string writes null, so only L appears.
    JsonSerialization::WriteOptionalIntMember(OptionalValue<int32_t>(), "N", written);
    EXPECT_TRUE(written.isNull());
    JsonSerialization::WriteOptionalNonEmptyStringMember(OptionalValue<OptionalNonEmptyString>(), "L", written);
    EXPECT_EQ(JsonSerialization::WriteCompactText(written), "{\"L\":null}\n");
}

TEST(JsonValuesTest, VariantReadsEveryInteger) {
    struct Case {
        const char* json;
        Variant expected;
    };
    // A string stays a string. Any integer that fits int64 is stored as int64, including
    // 3000000000. The uint64 maximum, reals, bools and null are not read, and the target keeps
    // "unchanged".
    const Case cases[] = {
        {R"("12")", Variant("12")},
        {"12", Variant(int64_t{12})},
        {"-5000000000", Variant(int64_t{-5000000000})},
        // jsoncpp keeps these unsigned; they are still integers (byte sizes).
        {"3000000000", Variant(int64_t{3000000000})},
        {"18446744073709551615", Variant("unchanged")},
        {"1.5", Variant("unchanged")},
        {"true", Variant("unchanged")},
        {"null", Variant("unchanged")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Variant value("unchanged");
        JsonSerialization::ReadVariant(ParseValuesJson(c.json), value);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(JsonValuesTest, WritersRefuseWhatTheFormCannotHold) {
    struct Case {
        const char* name;
        std::function<void(Json::Value&)> write;
        const char* expected;
    };
    // Fractions truncate toward zero (7/2 to 3, -7/2 to -3). 2^32 does not fit int. 2^40/2 gives
    // 549755813888, which fits uint64, while -4/2 = -2 is refused as negative. A pre-1970 time
    // throws, and an undefined Variant or unspecified text leaves null.
    const Case cases[] = {
        {"fraction truncates", [](Json::Value& j) { JsonSerialization::WriteFractionInt(Fraction(7, 2), j); }, "3"},
        {"negative fraction", [](Json::Value& j) { JsonSerialization::WriteFractionInt(Fraction(-7, 2), j); }, "-3"},
        {"fraction past int",
         [](Json::Value& j) { JsonSerialization::WriteFractionInt(Fraction(int64_t{1} << 32, 1), j); },
         "! JsonRpc: Value is out of int range"},
        {"uint64 fraction",
         [](Json::Value& j) { JsonSerialization::WriteFractionUInt64(Fraction(int64_t{1} << 40, 2), j); },
         "549755813888"},
        {"negative uint64 fraction",
         [](Json::Value& j) { JsonSerialization::WriteFractionUInt64(Fraction(-4, 2), j); },
         "! JsonRpc: Value is out of uint64 range"},
        {"time", [](Json::Value& j) { JsonSerialization::WriteTime(UnixTime::FromSeconds(1700000000), j); },
         "1700000000"},
        {"time before 1970", [](Json::Value& j) { JsonSerialization::WriteTime(UnixTime::FromSeconds(-1), j); },
         "! JsonRpc: A time before 1970 cannot be written"},
        {"undefined variant keeps", [](Json::Value& j) { JsonSerialization::WriteVariant(Variant(), j); }, "null"},
        {"unspecified text is null",
         [](Json::Value& j) { JsonSerialization::WriteNonEmptyString(OptionalNonEmptyString(), j); }, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json::Value json;
        std::string result;
        try {
            c.write(json);
            result = JsonSerialization::WriteCompactText(json);
            // Drops the newline that WriteCompactText appends, leaving the bare value.
            result.pop_back();
        } catch (const SpecificException<105>& failure) {
            result = std::string("! ") + failure.what();
        }
        EXPECT_EQ(result, c.expected);
    }
}

TEST(JsonValuesTest, NameValueArrayAndSettingsObjects) {
    // Pairs are written sorted by name, so "a" comes first though given second. An empty list
    // writes null.
    EXPECT_EQ(JsonSerialization::WriteNameValueArray({{"b", "2"}, {"a", "1"}}),
              "[{\"Name\":\"a\",\"Value\":\"1\"},{\"Name\":\"b\",\"Value\":\"2\"}]\n");
    EXPECT_EQ(JsonSerialization::WriteNameValueArray({}), "null\n");

    Settings settings;
    // Only the single-key objects land: the object holding y and z is not taken, the later x
    // overrides the earlier one, and the number 7 does not throw.
    JsonSerialization::ReadSettings(ParseValuesJson(R"([{"x": "1"}, {"y": "2", "z": "3"}, {"x": "4"}, 7])"),
                                    settings);
    EXPECT_EQ(settings.GetEntry("x").Get(), "4");
    EXPECT_TRUE(settings.GetEntry("y").IsUnspecified());
    EXPECT_TRUE(settings.GetEntry("z").IsUnspecified());
}

TEST(JsonValuesTest, ArrayShapeChecks) {
    // A null value passes a size check for 0.
    EXPECT_NO_THROW(JsonSerialization::RequireArraySize(Json::Value(), 0));
    const std::pair<const char*, const char*> cases[] = {
        {"[1, 2]", "JsonRpc: Wrong array size"},
        {"{}", "JsonRpc: Array value is expected."},
    };
    for (const auto& [json, text] : cases) {
        try {
            // The two-element array fails the check for 3, and the object fails as not being an
            // array.
            JsonSerialization::RequireArraySize(ParseValuesJson(json), 3);
            ADD_FAILURE() << json;
        } catch (const SpecificException<105>& failure) {
            EXPECT_STREQ(failure.what(), text);
        }
    }
}

// A list is replaced only when every element reads: a failure leaves the
// caller's list as it was, and the failure names the list's key.
TEST(JsonValuesTest, ListsAreReadWholeOrNotAtAll) {
    // The list starts as {9}, so the first read shows replacement rather than appending.
    std::vector<int32_t> list = {9};
    const auto readList = [&](const char* text) {
        JsonSerialization::ReadMemberWith(ParseValuesJson(text), "L",
                                          [&](const Json::Value& member) { JsonSerialization::ReadList(member, list); });
    };
    readList(R"({"L": [1, 2]})");
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2}));
    try {
        readList(R"({"L": [3, "x"]})");
        ADD_FAILURE();
    } catch (const SpecificException<105>& failure) {
        EXPECT_STREQ(failure.what(), "JsonRpc: Key \"L\" was not parsed: Type is not convertible to int");
    }
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2}));
    // A null member empties the list.
    readList(R"({"L": null})");
    EXPECT_TRUE(list.empty());

    Json::Value json;
    // An empty list writes null under "L", not [].
    JsonSerialization::WriteList(std::vector<int32_t>{}, json["L"]);
    EXPECT_EQ(JsonSerialization::WriteCompactText(json), "{\"L\":null}\n");
}

}  // namespace
