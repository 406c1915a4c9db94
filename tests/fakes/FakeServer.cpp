#include "tests/fakes/FakeServer.h"

#include <arpa/inet.h>
#include <json/json.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>

#include "service/soap/generated/Namespaces.h"
#include "tests/fakes/FakeExchange.h"
#include "tests/fakes/FakeJsonApi.h"
#include "tests/fakes/FakeManagementService.h"
#include "tests/fakes/FakeReferences.h"
#include "tests/fakes/FakeReplyRewrites.h"
#include "tests/fakes/FakeReportingService.h"
#include "tests/fakes/FakeRunOn.h"

struct FakeServer::Listener {
    struct soap* context = nullptr;
    int port = 0;
    bool tls = false;
    std::thread thread;
};

namespace {

// Per connection: the runtime's receive function, wrapped so that the
// request's bytes can be logged.
struct FakeServerConnection {
    size_t (*receive)(struct soap*, char*, size_t) = nullptr;
    std::string captured;
    int number = 0;  // of the connections the server served, from 1
};

// How much of a held reply goes out before the cut: half its HTTP head, or
// its head and half its body; at least one byte, never all of it.
size_t FakeCutLength(const std::string& reply, FakeCutPoint point) {
    const size_t headEnd = reply.find("\r\n\r\n");
    size_t length = reply.size() / 2;
    if (headEnd != std::string::npos) {
        const size_t bodyStart = headEnd + 4;
        length = point == FakeCutPoint::Head ? headEnd / 2 : bodyStart + (reply.size() - bodyStart) / 2;
    }
    return std::min(std::max<size_t>(length, 1), reply.size() - 1);
}

std::string FakeChunk(const std::string& data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

// The reply with its body in two chunks instead of its Content-Length,
// and where to cut it: half way through the second chunk, so that the
// last one never comes.
std::pair<std::string, size_t> FakeChunkedCut(const std::string& reply) {
    const size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos) return {reply, FakeCutLength(reply, FakeCutPoint::Body)};
    std::string head = reply.substr(0, headEnd + 2);
    const size_t lengthAt = head.find("Content-Length:");
    if (lengthAt != std::string::npos) head.erase(lengthAt, head.find("\r\n", lengthAt) + 2 - lengthAt);
    head += "Transfer-Encoding: chunked\r\n\r\n";
    const std::string body = reply.substr(headEnd + 4);
    const std::string first = FakeChunk(body.substr(0, body.size() / 2));
    const std::string second = FakeChunk(body.substr(body.size() / 2));
    return {head + first + second + FakeChunk(""), head.size() + first.size() + second.size() / 2};
}

// The reply without its Content-Length, so that only the close ends its
// body, and where to cut it: half way through the body.
std::pair<std::string, size_t> FakeUnframedCut(const std::string& reply) {
    const size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos) return {reply, FakeCutLength(reply, FakeCutPoint::Body)};
    std::string head = reply.substr(0, headEnd + 4);
    const size_t lengthAt = head.find("Content-Length:");
    if (lengthAt != std::string::npos) head.erase(lengthAt, head.find("\r\n", lengthAt) + 2 - lengthAt);
    const std::string body = reply.substr(headEnd + 4);
    return {head + body, head.size() + body.size() / 2};
}

size_t FakeServerCapture(struct soap* context, char* buffer, size_t length) {
    auto* connection = static_cast<FakeServerConnection*>(context->user);
    const size_t count = connection->receive(context, buffer, length);
    connection->captured.append(buffer, count);
    return count;
}

// A peer that keeps a transfer alive with a byte now and then: a 200 head
// announcing far more than comes, then one byte every `milliseconds`,
// through the runtime's own send (TLS on TLS ports), for 120 s at most:
// longer than any hang guard, so that a client without a low-speed limit
// shows as a hang.
void FakeTrickle(struct soap* context, int milliseconds, const std::atomic<bool>& stopping) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
                             "Content-Length: 1000000\r\nConnection: close\r\n\r\n";
    if (context->fsend(context, head.data(), head.size()) != SOAP_OK) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!stopping && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        if (context->fsend(context, " ", 1) != SOAP_OK) return;
    }
}

