#include "platform/MessageEndpoint.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

bool MakeAddress(const std::string& name, sockaddr_un& address, socklen_t& length) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Abstract namespace: a leading zero byte, then the name (not terminated).
    if (name.empty() || name.size() + 1 > sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

void SetTimeouts(int descriptor, int timeoutMs) {
    timeval limit{};
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = (timeoutMs % 1000) * 1000;
    setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

}  // namespace

bool IsSameUserOrRoot(const PeerCredentials& peer) {
    return peer.userId == 0 || peer.userId == static_cast<int64_t>(geteuid());
}

MessageConnection::~MessageConnection() {
    if (m_descriptor >= 0) close(m_descriptor);
}

bool MessageConnection::GetPeer(PeerCredentials& peer) const {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(m_descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return false;
    }
    peer.processId = credentials.pid;
    peer.userId = credentials.uid;
    return true;
}

int64_t MessageConnection::Receive(void* buffer, size_t capacity, int timeoutMs, int& error) {
    pollfd polled{m_descriptor, POLLIN, 0};
    int ready;
    do {
        ready = poll(&polled, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        error = ready == 0 ? ETIMEDOUT : errno;
        return -1;
    }
    ssize_t got;
    do {
        got = recv(m_descriptor, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        error = errno;
        return -1;
    }
    error = 0;
    return got;
}

bool MessageConnection::Send(const void* bytes, size_t size) {
    ssize_t sent;
    do {
        sent = send(m_descriptor, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(size);
}

std::unique_ptr<MessageEndpoint> MessageEndpoint::Listen(const std::string& name, int& error) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!MakeAddress(name, address, length)) {
        error = ENAMETOOLONG;
        return nullptr;
    }
    const int descriptor = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        error = errno;
        return nullptr;
    }
    if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        listen(descriptor, 16) != 0) {
        error = errno;
        close(descriptor);
        return nullptr;
    }
    error = 0;
    return std::unique_ptr<MessageEndpoint>(new MessageEndpoint(descriptor));
}

MessageEndpoint::~MessageEndpoint() {
    if (m_descriptor >= 0) close(m_descriptor);
}

std::unique_ptr<MessageConnection> MessageEndpoint::Accept(int& error) {
    int descriptor;
    do {
        descriptor = accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        error = errno;
        return nullptr;
    }
    error = 0;
    return std::make_unique<MessageConnection>(descriptor);
}

int64_t MessageTransaction(const std::string& name, const void* request, size_t requestSize,
                           void* answer, size_t answerCapacity, int timeoutMs, int& error) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!MakeAddress(name, address, length)) {
        error = ENAMETOOLONG;
        return -1;
    }
    const int descriptor = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        error = errno;
        return -1;
    }
    // Blocking calls bounded by the socket time-outs (connect honours the
    // send time-out on local sockets, e.g. while the peer's queue is full).
    SetTimeouts(descriptor, timeoutMs);
    int64_t result = -1;
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        error = errno;
    } else if (send(descriptor, request, requestSize, MSG_NOSIGNAL) !=
               static_cast<ssize_t>(requestSize)) {
        error = errno;
    } else {
        ssize_t got;
        do {
            got = recv(descriptor, answer, answerCapacity, 0);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            error = errno;
        } else {
            error = 0;
            result = got;
        }
    }
    close(descriptor);
    return result;
}

}  // namespace platform
