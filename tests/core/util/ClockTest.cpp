#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>
#include <thread>
#include <vector>

#include "core/util/IClock.h"
#include "tests/support/FakeClock.h"

using std::chrono::milliseconds;

TEST(ClockTest, SystemClockIsInUseByDefaultAndReallySleeps) {
    EXPECT_EQ(&GetClock(), &GetSystemClock());
    IClock& clock = GetClock();
    const milliseconds start = clock.Now();
    clock.SleepFor(-5);
    clock.SleepFor(20);
    EXPECT_GE(clock.Now() - start, milliseconds(20));
}

TEST(ClockTest, ScopedClocksNestAndPutThePreviousBack) {
    {
        ScopedFakeClock outer;
        EXPECT_EQ(&GetClock(), &outer);
        {
            ScopedFakeClock inner;
            EXPECT_EQ(&GetClock(), &inner);
        }
        EXPECT_EQ(&GetClock(), &outer);
    }
    EXPECT_EQ(&GetClock(), &GetSystemClock());
}

TEST(ClockTest, FakeSleepsMoveTheTimeAtOnceAndAreRecorded) {
    ScopedFakeClock clock;
    const milliseconds start = clock.Now();
    // On a thread of its own, so that a real hour's sleep fails the test instead of hanging it.
    boost::thread sleeper([] {
        GetClock().SleepFor(3600000);
        GetClock().SleepFor(-7);
        GetClock().SleepFor(0);
    });
    const bool returned = sleeper.try_join_for(boost::chrono::seconds(60));
    if (!returned) {
        sleeper.interrupt();
        sleeper.join();
    }
    EXPECT_TRUE(returned);
    EXPECT_EQ(clock.Now() - start, milliseconds(3600000));
    EXPECT_EQ(clock.Sleeps(), (std::vector<int64_t>{3600000, -7, 0}));

    clock.Advance(5);
    clock.AdvanceTo(start);  // already passed: a steady clock never goes back
    EXPECT_EQ(clock.Now() - start, milliseconds(3600005));
    clock.AdvanceTo(start + milliseconds(4000000));
    EXPECT_EQ(clock.Now() - start, milliseconds(4000000));
}

TEST(ClockTest, FakeSleepIsAnInterruptionPoint) {
    FakeClock clock;
    bool interrupted = false;
    boost::thread sleeper([&] {
        try {
            for (int i = 0; i < 100000000; ++i) clock.SleepFor(1);
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    sleeper.interrupt();
    sleeper.join();
    EXPECT_TRUE(interrupted);
}

TEST(ClockTest, FakeClockCountsEverySleepOfConcurrentThreads) {
    FakeClock clock;
    const milliseconds start = clock.Now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&clock] {
            for (int i = 0; i < 1000; ++i) clock.SleepFor(1);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(clock.Now() - start, milliseconds(4000));
    EXPECT_EQ(clock.Sleeps().size(), 4000u);
}
