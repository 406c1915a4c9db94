#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The process and user of the other end of a local connection, as the
// kernel reports them (not as the peer claims).
struct PeerCredentials {
    int64_t processId = 0;
    int64_t userId = -1;
};

// True when the peer runs as the same user as this process or as root.
bool IsSameUserOrRoot(const PeerCredentials& peer);

// One accepted connection of a MessageEndpoint: whole messages in and out.
class MessageConnection {
public:
    explicit MessageConnection(int descriptor) : m_descriptor(descriptor) {}
    ~MessageConnection();
    MessageConnection(const MessageConnection&) = delete;
    MessageConnection& operator=(const MessageConnection&) = delete;

    // False when the kernel cannot tell who the peer is.
    bool GetPeer(PeerCredentials& peer) const;
    // Receives one message, waiting at most timeoutMs. Returns the message's
    // full size (larger than capacity when it was cut), or -1 with `error`.
    int64_t Receive(void* buffer, size_t capacity, int timeoutMs, int& error);
    bool Send(const void* bytes, size_t size);

private:
    int m_descriptor;
};

// A listening message socket (AF_UNIX, SOCK_SEQPACKET) in the abstract
// namespace, so no file is left behind; message boundaries are kept.
class MessageEndpoint {
public:
    // Null with the error number when the name is taken or the socket fails.
    static std::unique_ptr<MessageEndpoint> Listen(const std::string& name, int& error);
    ~MessageEndpoint();
    MessageEndpoint(const MessageEndpoint&) = delete;
    MessageEndpoint& operator=(const MessageEndpoint&) = delete;

    int Descriptor() const { return m_descriptor; }
    // Accepts one waiting client; null with the error number.
    std::unique_ptr<MessageConnection> Accept(int& error);

private:
    explicit MessageEndpoint(int descriptor) : m_descriptor(descriptor) {}
    int m_descriptor;
};

// One request and its answer on the endpoint of that name: connect, send
// the request, receive one answer. Each step waits at most timeoutMs.
// Returns the answer's size, or -1 with the error number.
int64_t MessageTransaction(const std::string& name, const void* request, size_t requestSize,
                           void* answer, size_t answerCapacity, int timeoutMs, int& error);

}  // namespace platform
