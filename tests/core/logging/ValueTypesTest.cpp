#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "core/logging/OptionalNonEmptyString.h"
#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"
#include "core/logging/Variant.h"
#include "tests/support/ErrorText.h"

TEST(OptionalNonEmptyStringTest, EmptyAssignmentIsRefusedAndLeavesTarget) {
    OptionalNonEmptyString text("kept");
    EXPECT_EQ(testsupport::ErrorText([&] { text = std::string(); }),
              "Unable to assign an empty value to NonEmptyString");
    EXPECT_EQ(text.Get(), "kept");
    EXPECT_EQ(testsupport::ErrorText([] { OptionalNonEmptyString().Get(); }),
              "Unable to use non-initialized NonEmptyString");
}

TEST(OptionalNonEmptyStringTest, EqualityAndOrdering) {
    const OptionalNonEmptyString unset;
    const OptionalNonEmptyString a("a");
    const OptionalNonEmptyString b("b");
    EXPECT_TRUE(unset == OptionalNonEmptyString());
    EXPECT_FALSE(unset == std::string());
    EXPECT_TRUE(a == std::string("a"));
    EXPECT_TRUE(unset < a);
    EXPECT_FALSE(a < unset);
    EXPECT_FALSE(unset < unset);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
}

TEST(OptionalValueTest, PrintingAbsentAndPresentTexts) {
    std::ostringstream absent;
    absent << OptionalValue<OptionalNonEmptyString>();
    EXPECT_EQ(absent.str(), "OptionalNonEmptyString is not specified");

    std::ostringstream present;
    present << OptionalValue<OptionalNonEmptyString>(OptionalNonEmptyString("name"));
    EXPECT_EQ(present.str(), "name");

    EXPECT_EQ(testsupport::ErrorText([] { GetText(OptionalValue<OptionalNonEmptyString>()); }),
              "Unable to use non-initialized NonEmptyString");
}

TEST(VariantTest, Conversions) {
    EXPECT_EQ(Variant(std::string(" 42abc")).ToInt64(), 42);
    EXPECT_EQ(Variant(int64_t{-7}).ToString(), "-7");
    EXPECT_EQ(Variant("text").ToString(), "text");
    EXPECT_EQ(Variant(std::string("-9223372036854775808")).ToInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(testsupport::ErrorText([] { Variant("abc").ToInt64(); }), "invalid stoll argument");
    EXPECT_THROW(Variant("").ToInt64(), std::invalid_argument);
    EXPECT_EQ(testsupport::ErrorText([] { Variant("99999999999999999999").ToInt64(); }),
              "stoll argument out of range");
    EXPECT_THROW(Variant("-99999999999999999999").ToInt64(), std::out_of_range);

    const Variant undefined;
    EXPECT_EQ(testsupport::ErrorText([&] { undefined.ToInt64(); }),
              "Unable to use Variant having undefined type");
    EXPECT_EQ(testsupport::ErrorText([&] { undefined.ToString(); }),
              "Unable to use Variant having undefined type");
    EXPECT_EQ(undefined.ToInt64OrDefault(5), 5);
    EXPECT_EQ(undefined.ToIntOrDefault(6), 6);
    EXPECT_EQ(undefined.ToStringOrDefault("d"), "d");
}

TEST(VariantTest, ClearKeepsMembersButIsUndefined) {
    Variant value(int64_t{3});
    value.Clear();
    EXPECT_TRUE(value.IsUndefined());
    value.SetText("x");
    EXPECT_TRUE(value.IsDefined());
    EXPECT_EQ(value.GetKind(), Variant::Text);
}

TEST(UnixTimeTest, ArithmeticAndStartOfDay) {
    const UnixTime time = UnixTime::FromSeconds(100000);
    EXPECT_EQ((time + Fraction(7, 2)).Seconds(), 100003);
    EXPECT_EQ((time - Fraction(30, 1)).Seconds(), 99970);
    EXPECT_EQ(time.StartOfDay().Seconds(), 86400);
    EXPECT_TRUE((UnixTime::FromSeconds(5) - UnixTime::FromSeconds(8)) == Fraction(-3, 1));
    EXPECT_EQ(UnixTime::Max().Seconds(), 2147483647);
    EXPECT_LT(UnixTime::Epoch(), time);
}

TEST(KibibyteCountTest, AbsentStaysAbsent) {
    EXPECT_EQ(KibibyteCount(4).ToBytes(), 4096);
    EXPECT_EQ(KibibyteCount::MakeAbsent().ToBytes(), -1);
    EXPECT_TRUE(KibibyteCount::MakeAbsent().IsAbsent());
}
