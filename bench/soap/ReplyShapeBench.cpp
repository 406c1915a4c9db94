// Log-in replies whose markup would make the runtime search a list once for
// each of its items: one element with its attributes or namespace
// declarations by the hundred thousand, nested declarations, attribute names
// that differ from element to element, and a fault's detail (whose every
// element the runtime looks up among the schema's types); and one attribute
// value or namespace name running on (which the runtime gathers whole, in a
// buffer it doubles), next to elements whose values are at the bound. Beyond the
// reply-shape check's bounds a reply is refused after its first few
// kilobytes, whatever its size; within them (the cost the bounds still
// allow) the time must grow with the reply's size, next to a reply of plain
// elements of the same size.
// Each reply is read by the management session over HTTP from a peer
// thread; the figure is the reading thread's wall and processor time.
//
//   bench_soap_reply_shape [MAX_MIB]   (default 256: replies of 2.3 MB, 32 MiB and MAX_MIB)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "service/soap/SoapManagementServiceSession.h"

namespace {

const char kShapeEnvelopeStart[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\">"
    "<SOAP-ENV:Header><common:visa>12-3-2-0-1-a-b-c-d-e</common:visa></SOAP-ENV:Header><SOAP-ENV:Body>";
const char kShapeEnvelopeEnd[] = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// A reply: its start, then units (the unit of each number) to its size,
// then its end.
struct ShapedReply {
    const char* name;
    std::string start;
    std::function<std::string(int64_t)> unit;
    std::string end;
};

std::string Numbered(const char* before, int64_t number, const char* after) {
    return before + std::to_string(number) + after;
}

// `count` attributes of the stem, as one text.
std::string Attributes(const std::string& stem, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += " " + stem + std::to_string(i) + "=''";
    return text;
}

// Reads the request's head and its Content-Length of body; false when the
// reader left first.
bool ReadShapedRequest(int socket) {
    std::string bytes;
    char buffer[65536];
    size_t headEnd;
    while ((headEnd = bytes.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    const size_t field = bytes.find("Content-Length: ");
    const size_t length = field < headEnd ? std::strtoul(bytes.c_str() + field + 16, nullptr, 10) : 0;
    while (bytes.size() < headEnd + 4 + length) {
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

std::vector<ShapedReply> Shapes() {
    const std::string start = kShapeEnvelopeStart;
    const std::string response = "<mansvc:EmptyResponse>";
    const std::string end = std::string("</mansvc:EmptyResponse>") + kShapeEnvelopeEnd;
    // An element with the most attributes allowed, all of one set of names.
    const std::string dense = "<e" + Attributes("a", 250) + "/>";
    // Names up to the bound, then plain elements: each costs the runtime a
    // walk of every name met so far.
    const std::string names = "<p" + Attributes("p", 250) + "/><q" + Attributes("q", 250) + "/>";
    std::string declaring = "<e";
    for (int i = 0; i < 250; ++i) declaring += Numbered(" xmlns:n", i, "='urn:n'");
    declaring += "/>";
    // An attribute value: 64 bytes a unit while it runs on, or the most
    // allowed on each element.
    const std::string letters(64, 'v');
    const std::string atTheBound = "<e a='" + std::string(65536, 'v') + "'/>";
    return {
        // Beyond the bounds: refused at the first few kilobytes.
        {"attributes on one element", start + "<mansvc:EmptyResponse",
         [](int64_t i) { return Numbered(" a", i, "=''"); }, "/>" + std::string(kShapeEnvelopeEnd)},
        {"namespace declarations on one element", start + "<mansvc:EmptyResponse",
         [](int64_t i) { return Numbered(" xmlns:n", i, "='urn:n'"); },
         "/>" + std::string(kShapeEnvelopeEnd)},
        {"nested namespace declarations", start + response,
         [](int64_t i) { return Numbered("<e xmlns:n", i, "='urn:n'>"); }, end},
        // Within them, beside plain elements.
        {"plain elements (for comparison)", start + response, [](int64_t) { return std::string("<e/>"); },
         end},
        {"elements of 250 attributes", start + response, [dense](int64_t) { return dense; }, end},
        {"elements of 250 namespace declarations", start + response,
         [declaring](int64_t) { return declaring; }, end},
        {"a new attribute name on each element", start + response,
         [](int64_t i) { return Numbered("<e a", i, "=''/>"); }, end},
        {"plain elements after 500 attribute names", start + response + names,
         [](int64_t) { return std::string("<e/>"); }, end},
        {"plain elements in a fault's detail",
         start + "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>x</faultstring><detail>",
         [](int64_t) { return std::string("<e/>"); },
         "</detail></SOAP-ENV:Fault>" + std::string(kShapeEnvelopeEnd)},
        // Last, so that the shapes above run as they did before these came.
        {"one attribute value", start + "<mansvc:EmptyResponse a='", [letters](int64_t) { return letters; },
         "'/>" + std::string(kShapeEnvelopeEnd)},
        {"a namespace name on the envelope",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope xmlns:n=\"urn:",
         [letters](int64_t) { return letters; }, "\"" + start.substr(start.find(" xmlns:SOAP-ENV")) + response + end},
        {"elements with an attribute value of 64 KiB", start + response,
         [atTheBound](int64_t) { return atTheBound; }, end},
    };
}

bool SendAllShaped(int socket, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

// Sends the reply chunked, about `size` bytes, until the reader leaves.
void SendShaped(int socket, const ShapedReply& reply, int64_t size) {
    if (!SendAllShaped(socket,
                       "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                       "Transfer-Encoding: chunked\r\n\r\n")) {
        return;
    }
    const auto chunk = [&](const std::string& piece) {
        char head[32];
        std::snprintf(head, sizeof head, "%zx\r\n", piece.size());
        return SendAllShaped(socket, head + piece + "\r\n");
    };
    if (!chunk(reply.start)) return;
    int64_t sent = static_cast<int64_t>(reply.start.size() + reply.end.size());
    std::string piece;
    for (int64_t number = 0; sent < size; ++number) {
        const std::string unit = reply.unit(number);
        piece += unit;
        sent += static_cast<int64_t>(unit.size());
        if (piece.size() >= 64 * 1024) {
            if (!chunk(piece)) return;
            piece.clear();
        }
    }
    if (!piece.empty() && !chunk(piece)) return;
    if (chunk(reply.end)) SendAllShaped(socket, "0\r\n\r\n");
}

// Answers one connection with the reply, then closes it.
class ShapedPeer {
public:
    ShapedPeer(const ShapedReply& reply, int64_t size) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("peer");
            std::exit(1);
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, &reply, size] {
            pollfd wait{m_listener, POLLIN, 0};
            if (::poll(&wait, 1, 60000) <= 0) return;
            const int socket = ::accept(m_listener, nullptr, nullptr);
            if (socket < 0) return;
            if (ReadShapedRequest(socket)) SendShaped(socket, reply, size);
            ::close(socket);
        });
    }
    ~ShapedPeer() {
        m_thread.join();
        ::close(m_listener);
    }
    int Port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Measure(const ShapedReply& reply, int64_t size) {
    ShapedPeer peer(reply, size);
    SoapManagementServiceSession session(
        "http://127.0.0.1:" + std::to_string(peer.Port()), "Acme", "admin", "secret", "Quindle", [] {}, 0,
        BrandingIdentityPair(), SessionOptions(), 5, false);
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuSeconds();
    std::string outcome;
    try {
        std::string authId;
        UserInfo user;
        session.Login("Acme", "admin", "secret", authId, user);
        outcome = "read";
    } catch (const std::exception& failure) {
        outcome = failure.what();
        if (outcome.size() > 110) outcome = outcome.substr(0, 110) + "...";
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  %8.1f MiB: %7.3f s (%7.3f s processor, %7.1f MiB/s): %s\n", size / 1048576.0, seconds,
                ThreadCpuSeconds() - cpu, size / 1048576.0 / seconds, outcome.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const int64_t most = (argc > 1 ? std::atoll(argv[1]) : 256) * 1024 * 1024;
    for (const ShapedReply& reply : Shapes()) {
        std::printf("%s\n", reply.name);
        for (const int64_t size : {int64_t{2300000}, int64_t{32} * 1024 * 1024, most}) Measure(reply, size);
    }
    return 0;
}
