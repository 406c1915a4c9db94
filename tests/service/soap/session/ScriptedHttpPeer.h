#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A plain-HTTP loopback peer whose every answer comes from a script, byte
// for byte: for replies that the fake service cannot make (a body that
// runs on, a chunked or compressed one, one shorter than its length).
// Connections are kept alive; each one is served on a thread of its own
// until the peer is destroyed.
class ScriptedHttpPeer {
public:
    struct Answer {
        std::string bytes;
        // Nothing more on this connection: it stays open, unread, until the
        // peer is destroyed.
        bool holdAfter = false;
        // Paced: pieces of this many bytes with a pause after each; 0 sends
        // all at once.
        size_t pieceBytes = 0;
        std::chrono::milliseconds pause{0};
    };
    // connection: 0 for the first one accepted; request: head and body.
    using Script = std::function<Answer(int connection, const std::string& request)>;

    explicit ScriptedHttpPeer(Script script) : m_script(std::move(script)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::abort();
        }
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }

    ~ScriptedHttpPeer() {
        m_stopping = true;
        m_acceptor.join();
        for (std::thread& connection : m_connections) connection.join();
        ::close(m_listener);
    }

    ScriptedHttpPeer(const ScriptedHttpPeer&) = delete;
    ScriptedHttpPeer& operator=(const ScriptedHttpPeer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/manserv"; }

    // How many requests each connection brought, in the order accepted.
    std::vector<int> RequestsByConnection() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    int Requests() const {
        int total = 0;
        for (const int count : RequestsByConnection()) total += count;
        return total;
    }

private:
    // Waits for the socket to turn readable (or writable); false once the
    // peer stops.
    bool Await(int socket, short events) const {
        while (!m_stopping) {
            pollfd entry{socket, events, 0};
            if (::poll(&entry, 1, 50) > 0) return true;
        }
        return false;
    }

    void AcceptLoop() {
        while (Await(m_listener, POLLIN)) {
            const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0) continue;
            int index = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                index = static_cast<int>(m_requests.size());
                m_requests.push_back(0);
            }
            m_connections.emplace_back([this, socket, index] {
                Serve(socket, index);
                ::close(socket);
            });
        }
    }

    // One request's head and its Content-Length of body; empty once the
    // client hangs up or the peer stops.
    std::string ReadRequest(int socket, std::string& pending) const {
        size_t headEnd = std::string::npos;
        size_t total = 0;
        for (;;) {
            if (headEnd == std::string::npos && (headEnd = pending.find("\r\n\r\n")) != std::string::npos) {
                const size_t field = pending.find("Content-Length: ");
                const size_t length =
                    field < headEnd ? std::strtoul(pending.c_str() + field + 16, nullptr, 10) : 0;
                total = headEnd + 4 + length;
            }
            if (headEnd != std::string::npos && pending.size() >= total) {
                std::string request = pending.substr(0, total);
                pending.erase(0, total);
                return request;
            }
            if (!Await(socket, POLLIN)) return std::string();
            char buffer[16384];
            const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
            if (count <= 0) return std::string();
            pending.append(buffer, static_cast<size_t>(count));
        }
    }

    bool Write(int socket, const std::string& bytes) const {
        size_t sent = 0;
        while (sent < bytes.size()) {
            if (!Await(socket, POLLOUT)) return false;
            const ssize_t count = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) return false;
            sent += static_cast<size_t>(count);
        }
        return true;
    }

    void Serve(int socket, int index) {
        std::string pending;
        for (;;) {
            const std::string request = ReadRequest(socket, pending);
            if (request.empty()) return;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_requests[static_cast<size_t>(index)];
            }
            const Answer answer = m_script(index, request);
            const size_t piece = answer.pieceBytes > 0 ? answer.pieceBytes : answer.bytes.size();
            for (size_t at = 0; at < answer.bytes.size(); at += piece) {
                if (!Write(socket, answer.bytes.substr(at, piece))) return;
                if (at + piece < answer.bytes.size()) std::this_thread::sleep_for(answer.pause);
            }
            if (answer.holdAfter) {
                // Held open until the client hangs up or the peer stops;
                // whatever comes stays unread.
                while (!m_stopping) {
                    pollfd entry{socket, POLLRDHUP, 0};
                    if (::poll(&entry, 1, 50) > 0) return;
                }
                return;
            }
        }
    }

    Script m_script;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_connections;
    mutable std::mutex m_mutex;
    std::vector<int> m_requests;
};
