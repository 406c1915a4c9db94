#include "tests/fakes/FakeReferences.h"

#include <cstdlib>

namespace {

// The capture of the connection served on this thread.
thread_local FakeReplyCapture* t_replyCapture = nullptr;

std::string FakeReferencesDechunked(const std::string& body) {
    std::string plain;
    size_t at = 0;
    while (at < body.size()) {
        const size_t lineEnd = body.find("\r\n", at);
        if (lineEnd == std::string::npos) break;
        const size_t size = std::strtoul(body.substr(at, lineEnd - at).c_str(), nullptr, 16);
        if (size == 0) break;
        plain += body.substr(lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
    return plain;
}

}  // namespace

FakeReplyCapture::FakeReplyCapture(struct soap* connection)
    : m_connection(connection), m_send(connection->fsend) {
    t_replyCapture = this;
    connection->fsend = &FakeReplyCapture::Keep;
}

FakeReplyCapture::~FakeReplyCapture() {
    m_connection->fsend = m_send;
    t_replyCapture = nullptr;
}

int FakeReplyCapture::Keep(struct soap*, const char* data, size_t length) {
    t_replyCapture->m_bytes.append(data, length);
    return SOAP_OK;
}

std::string FakeReferringReply(const std::string& reply, const std::string& element) {
    const size_t headEnd = reply.find("\r\n\r\n");
    const std::string head = reply.substr(0, headEnd);
    std::string body = headEnd == std::string::npos ? std::string() : reply.substr(headEnd + 4);
    if (head.find("chunked") != std::string::npos) body = FakeReferencesDechunked(body);
    const std::string open = "<" + element + ">";
    const std::string close = "</" + element + ">";
    std::string shared;
    std::string rewritten;
    size_t at = 0;
    bool first = true;
    for (size_t start = body.find(open); start != std::string::npos; start = body.find(open, at)) {
        const size_t end = body.find(close, start);
        if (end == std::string::npos) break;
        if (first) shared = body.substr(start + open.size(), end - start - open.size());
        first = false;
        rewritten += body.substr(at, start - at) + "<" + element + " href=\"#shared\"/>";
        at = end + close.size();
    }
    rewritten += body.substr(at);
    const size_t bodyEnd = rewritten.rfind("</SOAP-ENV:Body>");
    if (bodyEnd != std::string::npos) {
        rewritten.insert(bodyEnd, "<" + element + " id=\"shared\">" + shared + close);
    }
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(rewritten.size()) + "\r\nConnection: close\r\n\r\n" + rewritten;
}
