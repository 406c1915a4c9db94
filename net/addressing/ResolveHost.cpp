/*
 * Resolves a host name to address text on a detached thread while the caller polls a shared record
 * every 50 milliseconds on the clock from GetClock. The caller throws once the time-out passes.
 * The thread runs the system resolver unless a ScopedHostLookUp has put another look-up in the
 * global slot, which is read under its mutex at each call.
 */
#include "net/addressing/ResolveHost.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "base/Exception.h"
#include "core/logging/NetworkShares.h"
#include "core/util/IClock.h"

namespace {

constexpr int64_t kPollMilliseconds = 50;

// Shared by the caller and the look-up thread, which may outlive the call.
struct LookUp {
    std::mutex mutex;
    // Set last, under the mutex, together with error and text; the caller reads those only after
    // it sees done.
    bool done = false;
    int error = 0;
    std::string text;
};

std::string AddressText(const addrinfo& answer) {
    char buffer[256] = {};
    if (getnameinfo(answer.ai_addr, answer.ai_addrlen, buffer, sizeof buffer, nullptr, 0,
                    NI_NUMERICHOST) != 0) {
        return std::string();
    }
    return buffer;
}

int SystemLookUp(const std::string& host, std::string& address) {
    addrinfo hints{};
    hints.ai_flags = AI_ADDRCONFIG;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* answer = nullptr;
    // The stream and TCP hints keep only TCP entries, and only the first answer's address is kept.
    const int error = getaddrinfo(host.c_str(), "80", &hints, &answer);
    if (error == 0 && answer != nullptr) address = AddressText(*answer);
    if (answer != nullptr) freeaddrinfo(answer);
    return error;
}

std::mutex g_lookUpMutex;
HostLookUp g_lookUp;  // empty: the system resolver

HostLookUp CurrentLookUp() {
    std::lock_guard<std::mutex> lock(g_lookUpMutex);
    // Copied under the lock, so the thread keeps the look-up chosen at its start even if the scope
    // that set it ends meanwhile.
    return g_lookUp ? g_lookUp : HostLookUp(SystemLookUp);
}

void RunLookUp(std::shared_ptr<LookUp> lookUp, HostLookUp run, std::string host) {
    std::string text;
    // Runs outside the lock so the caller can keep polling; host is held by value because the
    // thread may outlive the call.
    const int error = run(host, text);
    std::lock_guard<std::mutex> lock(lookUp->mutex);
    lookUp->error = error;
    lookUp->text = text;
    lookUp->done = true;
}

[[noreturn]] void ThrowUnresolved(const std::string& host, const std::string& reason) {
    throw Exception("Unable to resolve DNS name \"" + host + "\" to its IP address. " + reason,
                    101);
}

}  // namespace

std::string ResolveHostWithTimeout(const Fraction& timeout, const std::string& host) {
    if (host.empty()) throw SpecificException<105>("DNS name is empty");
    if (IsIpAddress(host)) return host;

    auto lookUp = std::make_shared<LookUp>();
    // Detached, so that a resolver that hangs cannot hold the caller past
    // its time-out; the shared record outlives whichever side ends last.
    std::thread(RunLookUp, lookUp, CurrentLookUp(), host).detach();

    IClock& clock = GetClock();
    const auto start = clock.Now();
    const auto limit =
        std::chrono::milliseconds(timeout.Numerator() * 1000 / timeout.Denominator());
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(lookUp->mutex);
            // done is checked before the time, so an answer that arrives by the last poll wins
            // over the time-out. The wait can overrun the limit by up to one poll.
            if (lookUp->done) break;
        }
        if (clock.Now() - start >= limit) ThrowUnresolved(host, "Timeout reached");
        clock.SleepFor(kPollMilliseconds);
    }
    std::lock_guard<std::mutex> lock(lookUp->mutex);
    if (lookUp->error != 0) ThrowUnresolved(host, gai_strerror(lookUp->error));
    return lookUp->text;
}

ScopedHostLookUp::ScopedHostLookUp(HostLookUp lookUp) {
    std::lock_guard<std::mutex> lock(g_lookUpMutex);
    m_previous = std::exchange(g_lookUp, std::move(lookUp));
}

ScopedHostLookUp::~ScopedHostLookUp() {
    std::lock_guard<std::mutex> lock(g_lookUpMutex);
    g_lookUp = std::move(m_previous);
}
