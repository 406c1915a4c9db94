#include "model/EnumText.h"

#include <gtest/gtest.h>

#include "model/EnumBitSet.h"
#include "tests/support/AssertionRecorder.h"

namespace {

enum class Colour : int32_t { Undefined = -1, Red = 0, Green = 1, Blue = 2 };

const EnumText<Colour>& ColourText() {
    static const EnumText<Colour> table{
        {Colour::Red, "Red"}, {Colour::Green, "Green"}, {Colour::Blue, "Blue"}};
    return table;
}

TEST(EnumTextTest, KnownValuesAndTextsRoundTripWithoutAssertion) {
    testsupport::AssertionRecorder recorder;
    for (const auto& entry : ColourText().Entries()) {
        EXPECT_EQ(ColourText().ToText(entry.value, "!\"bad\""), entry.text);
        EXPECT_EQ(ColourText().FromText(entry.text, Colour::Undefined, "!\"bad\""), entry.value);
    }
    EXPECT_TRUE(recorder.Expressions().empty());
}

TEST(EnumTextTest, AssertingFormReportsAndYieldsUndefined) {
    testsupport::AssertionRecorder recorder;
    const std::vector<std::string> expected{"!\"bad colour\""};
    std::string text;
    EXPECT_EQ(testsupport::AssertionsOf(recorder,
                                        [&] { text = ColourText().ToText(Colour{7}, "!\"bad colour\""); }),
              expected);
    EXPECT_EQ(text, "Undefined");

    for (const char* input : {"red", "", " Red", "Undefined"}) {
        Colour value = Colour::Red;
        EXPECT_EQ(testsupport::AssertionsOf(
                      recorder,
                      [&] { value = ColourText().FromText(input, Colour::Undefined, "!\"bad colour\""); }),
                  expected)
            << input;
        EXPECT_EQ(value, Colour::Undefined) << input;
    }
}

TEST(EnumTextTest, ThrowingFormCarriesCode105AndExactMessage) {
    try {
        ColourText().ToTextOrThrow(Colour{3}, "Colour::ToString: invalid value");
        FAIL() << "no exception";
    } catch (const SpecificException<105>& e) {
        EXPECT_EQ(e.Code(), 105);
        EXPECT_STREQ(e.what(), "Colour::ToString: invalid value");
    }
    try {
        ColourText().FromTextOrThrow("blue", "Colour::FromString: \"", "\"");
        FAIL() << "no exception";
    } catch (const SpecificException<105>& e) {
        EXPECT_STREQ(e.what(), "Colour::FromString: \"blue\"");
    }
    EXPECT_EQ(ColourText().FromTextOrThrow("Blue", "x", "y"), Colour::Blue);
}

TEST(EnumBitSetTest, PositionsOutsideTheSetThrowAndLeaveItUnchanged) {
    EnumBitSet<Colour, 3> set;
    set.Set(Colour::Blue);
    for (const Colour position : {Colour::Undefined, Colour{3}, Colour{31}, Colour{32}}) {
        try {
            set.Set(position);
            FAIL() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid bitset<N> position");
        }
    }
    EXPECT_EQ(set.ToRaw(), 4u);
    EXPECT_THROW(set.Test(Colour{3}), std::out_of_range);
}

TEST(EnumBitSetTest, SetClearAndRaw) {
    EnumBitSet<Colour, 3> set;
    EXPECT_TRUE(set.None());
    set.Set(Colour::Red).Set(Colour::Blue);
    EXPECT_EQ(set.ToRaw(), 5u);
    EXPECT_EQ(set.Count(), 2u);
    set.Set(Colour::Red, false);
    EXPECT_FALSE(set.Test(Colour::Red));
    EXPECT_TRUE(set.Test(Colour::Blue));
    EXPECT_EQ((EnumBitSet<Colour, 3>::FromRaw(0xFF).ToRaw()), 7u);
    EXPECT_EQ((EnumBitSet<Colour, 32>::FromRaw(0xFFFFFFFFu).ToRaw()), 0xFFFFFFFFu);
    EXPECT_EQ((EnumBitSet<Colour, 3>::FromRaw(4)), set);
}

}  // namespace
