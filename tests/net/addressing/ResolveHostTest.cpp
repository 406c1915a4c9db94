#include <gtest/gtest.h>

#include <string>

#include "app/base/Exception.h"
#include "core/util/FakeClock.h"
#include "net/addressing/ResolveHost.h"

namespace {

std::string Outcome(const Fraction& timeout, const std::string& host) {
    try {
        return ResolveHostWithTimeout(timeout, host);
    } catch (const Exception& e) {
        return std::to_string(e.Code()) + " " + e.what();
    }
}

TEST(ResolveHostTest, LiteralsComeBackAndNamesAreLookedUp) {
    EXPECT_EQ(Outcome(Fraction(10, 1), ""), "105 DNS name is empty");
    EXPECT_EQ(Outcome(Fraction(10, 1), "10.1.2.3"), "10.1.2.3");
    EXPECT_EQ(Outcome(Fraction(10, 1), "::1"), "::1");
    const std::string local = Outcome(Fraction(10, 1), "localhost");
    EXPECT_TRUE(local == "127.0.0.1" || local == "::1") << local;
    const std::string unknown = Outcome(Fraction(10, 1), "quindle-no-such-host.invalid");
    EXPECT_EQ(unknown.rfind("101 Unable to resolve DNS name \"quindle-no-such-host.invalid\" to "
                            "its IP address. ",
                            0),
              0u)
        << unknown;
}

TEST(ResolveHostTest, TheTimeOutRunsOnTheSteadyClock) {
    // The fake clock moves 50 ms a poll without real waiting, so the look-up
    // of a name that needs the network is still under way when time is up.
    ScopedFakeClock clock;
    EXPECT_EQ(Outcome(Fraction(1, 2), "quindle-slow-lookup.invalid"),
              "101 Unable to resolve DNS name \"quindle-slow-lookup.invalid\" to its IP address. "
              "Timeout reached");
    EXPECT_LE(clock.Sleeps().size(), 10u);
}

}  // namespace
