#pragma once

#include <stdsoap2.h>

#include <string>

// An in-process transport for one SOAP context: what the context sends is
// kept in `sent`, and what it reads comes from `reply`. No socket is
// opened, so a test sees the exact bytes of a request and can feed the
// reader any reply.
class SoapWire {
public:
    // Installs the transport on the context; the wire must outlive its use.
    explicit SoapWire(struct soap* context);

    // The reply to the next call: an HTTP 200 answer around the body.
    void ReplyWith(const std::string& body);
    // The raw bytes to read, HTTP status line and headers included.
    void ReplyRaw(const std::string& bytes) { m_reply = bytes; m_readOffset = 0; }

    const std::string& Sent() const { return m_sent; }
    // The request's body: what follows the blank line after the HTTP headers.
    std::string SentBody() const;
    // The value of one HTTP request header, empty when absent.
    std::string SentHeader(const std::string& name) const;
    void ClearSent() { m_sent.clear(); }

private:
    static SOAP_SOCKET Open(struct soap* context, const char* endpoint, const char* host, int port);
    static int Close(struct soap* context);
    static int Send(struct soap* context, const char* data, size_t length);
    static size_t Receive(struct soap* context, char* buffer, size_t length);
    static int Poll(struct soap* context);

    std::string m_sent;
    std::string m_reply;
    size_t m_readOffset = 0;
};

// A SOAP 1.1 reply envelope around `body` that declares every prefix of
// both services; `header` goes inside SOAP-ENV:Header when not empty.
std::string ManagementReply(const std::string& body, const std::string& header = "");
