/*
 * Checks the base error types by what they do. Exception keeps its message and numeric code across
 * copies. Copies of a MessageStream append into one shared text. The Throw helpers raise
 * exceptions that carry either a fixed code or the code they are given. The RichTypes error
 * category maps codes to messages. The Fraction tests require that construction keeps the given
 * numerator and denominator, that products and quotients come back reduced, and that a zero
 * denominator surfaces as a std::system_error.
 */
#include "base/Exception.h"

#include <gtest/gtest.h>

#include <system_error>

#include "base/Fraction.h"
#include "base/MessageStream.h"
#include "base/RichTypes.h"

TEST(ExceptionTest, EmptyMessageGivesEmptyWhat) {
    const Exception e("", 101);
    EXPECT_STREQ(e.what(), "");
    EXPECT_EQ(e.Code(), 101);
    // Copying must carry the code as well as the text, so the copy is checked for 101 too.
    const Exception copy = e;
    EXPECT_EQ(copy.Code(), 101);
}

TEST(ExceptionTest, MessageStreamCopiesShareOneText) {
    MessageStream first;
    // second is taken before anything is written, yet both streams must show the combined text, so
    // the copy shares the underlying text rather than taking a snapshot of it.
    MessageStream second = first;
    first << "Storage " << '"' << "Default" << '"';
    second << " not found " << 42;
    EXPECT_EQ(first.GetText(), "Storage \"Default\" not found 42");
    EXPECT_EQ(second.GetText(), first.GetText());
}

TEST(ExceptionTest, ThrowFunctionsCarryTheirCodes) {
    try {
        ThrowExceptionWithCode(CodedMessageStream(105) << "bad");
        // Reached only if the helper returns instead of throwing, which fails the test at once.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), 105);
        EXPECT_STREQ(e.what(), "bad");
    }
    // The numbered helpers must throw that exact SpecificException instantiation, not only
    // something derived from the Exception base.
    EXPECT_THROW(ThrowSpecificException105(MessageStream() << "x"), SpecificException<105>);
    EXPECT_THROW(ThrowSpecificException106(MessageStream() << "x"), SpecificException<106>);
    try {
        ThrowException101(MessageStream() << "general");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), 101);
    }
}

namespace {

// Returns the what() text of the std::system_error that action throws, after checking that the
// error belongs to the "RichTypes" category. If nothing is thrown it returns "no error", so a
// missing throw shows up as a string mismatch. Exceptions of any other type propagate out of the
// test.
std::string RichTypesText(auto&& action) {
    try {
        action();
    } catch (const std::system_error& e) {
        EXPECT_EQ(std::string(e.code().category().name()), "RichTypes");
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(RichTypesTest, MessagesOfKnownAndUnknownCodes) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {1, "Unable to create fraction with zero denominator"},
        {2, "Unable to assign an empty value to NonEmptyString"},
        {3, "Unable to use non-initialized NonEmptyString"},
        {4, "Unable to use Variant having undefined type"},
        {0, "No error text available for code 0"},
        {-5, "No error text available for code -5"},
    };
    // Codes with no registered text, such as 0 and -5, must yield the generic message with the
    // code number in it.
    for (const auto& c : cases) {
        EXPECT_EQ(MakeRichTypesErrorCode(c.code).message(), c.message) << c.code;
    }
}

TEST(FractionTest, ProductsAndQuotientsAreReduced) {
    // Each row multiplies a by b, or divides when divide is set, and gives the expected reduced
    // result. For example, 6/4 times 1/1 reduces to 3/2, and 4/-6 reduces to 2/-3, so the sign
    // stays on whichever part carried it.
    const struct {
        Fraction a, b;
        bool divide;
        int64_t numerator, denominator;
    } cases[] = {
        {Fraction(2, 1), Fraction(1048576, 1), false, 2097152, 1},
        {Fraction(6, 4), Fraction(1, 1), false, 3, 2},
        {Fraction(0, 5), Fraction(1, 1), false, 0, 1},
        {Fraction(-4, 6), Fraction(1, 1), false, -2, 3},
        {Fraction(4, -6), Fraction(1, 1), false, 2, -3},
        {Fraction(3 * 1048576, 1), Fraction(1048576, 1), true, 3, 1},
        {Fraction(30, 1), Fraction(86400, 1), false, 2592000, 1},
    };
    for (const auto& c : cases) {
        const Fraction result = c.divide ? c.a / c.b : c.a * c.b;
        EXPECT_EQ(result.Numerator(), c.numerator);
        EXPECT_EQ(result.Denominator(), c.denominator);
    }
}

TEST(FractionTest, ConstructionKeepsFormAndEqualityCrossMultiplies) {
    // Construction alone does not reduce, so 6/4 keeps 6 and 4. The == operator compares by
    // cross-multiplying: 6*2 equals 4*3, so 6/4 equals 3/2.
    const Fraction f(6, 4);
    EXPECT_EQ(f.Numerator(), 6);
    EXPECT_EQ(f.Denominator(), 4);
    EXPECT_TRUE(Fraction(6, 4) == Fraction(3, 2));
    EXPECT_FALSE(Fraction(6, 4) == Fraction(2, 3));
    // Whole of -7/2 is -3, so it truncates toward zero instead of flooring to -4.
    EXPECT_EQ(Fraction(-7, 2).Whole(), -3);
}

TEST(FractionTest, ZeroDenominatorIsRefused) {
    const std::string expected = "Unable to create fraction with zero denominator";
    EXPECT_EQ(RichTypesText([] { Fraction(1, 0); }), expected);
    // Dividing by a fraction whose value is zero must raise the same zero-denominator text as
    // constructing one directly.
    EXPECT_EQ(RichTypesText([] { (void)(Fraction(3, 1) / Fraction(0, 1)); }), expected);
}

TEST(FractionTest, GreatestCommonDivisor) {
    // The result is never negative: gcd(0,0) is 0, gcd(0,-7) is 7 and gcd(48,-18) is 6.
    EXPECT_EQ(GreatestCommonDivisor(0, 0), 0);
    EXPECT_EQ(GreatestCommonDivisor(0, -7), 7);
    EXPECT_EQ(GreatestCommonDivisor(48, -18), 6);
    EXPECT_EQ(GreatestCommonDivisor(1048576, 65536), 65536);
}
