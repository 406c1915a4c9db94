/*
 * Routes a gSOAP context's transport through one in-memory object. The constructor puts the object
 * in the context's user pointer and installs static callbacks that find it there again. Send
 * appends to the captured request bytes, and Receive hands out the queued reply from a read
 * offset. Open, close and poll only report success. The other helpers pick the body and headers
 * out of the captured bytes and build reply envelopes for tests.
 */
#include "tests/service/soap/SoapWire.h"

#include <algorithm>
#include <cstring>

#include "service/soap/generated/Namespaces.h"

SoapWire::SoapWire(struct soap* context) {
    // The static callbacks reach this object only through context->user, so that pointer must stay
    // untouched while the wire is installed.
    context->user = this;
    context->fopen = &SoapWire::Open;
    context->fclose = &SoapWire::Close;
    context->fsend = &SoapWire::Send;
    context->frecv = &SoapWire::Receive;
    context->fpoll = &SoapWire::Poll;
}

void SoapWire::ReplyWith(const std::string& body) {
    // Content-Length counts only the body's bytes; for a 12-byte body it reads "Content-Length:
    // 12". ReplyRaw also rewinds the read offset, so the new reply is read from its first byte.
    ReplyRaw("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::string SoapWire::SentBody() const {
    // The first blank line ends the headers; without one, including before anything is sent, the
    // body is empty.
    const size_t end = m_sent.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : m_sent.substr(end + 4);
}

std::string SoapWire::SentHeader(const std::string& name) const {
    // The leading CRLF matches the name only at the start of a header line, never in the request
    // line or inside a value.
    const std::string key = "\r\n" + name + ": ";
    const size_t at = m_sent.find(key);
    if (at == std::string::npos) {
        return {};
    }
    const size_t start = at + key.size();
    // When no CRLF follows, find gives npos, and substr clamps the count to take the rest of the
    // text.
    return m_sent.substr(start, m_sent.find("\r\n", start) - start);
}

SOAP_SOCKET SoapWire::Open(struct soap* /*context*/, const char* /*endpoint*/, const char* /*host*/,
                           int /*port*/) {
    return 3;  // any valid descriptor number; it is never used as one
}

int SoapWire::Close(struct soap* /*context*/) { return SOAP_OK; }

int SoapWire::Send(struct soap* context, const char* data, size_t length) {
    static_cast<SoapWire*>(context->user)->m_sent.append(data, length);
    return SOAP_OK;
}

size_t SoapWire::Receive(struct soap* context, char* buffer, size_t length) {
    SoapWire& wire = *static_cast<SoapWire*>(context->user);
    // The count is capped by both the buffer and what is left: a 10-byte reply at offset 4 yields
    // 6 bytes. Once the reply is exhausted it yields 0, which the context takes as the end of
    // input.
    const size_t count = std::min(length, wire.m_reply.size() - wire.m_readOffset);
    std::memcpy(buffer, wire.m_reply.data() + wire.m_readOffset, count);
    wire.m_readOffset += count;
    return count;
}

int SoapWire::Poll(struct soap* /*context*/) { return SOAP_OK; }

std::string ManagementReply(const std::string& body, const std::string& header) {
    // Every prefix of the management table, and the reporting one.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<SOAP-ENV:Envelope xmlns:repsvc=\"urn:zorv-com:cloud:repsvc\"";
    // The namespace table ends at a row whose id is null.
    for (const struct Namespace* row = ManagementServiceNamespaces; row->id != nullptr; ++row) {
        text += std::string(" xmlns:") + row->id + "=\"" + row->ns + "\"";
    }
    text += ">";
    if (!header.empty()) {
        text += "<SOAP-ENV:Header>" + header + "</SOAP-ENV:Header>";
    }
    return text + "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}
