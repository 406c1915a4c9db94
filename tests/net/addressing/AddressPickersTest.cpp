/*
 * Tests the address pickers: the policy names, the formal picker that chooses from a list without
 * touching the network, the available picker that measures hosts against a real nginx and refused
 * loopback ports, and the factory whose remote-picker maker can be replaced. The suite fixture
 * starts one TestPki and one NginxPeer for every test and frees them at the end. PickFailure turns
 * a thrown Exception into "code message" text, so one comparison checks both the code and the
 * message. A test that installs a remote factory resets it to nullptr before it ends, so later
 * tests find none.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/config/NotImplementedException.h"
#include "core/logging/AssertionHook.h"
#include "net/addressing/AddressPickers.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/net/NetTestSupport.h"

namespace {

// Gives "picked" when Pick returns, otherwise the Exception's code and message joined by one
// space, e.g. "105 Unable to pick any address: no addresses found".
std::string PickFailure(IAddressPicker& picker, const std::string& list) {
    try {
        picker.Pick(list);
    } catch (const Exception& e) {
        return std::to_string(e.Code()) + " " + e.what();
    }
    return "picked";
}

TEST(AddressPickPolicyTest, NamesOfThePolicies) {
    // Values 0 and 3 are neither of the two named policies and must name as "Undefined";
    // assertions stay disabled in this scope while they are named.
    AssertionsDisabledScope quiet;
    EXPECT_EQ(AddressPickPolicyToString(FirstAvailable), "First available");
    EXPECT_EQ(AddressPickPolicyToString(ClosestAvailable), "Closest available");
    EXPECT_EQ(AddressPickPolicyToString(0), "Undefined");
    EXPECT_EQ(AddressPickPolicyToString(3), "Undefined");
}

TEST(FormalAddressPickerTest, PicksWithoutTheNetwork) {
    FormalAddressPicker first(FirstAvailable);
    // The first entry of the list wins. A list of only separators and blanks, ";" and "," alike,
    // holds no address and fails with code 105.
    EXPECT_EQ(first.Pick("a:1;b:2;c:3").ToString(), "a:1");
    EXPECT_EQ(first.Pick("only").ToString(), "only");
    EXPECT_EQ(PickFailure(first, " ; ,"), "105 Unable to pick any address: no addresses found");

    FormalAddressPicker closest(ClosestAvailable);
    std::map<std::string, int> counts;
    // With 3000 picks over three hosts, each should come out near 1000 times. The bound of 850
    // leaves room for chance, and the size check shows that every host was picked at least once.
    for (int i = 0; i < 3000; ++i) ++counts[closest.Pick("a;b;c").Host];
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [host, count] : counts) {
        EXPECT_GT(count, 850) << host;  // each near 1000
    }
}

class AvailableAddressPickerTest : public ::testing::Test {
protected:
    // Started once per suite because StartNginx waits until nginx listens on all five ports.
    // Teardown deletes nginx before the PKI whose certificate files its configuration names.
    static void SetUpTestSuite() {
        s_pki = new nettest::TestPki();
        s_nginx = new nettest::NginxPeer(*s_pki);
    }
    static void TearDownTestSuite() {
        delete s_nginx;
        delete s_pki;
    }
    // A port from FreeLoopbackPort with nothing started on it, so a connection there is expected
    // to be refused.
    static std::string Closed() { return "127.0.0.1:" + std::to_string(FreeLoopbackPort()); }

    logtest::DefaultLoggerCapture m_log;
    static nettest::TestPki* s_pki;
    static nettest::NginxPeer* s_nginx;
};

nettest::TestPki* AvailableAddressPickerTest::s_pki = nullptr;
nettest::NginxPeer* AvailableAddressPickerTest::s_nginx = nullptr;

TEST_F(AvailableAddressPickerTest, OneAddressIsTakenUnmeasured) {
    // A single address has nothing to be compared with: it comes back as given, Picked is false
    // and the log calls it "(unverified)".
    AvailableAddressPicker picker(ClosestAvailable, ProxySettings());
    const NetworkAddress picked = picker.Pick("unreachable.invalid");
    EXPECT_EQ(picked.ToString(), "unreachable.invalid");
    EXPECT_FALSE(picked.Picked);
    EXPECT_TRUE(
        m_log.Contains("[Available Address Picker] Picked unreachable.invalid (unverified) "
                       "out of unreachable.invalid"));
    // An empty list fails with code 105, and the start of picking has still been logged.
    EXPECT_EQ(PickFailure(picker, ""), "105 Unable to pick available address: no addresses found");
    EXPECT_TRUE(
        m_log.Contains("[Available Address Picker] Started picking address according to "
                       "'Closest available' policy out of "));
}

TEST_F(AvailableAddressPickerTest, TheReachedAddressIsPickedAndVerified) {
    const std::string reachable = "localhost:" + std::to_string(s_nginx->https);
    for (int32_t policy : {FirstAvailable, ClosestAvailable}) {
        // The refused port comes first in the list, so both policies must pass it over and pick
        // the HTTPS port of nginx with Picked set.
        AvailableAddressPicker picker(policy, ProxySettings(), 3000);
        const std::string list = Closed() + ";" + reachable;
        const NetworkAddress picked = picker.Pick(list);
        EXPECT_EQ(picked.ToString(), reachable);
        EXPECT_TRUE(picked.Picked);
        bool logged = false;
        for (const std::string& text : m_log.Texts()) {
            // rfind(prefix, 0) == 0 tests that the text starts with the prefix. The response time
            // varies, so only the prefix and the " sec) out of <list>" part are matched.
            if (text.rfind(
                    "[Available Address Picker] Picked " + reachable + " (verified: response time ",
                    0) == 0 &&
                text.find(" sec) out of " + list) != std::string::npos) {
                logged = true;
            }
        }
        EXPECT_TRUE(logged) << policy;
    }
}

TEST_F(AvailableAddressPickerTest, NothingReachedFallsBackToARandomAddress) {
    // Neither port answers, so the picker falls back to one of the two addresses, chosen at
    // random, with Picked false.
    AvailableAddressPicker picker(ClosestAvailable, ProxySettings(), 2000);
    const std::string a = Closed();
    const std::string b = Closed();
    const NetworkAddress picked = picker.Pick(a + "," + b);
    EXPECT_TRUE(picked.ToString() == a || picked.ToString() == b) << picked.ToString();
    EXPECT_FALSE(picked.Picked);
}

TEST_F(AvailableAddressPickerTest, AFailedMeasurementIsLoggedAndFallsBack) {
    // A proxy name under .invalid cannot be resolved, so every measurement fails. The picker logs
    // the error and falls back instead of throwing.
    ProxySettings proxy;
    proxy.m_type = ProxyType::HTTP;
    proxy.m_address = "quindle-no-such-proxy.invalid";
    proxy.m_port = 3128;
    AvailableAddressPicker picker(FirstAvailable, proxy, 2000);
    const NetworkAddress picked = picker.Pick("a.invalid;b.invalid");
    EXPECT_FALSE(picked.Picked);
    bool logged = false;
    for (const std::string& text : m_log.Texts()) {
        if (text.rfind("[ReachableAddressesHepler] An error occurred while measuring connection "
                       "speed: Unable to resolve DNS name \"quindle-no-such-proxy.invalid\"",
                       0) == 0) {
            logged = true;
        }
    }
    EXPECT_TRUE(logged);
}

TEST_F(AvailableAddressPickerTest, TheFactoryAndPickServerAddress) {
    // true asks for the available picker. With false PickServerAddress keeps "localhost:8443" as
    // given; with true the name is resolved, and either loopback form is accepted.
    auto available = CreateAddressPicker(true, FirstAvailable, ProxySettings());
    EXPECT_EQ(PickServerAddress(*available, "localhost:8443", false), "localhost:8443");
    const std::string resolved = PickServerAddress(*available, "localhost:8443", true);
    EXPECT_TRUE(resolved == "127.0.0.1:8443" || resolved == "[::1]:8443") << resolved;

    // With no remote factory set, asking for a remote picker (false) throws
    // NotImplementedException.
    SetRemoteAddressPickerFactory(nullptr);
    EXPECT_THROW(CreateAddressPicker(false, FirstAvailable, ProxySettings()),
                 NotImplementedException);
    int32_t seenPolicy = 0;
    SetRemoteAddressPickerFactory([&seenPolicy](int32_t policy, const ProxySettings&) {
        seenPolicy = policy;
        return std::make_unique<FormalAddressPicker>(policy);
    });
    auto remote = CreateAddressPicker(false, ClosestAvailable, ProxySettings());
    EXPECT_EQ(seenPolicy, ClosestAvailable);
    EXPECT_EQ(PickServerAddress(*remote, "10.0.0.1", true), "10.0.0.1");
    // Cleared so that later tests in the process find no factory.
    SetRemoteAddressPickerFactory(nullptr);
}

}  // namespace
