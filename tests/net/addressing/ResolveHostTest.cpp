#include <gtest/gtest.h>

#include <netdb.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "net/addressing/ResolveHost.h"
#include "tests/support/FakeClock.h"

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

// A look-up held until the test lets it go, so that only the clock decides.
class HeldLookUp {
public:
    HeldLookUp()
        : m_state(std::make_shared<State>()),
          m_scope([state = m_state](const std::string&, std::string& address) {
              state->release.wait();
              address = "10.9.8.7";
              state->finished.set_value();
              return 0;
          }) {}
    ~HeldLookUp() { Release(); }
    void Release() {
        if (!m_released) m_state->releasing.set_value();
        m_released = true;
    }
    // False when the abandoned look-up has not ended within a minute.
    bool Finished() {
        return m_state->finished.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    }

private:
    struct State {
        std::promise<void> releasing;
        std::shared_future<void> release = releasing.get_future().share();
        std::promise<void> finished;
    };
    std::shared_ptr<State> m_state;
    ScopedHostLookUp m_scope;
    bool m_released = false;
};

TEST(ResolveHostTest, TheTimeOutRunsOnTheSteadyClockAndAbandonsTheLookUp) {
    // The fake clock moves 50 ms a poll without real waiting.
    ScopedFakeClock clock;
    HeldLookUp held;
    EXPECT_EQ(Outcome(Fraction(1, 2), "quindle-slow-lookup.invalid"),
              "101 Unable to resolve DNS name \"quindle-slow-lookup.invalid\" to its IP address. "
              "Timeout reached");
    EXPECT_EQ(clock.Sleeps(), std::vector<int64_t>(10, 50));
    // The caller has gone; the look-up still ends safely on its own.
    held.Release();
    EXPECT_TRUE(held.Finished());
}

// On the real clock: the answer comes at once, long before the time-out.
TEST(ResolveHostTest, TheLookUpsAnswerOrErrorIsTaken) {
    ScopedHostLookUp answer([](const std::string& host, std::string& address) {
        if (host != "quindle-known.invalid") return EAI_NONAME;
        address = "10.9.8.7";
        return 0;
    });
    EXPECT_EQ(Outcome(Fraction(10, 1), "quindle-known.invalid"), "10.9.8.7");
    EXPECT_EQ(Outcome(Fraction(10, 1), "quindle-other.invalid").rfind(
                  "101 Unable to resolve DNS name \"quindle-other.invalid\" to its IP address. ", 0),
              0u);
}

}  // namespace
