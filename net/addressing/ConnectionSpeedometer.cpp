/*
 * Measures how quickly a set of hosts can be connected to, all at once on one private event loop.
 * AddHost creates one tester per distinct host. Run starts the testers together with a shared
 * timer and runs the loop until no work is left, while the testers report back through
 * OnHostReached and OnHostFailed. Reached hosts are recorded in arrival order and handed out
 * through a one-pass iterator. MeasureConnectionSpeed uses a new speedometer on each call and
 * fills in default ports; TestConnection measures one address through it.
 */
#include "net/addressing/ConnectionSpeedometer.h"

#include <exception>

#include "base/Exception.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace {

const char* const kSpeedometerPrefix = "[Connection Speedometer] ";

// Hands out copies of the collected results in order and returns false once the last one has been
// given.
class ConnectionResultIterator : public IForwardIterator<ConnectionTestResult> {
public:
    explicit ConnectionResultIterator(std::vector<ConnectionTestResult> results)
        : m_results(std::move(results)) {}
    bool Next(ConnectionTestResult& item) override {
        if (m_next >= m_results.size()) return false;
        item = m_results[m_next++];
        return true;
    }

private:
    std::vector<ConnectionTestResult> m_results;
    size_t m_next = 0;
};

}  // namespace

ConnectionSpeedometer::ConnectionSpeedometer(int32_t policy, const ProxySettings* proxy,
                                             int64_t timeoutMilliseconds)
    : m_mode(policy), m_timer(m_loop), m_timeoutMilliseconds(timeoutMilliseconds), m_proxy(proxy) {}

ConnectionSpeedometer::~ConnectionSpeedometer() {
    // Every tester is cancelled before the loop and this listener, which the testers were given,
    // are destroyed.
    for (auto& [address, entry] : m_hosts) entry.tester->Cancel();
}

void ConnectionSpeedometer::AddHost(const NetworkAddress& key, int32_t method) {
    // Hosts are keyed by full address, so a repeated address is logged and ignored instead of
    // being tested twice.
    if (m_hosts.count(key) != 0) {
        LogRecordStart(LogLevel::Debug) << kSpeedometerPrefix << "Host \"" << key.ToString()
                                        << "\" is already present in connection list. Ignoring.";
        return;
    }
    std::unique_ptr<ConnectionTester> tester;
    if (method == Plain) {
        tester = std::make_unique<PlainConnectionTester>(key, *this, m_loop, m_proxy);
    } else if (method == Ssl) {
        tester = std::make_unique<SslConnectionTester>(key, *this, m_loop, m_proxy);
    } else {
        throw SpecificException<105>("Invalid connection method \"" + std::to_string(method) +
                                     "\"");
    }
    // The new entry stays Pending with unreached seconds until its tester reports.
    m_hosts[key].tester = std::move(tester);
}

std::unique_ptr<IForwardIterator<ConnectionTestResult>> ConnectionSpeedometer::Run() {
    for (auto& [address, entry] : m_hosts) entry.tester->Start();
    try {
        // Nothing to wait for without hosts: no need to sit out the timer.
        if (!m_hosts.empty()) {
            m_timer.expires_after(std::chrono::milliseconds(m_timeoutMilliseconds));
            // When StopTimer cancels the wait, the handler receives an error and does nothing;
            // only a real expiry marks the still-pending hosts as timed out.
            m_timer.async_wait([this](const boost::system::error_code& error) {
                if (!error) OnTimeout(true);
            });
        }
        // Elapsed times count from this moment, taken just before the loop runs.
        m_start = std::chrono::steady_clock::now();
        // run returns once no tester or timer work is left, which is why each finishing path also
        // stops the timer.
        m_loop.run();
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning)
            << kSpeedometerPrefix
            << "Failed to measure connection speed, reason: " << failure.what();
        return std::make_unique<ConnectionResultIterator>(std::vector<ConnectionTestResult>());
    }
    std::vector<ConnectionTestResult> results;
    // Only reached hosts become results, in the order they were reached; failed and timed-out
    // hosts are left out.
    for (const NetworkAddress& address : m_reached) {
        const HostEntry& entry = m_hosts.at(address);
        results.push_back({address, entry.state, entry.seconds});
    }
    return std::make_unique<ConnectionResultIterator>(std::move(results));
}

double ConnectionSpeedometer::ElapsedSeconds() const {
    // Microseconds divided by 1e6: 1,234,567 µs since m_start reads as 1.234567 seconds.
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 m_start)
               .count() /
           1e6;
}

