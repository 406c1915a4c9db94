/*
 * These tests cover the change log value types. ChangeIdRange is checked for its text form,
 * finiteness, emptiness, size, ordering, containment and adjacency, and lower-bound shifting.
 * ChunkInfo and ChangeLogHead are checked for ordering and text, and the change log exceptions for
 * their message prefixes and error code.
 */
#include <gtest/gtest.h>

#include "storage/backupregister/changelog/ChangeLogExceptions.h"
#include "storage/backupregister/changelog/ChangeLogValues.h"

namespace DbChangeLog {
namespace {

// Infinity stands for a missing bound on either side: as a lower bound it prints as -inf, and as
// an upper bound as +inf.
constexpr ChangeId Inf = RowIdType::Infinity;

// Takes an exclusive upper bound, so Range(5, 10) holds the ids 5 through 9.
ChangeIdRange Range(ChangeId lower, ChangeId upperExclusive) {
    return ChangeIdRange(lower, upperExclusive, BoundKind::Exclusive);
}

TEST(ChangeIdRangeTest, TextFormsAndQueries) {
    struct Case {
        ChangeIdRange range;
        const char* text;
        bool finite;
        bool empty;
        ChangeId size;
    };
    // An inclusive 9 becomes the exclusive end 10, so the size is 10 - 5 = 5. A missing bound
    // makes the range infinite with size Infinity. Both (7, 7) and the default (1, 1) are empty
    // with size 0, and they print with round brackets.
    const Case cases[] = {
        {ChangeIdRange::Unbounded(), "(-inf, +inf)", false, false, Inf},
        {Range(Inf, 10), "(-inf, 10)", false, false, Inf},
        {Range(5, Inf), "[5, +inf)", false, false, Inf},
        {ChangeIdRange(5, 9, BoundKind::Inclusive), "[5, 10)", true, false, 5},
        {Range(7, 7), "(7, 7)", true, true, 0},
        {ChangeIdRange(), "(1, 1)", true, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToText(c.range), c.text);
        EXPECT_EQ(c.range.IsFinite(), c.finite) << c.text;
        EXPECT_EQ(c.range.IsEmpty(), c.empty) << c.text;
        EXPECT_EQ(c.range.GetSize(), c.size) << c.text;
    }
    // An inclusive upper bound of 9 builds the same range as an exclusive 10, and asking for the
    // inclusive bound turns 10 back into 9.
    EXPECT_EQ(ChangeIdRange(5, 9, BoundKind::Inclusive), Range(5, 10));
    EXPECT_EQ(Range(5, 10).GetUpperBound(BoundKind::Inclusive), 9);
}

TEST(ChangeIdRangeTest, OrderingPutsMissingLowerFirstAndMissingUpperLast) {
    // A missing lower bound sorts before any real lower bound, whatever the upper bounds are.
    EXPECT_TRUE(Range(Inf, 3) < Range(1, 2));
    // With equal lower bounds, a missing upper bound sorts after a finite one.
    EXPECT_TRUE(Range(4, 9) < Range(4, Inf));
    EXPECT_FALSE(Range(4, Inf) < Range(4, 9));
    // A missing lower bound never equals the real lower bound 1.
    EXPECT_NE(Range(Inf, 5), Range(1, 5));
}

TEST(ChangeIdRangeTest, Relations) {
    EXPECT_TRUE(Range(1, Inf).Contains(Range(5, 10)));
    EXPECT_FALSE(Range(5, 10).Contains(Range(5, 11)));
    // StartsWith needs an equal lower bound and the argument to fit inside, so [10, 15) does not
    // start with [10, 20).
    EXPECT_TRUE(Range(10, Inf).StartsWith(Range(10, 20)));
    EXPECT_FALSE(Range(10, 15).StartsWith(Range(10, 20)));
    // LiesAfter holds when the lower bound meets the other range's exclusive end at 20. Starting
    // at 19 overlaps, so it is false.
    EXPECT_TRUE(Range(20, 30).LiesAfter(Range(10, 20)));
    EXPECT_FALSE(Range(19, 30).LiesAfter(Range(10, 20)));
    EXPECT_TRUE(Range(10, 20).LiesBefore(Range(20, 30)));
}

TEST(ChangeIdRangeTest, ShiftingByTheWholeSizeLeavesAnEmptyRangeAtTheOldEnd) {
    ChangeIdRange range = Range(10, 20);
    // Shifting by the full size 10 moves the lower bound to 20, leaving the empty range (20, 20).
    range.ShiftLowerBound(10);
    EXPECT_TRUE(range.IsEmpty());
    EXPECT_EQ(range.GetLowerBound(), 20);
    // A shift of 0 leaves the lower bound where it is.
    range.ShiftLowerBound(0);
    EXPECT_EQ(range.GetLowerBound(), 20);
}

TEST(ChangeLogValuesTest, ChunkAndHeadOrderingAndTexts) {
    ChunkInfo low;
    low.ChangeIdRange = Range(1, 11);
    low.Discriminator = 5;
    ChunkInfo high = low;
    high.Discriminator = 0x80000000u;
    EXPECT_TRUE(low < high);  // discriminators compare as unsigned numbers
    // The text shows range, compression type and the discriminator as 8 hex digits.
    EXPECT_EQ(ToText(high), "{[1, 11), 0, 0x80000000}");

    // Heads order by revision first, so revision 1 with id 999 sorts before revision 2 with id 1.
    EXPECT_TRUE((ChangeLogHead{1, 999}) < (ChangeLogHead{2, 1}));
    EXPECT_EQ(ToText(ChangeLogHead{2, 31}), "{2:31}");
    // A default head counts as unspecified.
    EXPECT_FALSE(ChangeLogHead{}.IsSpecified());
    EXPECT_EQ(ToText(LogRevision{"br", 3}), "{\"br\", 3}");
}

TEST(ChangeLogValuesTest, ExceptionsCarryTheirPrefixesAndCode101) {
    EXPECT_STREQ(ConflictException("x").what(), "Change log conflict: x");
    EXPECT_STREQ(DeficiencyException("x").what(), "Change log deficiency: x");
    EXPECT_STREQ(TransactionInconsistencyException("x").what(), "Change log transaction is inconsistent: x");
    // Every change log exception carries code 101, checked here through ConflictException.
    EXPECT_EQ(ConflictException("x").Code(), 101);
}

}  // namespace
}  // namespace DbChangeLog