// An honest reply that keeps flowing: the body at once, then `kib` KiB of
// blanks, 1 KiB every `milliseconds`, through the runtime's own send.
void FakePace(struct soap* context, const std::string& body, int kib, int milliseconds,
              const std::atomic<bool>& stopping) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(body.size() + size_t(kib) * 1024) + "\r\nConnection: close\r\n\r\n";
    const std::string start = head + body;
    if (context->fsend(context, start.data(), start.size()) != SOAP_OK) return;
    const std::string piece(1024, ' ');
    for (int sent = 0; sent < kib && !stopping; ++sent) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        if (context->fsend(context, piece.data(), piece.size()) != SOAP_OK) return;
    }
}

// A silent peer: waits until the client hangs up (its end of the socket
// turns readable), the server stops, or 60 s pass.
void FakeWaitForHangUp(struct soap* context, const std::atomic<bool>& stopping) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stopping && std::chrono::steady_clock::now() < end) {
        pollfd socket{context->socket, POLLIN | POLLRDHUP, 0};
        if (::poll(&socket, 1, 50) != 0) return;
    }
}

// A TLS server whose set-up broke: it waits (a few seconds at most) for the
// client's first handshake message, reads it and answers with a fatal
// "handshake failure" alert, then closes.
void FakeEndHandshake(int socket, const std::atomic<bool>& stopping) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stopping && std::chrono::steady_clock::now() < end) {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, 50) != 0) break;
    }
    char hello[4096];
    if (::recv(socket, hello, sizeof hello, MSG_DONTWAIT) <= 0) return;
    // Record type alert, TLS 1.2, two bytes: level fatal, handshake_failure.
    const unsigned char alert[] = {0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x28};
    ::send(socket, alert, sizeof alert, MSG_NOSIGNAL);
}

void FakeServerWrite(struct soap* context, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(context->socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) {
            return;
        }
        sent += static_cast<size_t>(count);
    }
}

// A whole reply of the status line's rest, the further header lines and
// the body, once the request is read whole (a close with the request
// unread resets the connection under the reply); through the runtime's own
// send, which speaks TLS on TLS ports.
void SendWholeReply(struct soap* context, const std::string& status, const std::string& headers,
                    const std::string& body) {
    size_t length = 0;
    soap_http_get_body(context, &length);
    const std::string bytes = "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    context->fsend(context, bytes.data(), bytes.size());
}

void FakeServerFree(struct soap* context) {
    soap_destroy(context);
    soap_end(context);
    soap_free(context);
}

}  // namespace

