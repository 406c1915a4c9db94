#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/addressing/ConnectionTest.h"
#include "net/addressing/ConnectionTester.h"

// One connection test: add the hosts, run once. Every handler runs on the
// thread that calls Run, so nothing here is locked.
class ConnectionSpeedometer : public IConnectionTestListener {
public:
    ConnectionSpeedometer(int32_t policy, const ProxySettings* proxy,
                          int64_t timeoutMilliseconds = kConnectionTestTimeoutMilliseconds);
    ~ConnectionSpeedometer() override;

    // Throws SpecificException<105> for a method other than Plain and Ssl.
    void AddHost(const NetworkAddress& key, int32_t method);
    std::unique_ptr<IForwardIterator<ConnectionTestResult>> Run();
    // Seconds since Run started the loop.
    double ElapsedSeconds() const;

    void OnHostReached(const NetworkAddress& host) override;
    void OnHostFailed(const NetworkAddress& host, const boost::system::error_code& error,
                      const std::string& stage) override;
    void OnTimeout(bool log);

private:
    struct HostEntry {
        std::unique_ptr<ConnectionTester> tester;
        ConnectionTestState state = ConnectionTestState::Pending;
        double seconds = kUnreachedSeconds;
    };

    void StopTimer();
    bool AllDone() const;

    int32_t m_mode;
    boost::asio::io_context m_loop;
    boost::asio::steady_timer m_timer;
    int64_t m_timeoutMilliseconds;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::map<NetworkAddress, HostEntry> m_hosts;
    std::vector<NetworkAddress> m_reached;
    int64_t m_failed = 0;
    const ProxySettings* m_proxy;
};