void ConnectionSpeedometer::OnHostReached(const NetworkAddress& host) {
    HostEntry& entry = m_hosts.at(host);
    entry.seconds = ElapsedSeconds();
    entry.state = ConnectionTestState::Reached;
    m_reached.push_back(host);
    LogRecordStart(LogLevel::Debug) << kSpeedometerPrefix << "Host \"" << host.ToString()
                                    << "\" reached within " << entry.seconds << " seconds.";
    // FirstAvailable needs nothing after the first answer, so the timer is stopped and every
    // still-pending tester is cancelled. ClosestAvailable waits until each host has been reached
    // or has failed.
    if (m_mode == FirstAvailable) {
        StopTimer();
        for (auto& [address, other] : m_hosts) {
            if (other.state == ConnectionTestState::Pending) other.tester->Cancel();
        }
    } else if (AllDone()) {
        StopTimer();
    }
}

void ConnectionSpeedometer::OnHostFailed(const NetworkAddress& host,
                                         const boost::system::error_code& error,
                                         const std::string& stage) {
    HostEntry& entry = m_hosts.at(host);
    entry.seconds = kUnreachedSeconds;
    entry.state = ConnectionTestState::Failed;
    LogRecordStart(LogLevel::Debug) << kSpeedometerPrefix << stage << " \"" << host.ToString()
                                    << "\", reason: " << error.message();
    // Failures are counted apart from m_reached so that AllDone can compare both totals with the
    // host count. When the last outstanding host fails, the timer is cancelled and the loop can
    // end early.
    ++m_failed;
    if (AllDone()) StopTimer();
}

// Hosts already reached or failed keep their state; only pending ones are marked TimedOut and
// cancelled.
void ConnectionSpeedometer::OnTimeout(bool log) {
    for (auto& [address, entry] : m_hosts) {
        if (entry.state != ConnectionTestState::Pending) continue;
        entry.state = ConnectionTestState::TimedOut;
        if (log) {
            LogRecordStart(LogLevel::Debug)
                << kSpeedometerPrefix << "Host \"" << address.ToString() << "\" timeout.";
        }
        entry.tester->Cancel();
    }
}

void ConnectionSpeedometer::StopTimer() { m_timer.cancel(); }

// Timed-out hosts are not counted, so this is true only when each host has been reached or has
// failed.
bool ConnectionSpeedometer::AllDone() const {
    return static_cast<int64_t>(m_reached.size()) + m_failed >=
           static_cast<int64_t>(m_hosts.size());
}

std::unique_ptr<IForwardIterator<ConnectionTestResult>> MeasureConnectionSpeed(
    const std::vector<NetworkAddress>& addresses, int32_t method, int32_t policy,
    const ProxySettings* proxy, int64_t timeoutMilliseconds) {
    ConnectionSpeedometer speedometer(policy, proxy, timeoutMilliseconds);
    for (const NetworkAddress& address : addresses) {
        // An address without a port gets "443" for Ssl and "80" otherwise. Under Ssl, "a" and
        // "a:443" therefore become one key, and the second is ignored.
        const std::string port = !address.Port.empty() ? address.Port
                                 : method == Ssl       ? "443"
                                                       : "80";
        // A failing AddHost skips only that address. With an invalid method every add fails, so
        // the speedometer holds no hosts and Run returns an empty result at once, without arming
        // the timer.
        try {
            speedometer.AddHost(NetworkAddress(address.Host, port), method);
        } catch (const std::exception& failure) {
            LogRecordStart(LogLevel::Warning)
                << kSpeedometerPrefix << "Failed to measure speed to " << address.ToString()
                << ". Reason: " << failure.what();
        }
    }
    auto results = speedometer.Run();
    const double seconds = speedometer.ElapsedSeconds();
    LogRecord record = LogRecordStart(LogLevel::Debug);
    record << kSpeedometerPrefix << "Connection to ";
    if (policy == ClosestAvailable) {
        record << "closest host ";
    } else {
        record << addresses.size() << " hosts ";
    }
    record << "tested within " << seconds << " seconds.";
    return results;
}

ConnectionTestResult TestConnection(const NetworkAddress& address, int32_t method,
                                    const ProxySettings* proxy, int64_t timeoutMilliseconds) {
    // ClosestAvailable lets the single host run until it is reached, fails or times out; getting
    // no result means the host was not reached.
    auto results =
        MeasureConnectionSpeed({address}, method, ClosestAvailable, proxy, timeoutMilliseconds);
    ConnectionTestResult result;
    if (results->Next(result)) return result;
    throw Exception("Failed to test connection to host \"" + address.ToString() + "\"", 101);
}
