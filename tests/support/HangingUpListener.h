#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/SilentListener.h"

namespace testsupport {

// A loopback port that takes every TCP connection and closes it at once,
// before a word: to a TLS client, a server that ends every handshake.
class HangingUpListener {
public:
    HangingUpListener() : m_thread([this] { Serve(); }) {}
    ~HangingUpListener() {
        m_stopping = true;
        m_thread.join();
    }
    HangingUpListener(const HangingUpListener&) = delete;
    HangingUpListener& operator=(const HangingUpListener&) = delete;

    std::string Address() const { return m_listener.Address(); }
    // The connections closed so far.
    int Connections() const { return m_connections; }

private:
    void Serve() {
        // Bounded: no case needs this listener for ten minutes.
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (!m_stopping && std::chrono::steady_clock::now() < end) {
            if (m_listener.WaitForConnection(50)) m_connections += m_listener.TakeConnections();
        }
    }

    SilentListener m_listener;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

}  // namespace testsupport
