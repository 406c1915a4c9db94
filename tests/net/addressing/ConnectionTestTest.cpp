/*
 * Tests connection speed measurement against real loopback peers: the plain and TLS ports of
 * nginx, refused ports from FreeLoopbackPort, the Python responder's ports named by role, and
 * tinyproxy and microsocks when both are installed. Measure drains the iterator returned by
 * MeasureConnectionSpeed into a vector, and Hosts turns the results into strings so that both the
 * set of hosts and their order can be compared. Time checks rely on captured log lines:
 * SomeHostTimedOut tells a measurement that ended because every host answered or failed from one
 * that waited for its limit. The peers start once per suite and are deleted in reverse order;
 * s_proxies stays null when the proxies are missing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "net/addressing/ConnectionTest.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/net/NetTestSupport.h"

namespace {

// A time limit far above what loopback hosts need on a busy machine; a
// test that must not wait for it checks that no host timed out.
constexpr int64_t kLongTimeout = 60000;

// True when the test logged that it gave up waiting for a host.
bool SomeHostTimedOut(const logtest::DefaultLoggerCapture& log) {
    // A timeout line starts with `[Connection Speedometer] Host "` and ends with `" timeout.`,
    // which is 10 characters. The size check keeps compare from starting before the beginning of
    // the text.
    for (const std::string& text : log.Texts()) {
        if (text.rfind("[Connection Speedometer] Host \"", 0) == 0 && text.size() >= 10 &&
            text.compare(text.size() - 10, 10, "\" timeout.") == 0) {
            return true;
        }
    }
    return false;
}

// Real peers: nginx (TLS and plain), closed ports, a silent peer, proxies
// that answer CONNECT well, badly or not at all.
class ConnectionTestTest : public ::testing::Test {
protected:
    // Proxies are optional: without them s_proxies stays nullptr, deleting it in teardown does
    // nothing, and the proxy part of the tunnel test is skipped.
    static void SetUpTestSuite() {
        s_pki = new nettest::TestPki();
        s_nginx = new nettest::NginxPeer(*s_pki);
        s_responder = new nettest::ResponderPeer();
        if (nettest::ProxyPeers::Installed()) s_proxies = new nettest::ProxyPeers();
    }
    static void TearDownTestSuite() {
        delete s_proxies;
        delete s_responder;
        delete s_nginx;
        delete s_pki;
    }

    static NetworkAddress Local(int port) {
        return NetworkAddress("127.0.0.1", std::to_string(port));
    }
    static std::vector<ConnectionTestResult> Measure(const std::vector<NetworkAddress>& addresses,
                                                     int32_t method, int32_t policy,
                                                     const ProxySettings& proxy = {},
                                                     int64_t timeout = 3000) {
        // The proxy goes in by pointer. The default {} is a default ProxySettings, and the default
        // time limit is 3000.
        auto iterator = MeasureConnectionSpeed(addresses, method, policy, &proxy, timeout);
        std::vector<ConnectionTestResult> results;
        ConnectionTestResult result;
        while (iterator->Next(result)) results.push_back(result);
        return results;
    }
    static std::vector<std::string> Hosts(const std::vector<ConnectionTestResult>& results) {
        std::vector<std::string> hosts;
        for (const auto& result : results) hosts.push_back(result.address.ToString());
        return hosts;
    }

    static nettest::TestPki* s_pki;
    static nettest::NginxPeer* s_nginx;
    static nettest::ResponderPeer* s_responder;
    static nettest::ProxyPeers* s_proxies;
};

nettest::TestPki* ConnectionTestTest::s_pki = nullptr;
nettest::NginxPeer* ConnectionTestTest::s_nginx = nullptr;
nettest::ResponderPeer* ConnectionTestTest::s_responder = nullptr;
nettest::ProxyPeers* ConnectionTestTest::s_proxies = nullptr;

TEST_F(ConnectionTestTest, OnlyReachedHostsComeBackInTheOrderReached) {
    const NetworkAddress closed = Local(FreeLoopbackPort());
    const NetworkAddress tls = Local(s_nginx->https);
    const NetworkAddress silent = Local(s_responder->Port("silent"));
    // Where every host answers or fails, the test ends then, far before the
    // time limit; only a host that never answers needs the time-out.
    const int64_t unreached = kLongTimeout;
    // A silent peer can never finish a TLS handshake, so this case is meant to hit its short limit
    // and is left out of the no-timeout check below.
    const int64_t silentHandshake = 300;
    struct Case {
        const char* name;
        std::vector<NetworkAddress> addresses;
        int32_t method;
        std::vector<std::string> reached;
        int64_t timeout;
    };
    // Each case lists the expected reached hosts in order. A refused port given with a live one
    // leaves only the live one; {tls, tls} must give one result; a name under .invalid gives none.
    const std::vector<Case> cases{
        {"TLS handshake", {closed, tls}, Ssl, {tls.ToString()}, unreached},
        // A self-signed server is reached all the same: the test sends no data.
        {"unverified certificate",
         {Local(s_nginx->selfSigned)},
         Ssl,
         {Local(s_nginx->selfSigned).ToString()},
         unreached},
        {"plain TCP", {Local(s_nginx->http), closed}, Plain, {Local(s_nginx->http).ToString()}, unreached},
        // A silent peer accepts TCP but never completes a handshake.
        {"silent peer under TLS", {silent}, Ssl, {}, silentHandshake},
        {"silent peer, plain", {silent}, Plain, {silent.ToString()}, unreached},
        {"duplicates are one host", {tls, tls}, Ssl, {tls.ToString()}, unreached},
        {"unknown name", {NetworkAddress("quindle-no-such-host.invalid", "443")}, Ssl, {}, unreached},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so SomeHostTimedOut sees only the lines of that case.
        logtest::DefaultLoggerCapture log;
        const auto start = std::chrono::steady_clock::now();
        const auto results = Measure(c.addresses, c.method, ClosestAvailable, {}, c.timeout);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(Hosts(results), c.reached) << c.name;
        for (const auto& result : results) {
            EXPECT_EQ(result.state, ConnectionTestState::Reached) << c.name;
            EXPECT_GE(result.seconds, 0.0) << c.name;
            // Each reported time lies between zero and the wall time of the whole Measure call.
            EXPECT_LE(result.seconds, took.count()) << c.name;
        }
        // Every host answered or failed: the test ended then, not at the time limit.
        if (c.timeout == unreached) {
            EXPECT_FALSE(SomeHostTimedOut(log)) << c.name;
        }
    }
}

TEST_F(ConnectionTestTest, PortsDefaultByMethodAndBadMethodsAreRefused) {
    logtest::DefaultLoggerCapture log;
    // The default port shows in the attempt's log line, whatever listens there.
    const auto mentions = [&log](const std::string& text) {
        for (const std::string& line : log.Texts()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    };
    // An empty port takes the method's default, 443 for Ssl and 80 for Plain. Only the log line is
    // checked, because the result depends on whatever listens there.
    Measure({NetworkAddress("127.0.0.1", "")}, Ssl, ClosestAvailable);
    EXPECT_TRUE(mentions("\"127.0.0.1:443\""));
    Measure({NetworkAddress("127.0.0.1", "")}, Plain, ClosestAvailable);
    EXPECT_TRUE(mentions("\"127.0.0.1:80\""));
    // Method 2 is neither Ssl nor Plain: no host is measured, the result is empty, and the reason
    // is logged for each host.
    EXPECT_TRUE(
        Measure({Local(s_nginx->https), Local(s_nginx->http)}, 2, ClosestAvailable).empty());
    EXPECT_TRUE(log.Contains("[Connection Speedometer] Failed to measure speed to 127.0.0.1:" +
                             std::to_string(s_nginx->https) +
                             ". Reason: Invalid connection method \"2\""));
}

TEST_F(ConnectionTestTest, FirstAvailableEndsAtTheFirstHostReached) {
    logtest::DefaultLoggerCapture log;
    // The silent peer comes first, with the long limit. Under FirstAvailable the nginx answer ends
    // the measurement, so the silent host is cancelled rather than timed out, and the summary
    // still counts 2 hosts.
    const auto results = Measure({Local(s_responder->Port("silent")), Local(s_nginx->https)}, Ssl,
                                 FirstAvailable, {}, kLongTimeout);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.front().address.ToString(), Local(s_nginx->https).ToString());
    // The silent host was cancelled, not waited for.
    EXPECT_FALSE(SomeHostTimedOut(log));
    EXPECT_FALSE(log.Contains("[Connection Speedometer] Host \"" + Local(s_responder->Port("silent")).ToString() +
                              "\" timeout."));
    bool summary = false;
    for (const std::string& text : log.Texts()) {
        if (text.rfind("[Connection Speedometer] Connection to 2 hosts tested within ", 0) == 0) {
            summary = true;
        }
    }
    EXPECT_TRUE(summary);
}

TEST_F(ConnectionTestTest, TunnelsCountOnlyWhenTheProxySaysYes) {
    const NetworkAddress target = Local(s_nginx->http);
    const auto proxy = [](int port) {
        ProxySettings settings;
        settings.m_type = ProxyType::HTTP;
        settings.m_address = "127.0.0.1";
        settings.m_port = port;
        return settings;
    };
    // Only the "connect-bytewise" responder port yields the target. The "connect-refused",
    // "connect-malformed" and silent ports, the last with a 300 limit, and a refused proxy port
    // each yield nothing.
    EXPECT_EQ(
        Measure({target}, Plain, ClosestAvailable, proxy(s_responder->Port("connect-bytewise")))
            .size(),
        1u);
    EXPECT_TRUE(
        Measure({target}, Plain, ClosestAvailable, proxy(s_responder->Port("connect-refused")))
            .empty());
    EXPECT_TRUE(
        Measure({target}, Plain, ClosestAvailable, proxy(s_responder->Port("connect-malformed")))
            .empty());
    EXPECT_TRUE(Measure({target}, Plain, ClosestAvailable, proxy(s_responder->Port("silent")), 300)
                    .empty());
    EXPECT_TRUE(Measure({target}, Plain, ClosestAvailable, proxy(FreeLoopbackPort())).empty());

    // Type None with an address set: straight to the target, looked up by us.
    ProxySettings direct = proxy(9);
    direct.m_type = ProxyType::None;
    EXPECT_EQ(Measure({NetworkAddress("localhost", std::to_string(s_nginx->http))}, Plain,
                      ClosestAvailable, direct)
                  .size(),
              1u);

    // A missing proxy port is the caller's error, thrown at once.
    ProxySettings noPort = proxy(0);
    // proxy(0) leaves m_port at 0, so Measure throws before measuring anything.
    EXPECT_THROW(Measure({target}, Plain, ClosestAvailable, noPort), Exception);

    // With the right tinyproxy credentials the HTTPS target is reached once; with a wrong password
    // it is not reached at all.
    if (s_proxies != nullptr) {
        ProxySettings tinyproxy = proxy(s_proxies->httpProxy);
        tinyproxy.m_userName = "proxyuser";
        tinyproxy.m_password = "proxypass";
        EXPECT_EQ(Measure({Local(s_nginx->https)}, Ssl, ClosestAvailable, tinyproxy).size(), 1u);
        tinyproxy.m_password = "wrong";
        EXPECT_TRUE(Measure({Local(s_nginx->https)}, Ssl, ClosestAvailable, tinyproxy).empty());
    }
}

TEST_F(ConnectionTestTest, TestConnectionReportsAnUnreachedHost) {
    ProxySettings none;
    // Default time limit. The reached state comes back as a result, not as an exception.
    const ConnectionTestResult result = TestConnection(Local(s_nginx->https), Ssl, &none);
    EXPECT_EQ(result.state, ConnectionTestState::Reached);
    const NetworkAddress closed = Local(FreeLoopbackPort());
    try {
        // A refused port throws Exception code 101 naming the host. Reaching ADD_FAILURE means
        // nothing was thrown.
        TestConnection(closed, Ssl, &none, 2000);
        ADD_FAILURE() << "a closed port was reached";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), 101);
        EXPECT_EQ(std::string(e.what()),
                  "Failed to test connection to host \"" + closed.ToString() + "\"");
    }
}

}  // namespace