FakeServer::FakeServer(const FakeServerOptions& options) : m_logFile(options.requestLogFile) {
    // The TLS library writes to sockets that probing clients have already
    // closed; as in the program, a broken pipe must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    const int total = options.plainPorts + options.tlsPorts;
    for (int index = 0; index < total; ++index) {
        auto listener = std::make_unique<Listener>();
        listener->tls = index >= options.plainPorts;
        listener->context = soap_new1(SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);
        listener->context->bind_flags = SO_REUSEADDR;
        listener->context->accept_timeout = -200000;  // 200 ms (negative: microseconds), for Stop
        if (listener->tls &&
            soap_ssl_server_context(listener->context, SOAP_SSL_NO_AUTHENTICATION, options.keyFile.c_str(),
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != SOAP_OK) {
            FakeServerFree(listener->context);
            Stop();
            throw std::runtime_error("fake service: the TLS key file \"" + options.keyFile + "\" cannot be used");
        }
        if (!soap_valid_socket(soap_bind(listener->context, "127.0.0.1", 0, 16))) {
            FakeServerFree(listener->context);
            Stop();
            throw std::runtime_error("fake service: cannot listen on a loopback port");
        }
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        getsockname(listener->context->master, reinterpret_cast<sockaddr*>(&address), &length);
        listener->port = ntohs(address.sin_port);
        (listener->tls ? m_tlsPorts : m_plainPorts).push_back(listener->port);
        m_listeners.push_back(std::move(listener));
    }
    for (const auto& listener : m_listeners) {
        listener->thread = std::thread(&FakeServer::AcceptLoop, this, listener.get());
    }
}

FakeServer::~FakeServer() { Stop(); }

void FakeServer::Stop() {
    m_stopping = true;
    for (const auto& listener : m_listeners) {
        if (listener->thread.joinable()) {
            listener->thread.join();
        }
        FakeServerFree(listener->context);
        listener->context = nullptr;
    }
    m_listeners.clear();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        connections.swap(m_connections);
        // A kept-alive client may hold its connection open; the TLS layer's
        // reads do not all keep the receive time-out.
        for (const auto& [socket, port] : m_openSockets) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    for (std::thread& connection : connections) {
        connection.join();
    }
}

void FakeServer::DropConnections(int port, int count) {
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    m_connectionsToDrop[port] = count;
}

void FakeServer::SilencePort(int port) { TurnPort(FakeAction::Silence, port, SOAP_INVALID_SOCKET); }

void FakeServer::HangUpPort(int port) { TurnPort(FakeAction::HangUp, port, SOAP_INVALID_SOCKET); }

void FakeServer::EndHandshakesOnPort(int port) { TurnPort(FakeAction::EndHandshakes, port, SOAP_INVALID_SOCKET); }

bool FakeServer::TurnPort(FakeAction action, int port, int spared) {
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    if (action == FakeAction::Silence) {
        m_silentPorts.insert(port);
    } else if (action == FakeAction::HangUp) {
        m_connectionsToDrop[port] = std::numeric_limits<int>::max();
    } else if (action == FakeAction::EndHandshakes) {
        m_handshakeEndingPorts.insert(port);
    } else {
        return false;
    }
    for (const auto& [socket, socketPort] : m_openSockets) {
        if (socketPort == port && socket != spared) ::shutdown(socket, SHUT_RDWR);
    }
    return true;
}

bool FakeServer::TurnPortBeforeAnswer(FakeAction action, int port, struct soap* connection) {
    if (!TurnPort(action, port, connection->socket)) return false;
    // The answer says "Connection: close" and ends its connection: a client
    // could otherwise send its next request on it before it closes.
    connection->keep_alive = 0;
    return true;
}

bool FakeServer::IsSilent(int port) {
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    return m_silentPorts.count(port) != 0;
}

bool FakeServer::EndsHandshakes(int port) {
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    return m_handshakeEndingPorts.count(port) != 0;
}

void FakeServer::AcceptLoop(Listener* listener) {
    while (!m_stopping) {
        if (IsSilent(listener->port)) {
            // The listening socket stays open: the system still completes
            // connections into its queue, and nobody answers them.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (!soap_valid_socket(soap_accept(listener->context))) {
            continue;  // the accept time-out, or a failed accept
        }
        std::lock_guard<std::mutex> lock(m_connectionsMutex);
        if (int& toDrop = m_connectionsToDrop[listener->port]; toDrop > 0) {
            --toDrop;
            ::close(listener->context->socket);
            listener->context->socket = SOAP_INVALID_SOCKET;
            continue;
        }
        struct soap* connection = soap_copy(listener->context);
        listener->context->socket = SOAP_INVALID_SOCKET;  // the copy owns it now
        m_openSockets.emplace(connection->socket, listener->port);
        m_connections.emplace_back([this, connection, listener] {
            const int socket = connection->socket;
            // A client that only makes the TLS handshake (a probe) or none
            // at all ends here without harm.
            // Seconds: only a guard against a client that hangs, far above
            // what a starved client needs between its requests; Stop shuts
            // the open sockets down itself.
            connection->recv_timeout = 60;
            connection->send_timeout = 60;
            if (listener->tls && EndsHandshakes(listener->port)) {
                FakeEndHandshake(socket, m_stopping);
            } else if (IsSilent(listener->port)) {
                // Taken just as the port turned silent: as silent as the
                // connections left in its queue, whatever the client sends.
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (!m_stopping && std::chrono::steady_clock::now() < end) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            } else if (!listener->tls || soap_ssl_accept(connection) == SOAP_OK) {
                ServeConnection(connection, listener->port);
            }
            {
                // Out of the set before the socket closes: its number may be
                // reused at once by a new connection, which Stop must still
                // shut down.
                std::lock_guard<std::mutex> lock(m_connectionsMutex);
                // A connection reset early gave its number back already.
                if (connection->socket == socket) m_openSockets.erase(socket);
            }
            FakeServerFree(connection);
        });
    }
}

void FakeServer::ServeConnection(struct soap* connection, int port) {
    FakeServerConnection capture;
    capture.number = ++m_servedConnections;
    capture.receive = connection->frecv;
    connection->frecv = &FakeServerCapture;
    connection->user = &capture;
    while (!m_stopping) {
        // The request just served goes to the log before the wait for the
        // next one: the log keeps the order in which requests came.
        if (!capture.captured.empty()) {
            LogRequest(port, capture.number, capture.captured);
            capture.captured.clear();
        }
        if (!AwaitRequest(connection) || !ServeRequest(connection, port)) break;
    }
    if (!capture.captured.empty()) {
        LogRequest(port, capture.number, capture.captured);
    }
}

bool FakeServer::AwaitRequest(struct soap* connection) const {
    // Bytes already read ahead by the runtime or the TLS layer.
    if (connection->bufidx < connection->buflen) return true;
    if (connection->ssl != nullptr && SSL_pending(connection->ssl) > 0) return true;
    // A starved client may take long between requests; a stopping server
    // must not wait for it. Readable, hung up or failed: the reader decides.
    const auto idleLimit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!m_stopping && std::chrono::steady_clock::now() < idleLimit) {
        pollfd ready{connection->socket, POLLIN, 0};
        if (::poll(&ready, 1, 200) != 0) return true;
    }
    return false;
}

