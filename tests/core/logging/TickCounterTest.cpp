/*
 * Checks the process-wide tick counter (nanosecond frequency, readings that never go backwards),
 * the exceptions and wall-clock fallback of a counter built unusable, and how ProfileScope reports
 * to the profile attached to the current thread. RecordingProfile keeps every Enter and Leave call
 * for inspection.
 */
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "core/logging/TickCounter.h"

namespace {

TEST(TickCounterTest, ReadingsNeverDecrease) {
    // A frequency of 10^9 means one tick per nanosecond.
    EXPECT_EQ(TickCounter::Instance().GetFrequency(), 1000000000);
    int64_t previous = CurrentTicks();
    for (int i = 0; i < 1000; ++i) {
        const int64_t next = CurrentTicks();
        EXPECT_GE(next, previous);
        previous = next;
    }
}

TEST(TickCounterTest, AnUnusableCounterThrowsAndFallsBackToMicroseconds) {
    const TickCounter unusable(0, false);
    try {
        unusable.GetFrequency();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), 106);
        EXPECT_STREQ(e.what(), "TickCounter is unusable (possibly due to hardware issues).");
    }
    int64_t ticks = 0;
    // GetCurrentTicks throws instead of falling back; the fallback belongs to CurrentTicks,
    // checked next.
    EXPECT_THROW(unusable.GetCurrentTicks(ticks), SpecificException<106>);
    // Microseconds since 2009-02-13 23:31:30 UTC: more than 17 years by now.
    EXPECT_GT(CurrentTicks(unusable), int64_t{17} * 365 * 24 * 3600 * 1000000);
}

class RecordingProfile : public IThreadProfile {
public:
    void Enter(const char* name) override { entered.push_back(name); }
    void Leave(int64_t elapsed, bool publish) override {
        elapsedTicks.push_back(elapsed);
        published.push_back(publish);
    }
    std::vector<const char*> entered;
    std::vector<int64_t> elapsedTicks;
    std::vector<bool> published;
};

TEST(ProfileScopeTest, ScopesReportToTheThreadsProfile) {
    RecordingProfile profile;
    SetThreadProfile(&profile);
    static const char kName[] = "CodeBaseTable::Seek";
    {
        // A scope without a name reports nothing and is finished from the start, so entered holds
        // only the two named scopes.
        ProfileScope unnamed(nullptr, 1);
        EXPECT_TRUE(unnamed.IsFinished());
    }
    { ProfileScope scope(kName, 0); }
    { ProfileScope scope(kName, 1); }
    // Detached before the recorded vectors are read and before profile goes out of scope.
    SetThreadProfile(nullptr);
    ASSERT_EQ(profile.entered.size(), 2u);
    EXPECT_EQ(profile.entered[0], kName);
    EXPECT_GE(profile.elapsedTicks[0], 0);
    // The second constructor argument arrives as Leave's publish flag: 0 gives false, 1 gives
    // true.
    EXPECT_EQ(profile.published, (std::vector<bool>{false, true}));
    { ProfileScope withoutProfile(kName, 1); }  // no profile attached: only reads the counter
}

}  // namespace
