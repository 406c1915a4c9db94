#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

namespace testsupport {

// A loopback port that takes TCP connections (the system completes them
// into its queue) and never says a word: to a TLS client, a server whose
// handshake never ends. The connections stay queued until counted.
class SilentListener {
public:
    SilentListener() {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_socket, 64) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~SilentListener() { ::close(m_socket); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // Whether a connection is queued, waiting up to `timeoutMs` for one;
    // the connection stays queued.
    bool WaitForConnection(int timeoutMs) const {
        pollfd ready{m_socket, POLLIN, 0};
        return ::poll(&ready, 1, timeoutMs) == 1;
    }

    // The connections made so far (each taken off the queue and closed).
    int TakeConnections() {
        ::fcntl(m_socket, F_SETFL, ::fcntl(m_socket, F_GETFL) | O_NONBLOCK);
        int count = 0;
        for (int connection; (connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            ::close(connection);
            ++count;
        }
        return count;
    }

    // Runs `call` (which throws nothing) while the connections are held;
    // true when it ended on its own within `guard`, a hang guard far above
    // what the call needs. Otherwise the connections are let go, each
    // closed as it comes, so that the client's wait ends; false then.
    template <typename Call>
    bool EndsWithin(std::chrono::seconds guard, Call&& call) {
        auto done = std::async(std::launch::async, std::forward<Call>(call));
        if (done.wait_for(guard) == std::future_status::ready) return true;
        const auto giveUp = std::chrono::steady_clock::now() + guard;
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < giveUp) {
            TakeConnections();
        }
        return false;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

}  // namespace testsupport
