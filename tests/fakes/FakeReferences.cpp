/*
 * Rewrites a captured gSOAP reply before it goes out. FakeReplyCapture swaps the connection's send
 * callback for Keep, which appends every byte to the capture that the thread-local pointer names.
 * It also nulls the close callback, and it restores both when destroyed. Each rewriting function
 * splits the kept bytes into status line and body, de-chunking the body when the head says
 * "chunked". It then edits the body as plain text and rebuilds the head with a fresh
 * Content-Length. One capture per thread is live at a time, and it must exist before the runtime
 * sends.
 */
#include "tests/fakes/FakeReferences.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

// The capture of the connection served on this thread.
thread_local FakeReplyCapture* t_replyCapture = nullptr;

// Reads each hex size line, takes that many bytes after its CRLF, and skips the data's own CRLF.
// For example, "5\r\nhello\r\n0\r\n\r\n" yields "hello": the next chunk starts at 1+2+5+2 = 10,
// and its size 0 ends the loop. Chunk extensions stop strtoul and are ignored. Trailers are
// dropped.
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

// The reply's status line and its body, de-chunked.
std::pair<std::string, std::string> FakeReplyParts(const std::string& reply) {
    // With no blank line the whole reply counts as head and the body is empty.
    const size_t headEnd = reply.find("\r\n\r\n");
    const std::string head = reply.substr(0, headEnd);
    std::string body = headEnd == std::string::npos ? std::string() : reply.substr(headEnd + 4);
    if (head.find("chunked") != std::string::npos) body = FakeReferencesDechunked(body);
    // Only the status line survives from the head. Every other header is rebuilt by
    // FakeLengthReply.
    return {head.substr(0, head.find("\r\n")), body};
}

// Emits only Content-Type, Content-Length and, optionally, "Connection: close". A de-chunked body
// therefore goes out framed by its length, and the original headers are gone.
std::string FakeLengthReply(const std::string& statusLine, const std::string& body, bool closing) {
    return statusLine + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + (closing ? "\r\nConnection: close" : "") + "\r\n\r\n" + body;
}

std::string FakeClosingReply(const std::string& statusLine, const std::string& body) {
    return FakeLengthReply(statusLine, body, true);
}

// Where the element whose start tag begins with `open` (its name just after
// the "<") begins, from `from` on: not another whose name begins alike.
size_t FakeElementStart(const std::string& body, const std::string& open, size_t from) {
    for (size_t start = body.find(open, from); start != std::string::npos; start = body.find(open, start + 1)) {
        const size_t nameEnd = start + open.size();
        // The character after the name must end it, so an `open` of "<ns:Result" skips
        // "<ns:ResultCode>" but matches "<ns:Result>" or "<ns:Result/>".
        if (nameEnd < body.size() && std::string_view("/> \t\r\n").find(body[nameEnd]) != std::string_view::npos) {
            return start;
        }
    }
    return std::string::npos;
}

}  // namespace

// Captures do not nest on one thread. The latest constructed one receives the bytes, and any
// destructor clears the pointer.
FakeReplyCapture::FakeReplyCapture(struct soap* connection)
    : m_connection(connection), m_send(connection->fsend), m_close(connection->fclose) {
    t_replyCapture = this;
    connection->fsend = &FakeReplyCapture::Keep;
    connection->fclose = nullptr;
}

FakeReplyCapture::~FakeReplyCapture() {
    m_connection->fsend = m_send;
    m_connection->fclose = m_close;
    t_replyCapture = nullptr;
}

// Reports success so that the runtime goes on as if the bytes had been sent.
int FakeReplyCapture::Keep(struct soap*, const char* data, size_t length) {
    t_replyCapture->m_bytes.append(data, length);
    return SOAP_OK;
}

std::string FakeReferringReply(const std::string& reply, const std::string& element) {
    const std::string body = FakeReplyParts(reply).second;
    // Only start tags without attributes match, because the tag must be exactly "<element>".
    const std::string open = "<" + element + ">";
    const std::string close = "</" + element + ">";
    std::string shared;
    std::string rewritten;
    size_t at = 0;
    bool first = true;
    // Each search resumes after the previous end tag. Every match becomes an empty element with
    // href, and only the first match's content is kept.
    for (size_t start = body.find(open); start != std::string::npos; start = body.find(open, at)) {
        const size_t end = body.find(close, start);
        // An unclosed element stops the rewriting. From there the body is copied verbatim.
        if (end == std::string::npos) break;
        if (first) shared = body.substr(start + open.size(), end - start - open.size());
        first = false;
        rewritten += body.substr(at, start - at) + "<" + element + " href=\"#shared\"/>";
        at = end + close.size();
    }
    rewritten += body.substr(at);
    const size_t bodyEnd = rewritten.rfind("</SOAP-ENV:Body>");
    // If no element matched, an empty shared element is still inserted before the last Body end
    // tag.
    if (bodyEnd != std::string::npos) {
        rewritten.insert(bodyEnd, "<" + element + " id=\"shared\">" + shared + close);
    }
    // The status is always "200 OK", whatever the captured reply said.
    return FakeClosingReply("HTTP/1.1 200 OK", rewritten);
}

std::string FakeAnnotatedReply(const std::string& reply, const std::string& element, const std::string& attributes) {
    const auto [statusLine, body] = FakeReplyParts(reply);
    const std::string open = "<" + element;
    std::string annotated;
    size_t copied = 0;
    for (size_t start = FakeElementStart(body, open, 0); start != std::string::npos;
         start = FakeElementStart(body, open, start + 1)) {
        const size_t nameEnd = start + open.size();
        // The attributes go right after the name. With attributes `a="1"`, "<x>" becomes `<x
        // a="1">` and "<x/>" becomes `<x a="1"/>`.
        annotated += body.substr(copied, nameEnd - copied) + " " + attributes;
        copied = nameEnd;
    }
    annotated += body.substr(copied);
    return FakeClosingReply(statusLine, annotated);
}

std::string FakeEditedReply(const std::string& reply, const std::string& element, const std::string& replacement) {
    const auto [statusLine, body] = FakeReplyParts(reply);
    const size_t start = FakeElementStart(body, "<" + element, 0);
    // When nothing matches, the body is sent unchanged but reframed. It is still de-chunked.
    if (start == std::string::npos) return FakeLengthReply(statusLine, body, false);
    const size_t tagEnd = body.find('>', start);
    size_t end = std::string::npos;
    // A start tag ending in "/>" is the whole element. Otherwise the first matching end tag after
    // the start closes it.
    if (tagEnd != std::string::npos && body[tagEnd - 1] == '/') {
        end = tagEnd + 1;
    } else if (const size_t close = body.find("</" + element + ">", start); close != std::string::npos) {
        // The added 3 covers "</" and ">". For element "a" with its end tag at 10, the cut ends at
        // 14.
        end = close + element.size() + 3;
    }
    if (end == std::string::npos) return FakeLengthReply(statusLine, body, false);
    return FakeLengthReply(statusLine, body.substr(0, start) + replacement + body.substr(end), false);
}