bool FakeServer::ServeRequest(struct soap* connection, int port) {
    auto& capture = *static_cast<FakeServerConnection*>(connection->user);
    if (!capture.captured.empty()) {
        LogRequest(port, capture.number, capture.captured);
        capture.captured.clear();
    }
    soap_begin(connection);
    connection->keep_alive = 1;
    const int received = soap_begin_recv(connection);
    const std::string path = connection->path;
    if (FakeNodeHttp::IsNodePath(path)) {
        return ServeNodeRequest(connection, port, received);
    }
    if (received == SOAP_NO_DATA && path.rfind("/control/", 0) == 0) {
        return ServeControl(connection, path.substr(9));  // a command without body
    }
    if (path.rfind("/restoreservice/json/v1", 0) == 0) {
        return ServeRestore(connection, port, received);
    }
    const bool reporting = path.rfind("/repserv", 0) == 0;
    // The JSON endpoint also below a path, as a server address with a path gives it.
    const std::string pathOnly = path.substr(0, path.find('?'));
    const bool jsonApi = path.rfind("/jsonapi", 0) == 0 ||
                         (pathOnly.size() > 8 && pathOnly.compare(pathOnly.size() - 8, 8, "/jsonapi") == 0);
    if ((received == SOAP_OK || received == SOAP_NO_DATA) && !reporting && !jsonApi &&
        path.rfind("/manserv", 0) != 0 && path.rfind("/control/", 0) != 0) {
        FakeServerWrite(connection, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return false;
    }
    if (jsonApi && (received == SOAP_OK || received == SOAP_FORM || received == SOAP_NO_DATA)) {
        return ServeJsonApi(connection, port, received == SOAP_NO_DATA);
    }
    if (received != SOAP_OK) {
        return false;  // closed, timed out or no HTTP request
    }
    if (path.rfind("/control/", 0) == 0) {
        return ServeControl(connection, path.substr(9));
    }
    std::string action = connection->action != nullptr ? connection->action : "";
    const std::string operation = action.substr(action.rfind('/') + 1);

    FakeExchange exchange;
    exchange.port = port;
    exchange.rule = m_rules.Take(operation, port);
    if (exchange.rule) {
        switch (exchange.rule->action) {
        case FakeAction::Drop:
            return false;
        case FakeAction::Slow:
            for (int waited = 0; waited < exchange.rule->number && !m_stopping; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            break;
        case FakeAction::Trickle:
            FakeTrickle(connection, exchange.rule->number, m_stopping);
            return false;
        case FakeAction::HttpStatus:
            SendWholeReply(connection, std::to_string(exchange.rule->number) + " Fake Status", "", exchange.rule->text);
            return false;
        case FakeAction::RunOn:
        case FakeAction::RunOnChunked:
            FakeRunOnReply(connection, exchange.rule->number, exchange.rule->text,
                           exchange.rule->action == FakeAction::RunOnChunked, m_stopping);
            return false;
        case FakeAction::Raw:
            SendWholeReply(connection, "200 OK", "Content-Type: text/xml; charset=utf-8\r\n", exchange.rule->text);
            return false;
        default:
            break;
        }
    }

    std::optional<FakeReplyCapture> referring;
    if (exchange.rule && exchange.rule->action == FakeAction::Refer) referring.emplace(connection);
    // A cut reply's operation is carried out; only its reply is cut.
    std::optional<FakeReplyCapture> cutting;
    if (exchange.rule && exchange.rule->action == FakeAction::Cut) cutting.emplace(connection);
    // So is one whose reply is replaced or given a long head line.
    std::optional<FakeReplyCapture> rewriting;
    if (exchange.rule &&
        (exchange.rule->action == FakeAction::Replace || exchange.rule->action == FakeAction::LongHead)) {
        rewriting.emplace(connection);
    }
    // An annotation rewrites the answer that the other rule, if any, shaped.
    const std::optional<FakeRule> annotation = m_rules.TakeAnnotation(operation, port);
    std::optional<FakeReplyCapture> annotating;
    if (annotation && !referring && !cutting && !rewriting) annotating.emplace(connection);
    FakeManagementService management(connection, m_cloud, exchange);
    FakeReportingService reportingService(connection, m_cloud, exchange);
    soap_set_namespaces(connection, reporting ? ReportingServiceNamespaces : ManagementServiceNamespaces);
    if (soap_envelope_begin_in(connection) || soap_recv_header(connection) || soap_body_begin_in(connection)) {
        soap_send_fault(connection);
        return false;
    }
    if (connection->header != nullptr) {
        exchange.requestHadVisa = true;
        exchange.requestVisa = connection->header->common__visa;
    }
    const bool turned = exchange.rule && TurnPortBeforeAnswer(exchange.rule->action, port, connection);
    const int status = reporting ? reportingService.dispatch() : management.dispatch();
    if (status != SOAP_OK && connection->error != SOAP_OK && connection->error < SOAP_STOP) {
        soap_send_fault(connection);
    }
    if (referring) {
        const std::string reply = FakeReferringReply(referring->Bytes(), exchange.rule->text);
        referring.reset();
        // Through the runtime's own send, which speaks TLS on TLS ports.
        connection->fsend(connection, reply.data(), reply.size());
        soap_destroy(connection);
        soap_end(connection);
        return false;
    }
    if (annotating) {
        const bool editing = annotation->action == FakeAction::Edit;
        const std::string reply =
            editing ? FakeEditedReply(annotating->Bytes(), annotation->text, annotation->annotation)
                    : FakeAnnotatedReply(annotating->Bytes(), annotation->text, annotation->annotation);
        annotating.reset();
        connection->fsend(connection, reply.data(), reply.size());
        // An edited answer leaves its connection open for the next request,
        // also after a fault, which the runtime would close as its memory
        // goes.
        if (editing && !turned) connection->keep_alive = 1;
        soap_destroy(connection);
        soap_end(connection);
        return editing && !turned;
    }
    const bool keepAlive = connection->keep_alive != 0;
    soap_destroy(connection);
    soap_end(connection);
    if (cutting) {
        const std::string reply = cutting->Bytes();
        cutting.reset();
        SendCutReply(connection, reply, *exchange.rule);
        return false;
    }
    if (rewriting) {
        const std::string answer = rewriting->Bytes();
        rewriting.reset();
        const std::string reply = exchange.rule->action == FakeAction::Replace
                                      ? FakeReplacedReply(exchange.rule->text, "text/xml; charset=utf-8", exchange.rule->number)
                                      : FakeLongHeadReply(answer, *exchange.rule);
        // Through the runtime's own send, which speaks TLS on TLS ports.
        connection->fsend(connection, reply.data(), reply.size());
        return false;
    }
    return keepAlive && !turned;
}

void FakeServer::SendCutReply(struct soap* connection, const std::string& reply, const FakeRule& rule) {
    const auto [bytes, length] = rule.cutPoint == FakeCutPoint::Chunks     ? FakeChunkedCut(reply)
                                 : rule.cutPoint == FakeCutPoint::Unframed ? FakeUnframedCut(reply)
                                                                           : std::pair{reply, FakeCutLength(reply, rule.cutPoint)};
    connection->fsend(connection, bytes.data(), length);
    // The client's system has taken what was sent before the connection
    // ends: a reset must not overtake the reply's first bytes.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int unsent = 1; std::chrono::steady_clock::now() < giveUp;) {
        if (::ioctl(connection->socket, SIOCOUTQ, &unsent) != 0 || unsent == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (rule.cutEnding == FakeCutEnding::TlsClose && connection->ssl != nullptr) {
        SSL_shutdown(connection->ssl);
        return;
    }
    // No TLS close, neither now nor when the connection is freed.
    if (connection->ssl != nullptr) SSL_set_quiet_shutdown(connection->ssl, 1);
    if (rule.cutEnding != FakeCutEnding::Reset) {
        ::shutdown(connection->socket, SHUT_WR);
        return;
    }
    // Closed at once with no lingering: a reset, and no FIN before it, which
    // the runtime's own close would send first.
    const linger abort{1, 0};
    ::setsockopt(connection->socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    std::lock_guard<std::mutex> lock(m_connectionsMutex);
    m_openSockets.erase(connection->socket);
    ::close(connection->socket);
    connection->socket = SOAP_INVALID_SOCKET;
}

bool FakeServer::ServeControl(struct soap* connection, const std::string& command) {
    size_t length = 0;
    // An empty body comes back as no body at all.
    const char* body = connection->error == SOAP_NO_DATA ? nullptr : soap_http_get_body(connection, &length);
    if (body == nullptr) {
        length = 0;
    }
    std::string answer = "ok\n";
    int status = 200;
    try {
        if (command == "rule") {
            m_rules.Add(ParseFakeRule(std::string(body != nullptr ? body : "", length)));
        } else if (command == "node-reply") {
            const FakeNodeRule rule = ParseFakeNodeRule(std::string(body != nullptr ? body : "", length));
            m_nodeHttp.AddReply(rule.path, rule.reply, rule.port, rule.count);
        } else if (command == "json-result") {
            const auto [method, result] = ParseFakeJsonAnswer(std::string(body != nullptr ? body : "", length));
            m_jsonTable.Answer(method, result);
        } else if (command == "json-calls") {
            answer = m_jsonTable.CallsText();
        } else if (command == "clear") {
            m_rules.Clear();
            m_nodeHttp.Clear();
            m_jsonTable.Clear();
        } else if (command == "expire-visas") {
            m_cloud.ExpireVisas();
        } else {
            status = 404;
            answer = "unknown control command \"" + command + "\"\n";
        }
    } catch (const std::exception& error) {
        status = 400;
        answer = std::string(error.what()) + "\n";
    }
    FakeServerWrite(connection, "HTTP/1.1 " + std::to_string(status) + " Control\r\nContent-Type: text/plain\r\n"
                                "Content-Length: " + std::to_string(answer.size()) + "\r\nConnection: close\r\n\r\n" +
                                answer);
    return false;
}

bool FakeServer::ServeNodeRequest(struct soap* connection, int port, int received) {
    std::string body;
    if (received == SOAP_OK) {
        size_t length = 0;
        const char* bytes = soap_http_get_body(connection, &length);
        if (bytes != nullptr) body.assign(bytes, length);
    }
    const auto& capture = *static_cast<FakeServerConnection*>(connection->user);
    FakeNodeRequest request = ParseFakeNodeRequest(capture.captured, port);
    request.body = body;
    FakeNodeReply reply = m_nodeHttp.Serve(request);
    if (!reply.scripted && request.path == FakeHomeNodes::kPath) reply = m_homeNodes.Answer(request.query);
    if (reply.silent) FakeWaitForHangUp(connection, m_stopping);
    if (!reply.drop && !reply.silent) {
        // Through the runtime's own send, which speaks TLS on TLS ports.
        const std::string bytes = FakeNodeReplyBytes(reply);
        connection->fsend(connection, bytes.data(), bytes.size());
    }
    return false;
}

bool FakeServer::ServeJsonApi(struct soap* connection, int port, bool empty) {
    size_t length = 0;
    const char* body = empty ? nullptr : soap_http_get_body(connection, &length);
    FakeJsonApi api(m_cloud, m_rules, m_jsonTable, m_stopping);
    const FakeJsonReply reply = api.Answer(port, body != nullptr ? std::string(body, length) : std::string());
    if (reply.drop) {
        return false;
    }
    if (reply.trickleMilliseconds > 0) {
        FakeTrickle(connection, reply.trickleMilliseconds, m_stopping);
        return false;
    }
    if (reply.paceMilliseconds > 0) {
        FakePace(connection, reply.body, reply.paceKiB, reply.paceMilliseconds, m_stopping);
        return false;
    }
    TurnPortBeforeAnswer(reply.portAfterwards, port, connection);
    // Kept alive as a real service keeps it, so that a client reuses the
    // connection for its next call; on plain ports only: this fake's TLS
    // connections do not survive a reply written past the runtime.
    const bool keepAlive = connection->keep_alive != 0 && connection->ssl == nullptr && !reply.cut && !reply.longHead;
    const std::string reason = reply.status == 200 ? "OK" : "Fake Status";
    const std::string bytes = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason +
                              "\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(reply.body.size()) + "\r\nConnection: " +
                              (keepAlive ? "keep-alive" : "close") + "\r\n\r\n" + reply.body;
    if (reply.cut) {
        SendCutReply(connection, bytes, *reply.cut);
        return false;
    }
    if (reply.longHead) {
        const std::string rewritten = FakeLongHeadReply(bytes, *reply.longHead);
        connection->fsend(connection, rewritten.data(), rewritten.size());
        return false;
    }
    // Through the runtime's own send, which speaks TLS on TLS ports.
    connection->fsend(connection, bytes.data(), bytes.size());
    return keepAlive;
}

void FakeServer::LogRequest(int port, int connection, const std::string& bytes) {
    if (m_logFile.empty()) {
        return;
    }
    const size_t split = bytes.find("\r\n\r\n");
    Json::Value line;
    line["port"] = port;
    line["connection"] = connection;
    line["headers"] = bytes.substr(0, split);
    line["body"] = split == std::string::npos ? std::string() : bytes.substr(split + 4);
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    std::lock_guard<std::mutex> lock(m_logMutex);
    std::ofstream out(m_logFile, std::ios::app);
    out << Json::writeString(builder, line) << "\n";
}
