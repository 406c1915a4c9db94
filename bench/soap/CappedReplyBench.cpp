// Replies stopped at the 256 MiB cap, and an honest listing read to its
// end: first each by a client process of its own, whose whole peak RSS is
// the figure (the peers run in this process and are not counted), then by
// the program itself against the fake service on TLS (CappedReplyProgram.h).
//
// The hostile peer runs each reply on for 400 MiB, plain, chunked and gzip
// (inflating about 120 times where the text allows): a log-in reply whose
// visa runs on, a listing answered by a fault whose text runs on, and a
// statistics listing whose rows run on (rows as the service writes them,
// and rows of short pairs) or whose totals do (statistics pairs, as
// "cloud.monitor" reads them), and a log-in reply whose response element's
// attribute value or whose envelope's namespace name runs on. The honest listing is
// the fake service's statistics of ACCOUNTS accounts.
//
//   bench_soap_capped_reply [ACCOUNTS [client|client-honest|program|program-honest [QUINDLE]]]
//       (default 1000000 accounts, both parts, the program built beside it;
//       client-honest, program-honest: the honest listings alone)
//   bench_soap_capped_reply --client visa|attribute|namespace|fault|rows|pairs|totals|honest URL
//       (one client run)
//   bench_soap_capped_reply --serve   (the hostile peer alone, until standard input closes)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/soap/CappedReplyProgram.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "tests/fakes/FakeServer.h"

extern char** environ;

namespace {

constexpr int64_t kRunOnBytes = 400LL * 1024 * 1024;
constexpr uint32_t kClientRecords = 100000000;

double CappedBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- The hostile peer ----------------------------------------------------

const char kEnvelopeStart[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\" "
    "xmlns:mansvc-16-7-1=\"urn:zorv-com:cloud:mansvc:16.7.1\"><SOAP-ENV:Header><common:visa>";

// A reply as its start, kRunOnBytes of generated filler, and its end.
struct RunOnReply {
    std::string start;
    std::function<void(std::string&, int64_t)> fill;  // appends the filler from the given offset
    std::string end;
};

// Letters with a varying number every 800 bytes or so: deflate packs them
// about 120 to 1, where plain letters would pack a thousand to 1.
void FillText(std::string& out, int64_t offset) {
    const size_t want = 64 * 1024;
    uint32_t state = static_cast<uint32_t>(offset / 64) * 2654435761u + 1;
    while (out.size() < want) {
        state = state * 1103515245u + 12345u;
        out += std::to_string(state >> 8);
        out.append(880 + (state >> 24) % 32, 'A');
    }
}

RunOnReply VisaReply() {
    return {std::string(kEnvelopeStart) + "12-3-2-0-", FillText,
            "</common:visa></SOAP-ENV:Header><SOAP-ENV:Body><mansvc:EmptyResponse/></SOAP-ENV:Body>"
            "</SOAP-ENV:Envelope>"};
}

// A log-in reply whose response element carries an attribute value that
// runs on.
RunOnReply AttributeReply() {
    return {std::string(kEnvelopeStart) +
                "12-3-2-0-1-a-b-c-d-e</common:visa></SOAP-ENV:Header><SOAP-ENV:Body><mansvc:EmptyResponse a=\"",
            FillText, "\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>"};
}

// A log-in reply whose envelope declares a namespace whose name runs on.
RunOnReply NamespaceReply() {
    const std::string start = kEnvelopeStart;
    const size_t declarations = start.find(" xmlns:SOAP-ENV");
    return {start.substr(0, declarations) + " xmlns:n=\"urn:", FillText,
            "\"" + start.substr(declarations) +
                "12-3-2-0-1-a-b-c-d-e</common:visa></SOAP-ENV:Header><SOAP-ENV:Body><mansvc:EmptyResponse/>"
                "</SOAP-ENV:Body></SOAP-ENV:Envelope>"};
}

// A Server fault whose text runs on, answering a listing.
RunOnReply FaultReply() {
    return {std::string(kEnvelopeStart) +
                "12-3-2-0-1-a-b-c-d-e</common:visa></SOAP-ENV:Header><SOAP-ENV:Body><SOAP-ENV:Fault>"
                "<faultcode>SOAP-ENV:Server</faultcode><faultstring>",
            FillText, "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>"};
}

// Rows of growing account numbers; the same bytes for the same offset.
void FillRows(std::string& out, int64_t offset) {
    int64_t next = offset / 200 + 1;
    while (out.size() < 64 * 1024) {
        const std::string id = std::to_string(next++);
        out += "<accountStatisticsInfo><accountId>" + id +
               "</accountId><partnerId>12</partnerId><accountStatisticsInfoItem><pair><first>AccountName</first>"
               "<second>account-" +
               id + "</second></pair></accountStatisticsInfoItem></accountStatisticsInfo>";
    }
}

// Rows of eight pairs of one letter and an empty text: the reply's
// densest form in memory of those tried, each pair costing the runtime
// more than its 37 bytes of text.
void FillPairs(std::string& out, int64_t) {
    const std::string pair = "<pair><first>a</first><second/></pair>";
    std::string row = "<accountStatisticsInfo><accountStatisticsInfoItem>";
    for (int i = 0; i < 8; ++i) row += pair;
    row += "</accountStatisticsInfoItem></accountStatisticsInfo>";
    while (out.size() < 64 * 1024) out += row;
}

// Statistics pairs of one letter and one digit, as totals.
void FillTotals(std::string& out, int64_t) {
    while (out.size() < 64 * 1024) out += "<pair><first>a</first><second>1</second></pair>";
}

RunOnReply TotalsReply() {
    return {
        std::string(kEnvelopeStart) +
            "12-3-2-0-1-a-b-c-d-e</common:visa></SOAP-ENV:Header><SOAP-ENV:Body>"
            "<mansvc-16-7-1:EnumerateAccountStatisticsResponse><totalStatistics><totalStatisticsInfoItem>",
        FillTotals,
        "</totalStatisticsInfoItem></totalStatistics></mansvc-16-7-1:EnumerateAccountStatisticsResponse>"
        "</SOAP-ENV:Body></SOAP-ENV:Envelope>"};
}

RunOnReply RowsReply(void (*fill)(std::string&, int64_t)) {
    return {std::string(kEnvelopeStart) +
                "12-3-2-0-1-a-b-c-d-e</common:visa></SOAP-ENV:Header><SOAP-ENV:Body>"
                "<mansvc-16-7-1:EnumerateAccountStatisticsResponse><accountStatistics>",
            fill,
            "</accountStatistics><totalStatistics/></mansvc-16-7-1:EnumerateAccountStatisticsResponse>"
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>"};
}

bool SendAll(int socket, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Calls `piece` with the reply's bytes in order, until it returns false.
void ForEachPiece(const RunOnReply& reply, const std::function<bool(const std::string&)>& piece) {
    if (!piece(reply.start)) return;
    std::string filler;
    for (int64_t done = 0; done < kRunOnBytes; done += static_cast<int64_t>(filler.size())) {
        filler.clear();
        reply.fill(filler, done);
        if (!piece(filler)) return;
    }
    piece(reply.end);
}

int64_t ReplySize(const RunOnReply& reply) {
    int64_t size = 0;
    ForEachPiece(reply, [&](const std::string& piece) {
        size += static_cast<int64_t>(piece.size());
        return true;
    });
    return size;
}

std::string Gzipped(const RunOnReply& reply) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY);
    std::string packed;
    const auto feed = [&](const std::string& piece, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        stream.avail_in = static_cast<uInt>(piece.size());
        do {
            char out[65536];
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, flush);
            packed.append(out, sizeof out - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    ForEachPiece(reply, [&](const std::string& piece) {
        feed(piece, Z_NO_FLUSH);
        return true;
    });
    feed(std::string(), Z_FINISH);
    deflateEnd(&stream);
    return packed;
}

const char kHead[] = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n";

void SendPlain(int socket, const RunOnReply& reply, int64_t size) {
    const std::string head = std::string(kHead) + "Content-Length: " + std::to_string(size) + "\r\n\r\n";
    if (!SendAll(socket, head.data(), head.size())) return;
    ForEachPiece(reply, [&](const std::string& piece) { return SendAll(socket, piece.data(), piece.size()); });
}

void SendChunked(int socket, const RunOnReply& reply) {
    const std::string head = std::string(kHead) + "Transfer-Encoding: chunked\r\n\r\n";
    if (!SendAll(socket, head.data(), head.size())) return;
    char size[32];
    bool whole = true;
    ForEachPiece(reply, [&](const std::string& piece) {
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        whole = SendAll(socket, size, std::strlen(size)) && SendAll(socket, piece.data(), piece.size()) &&
                SendAll(socket, "\r\n", 2);
        return whole;
    });
    if (whole) SendAll(socket, "0\r\n\r\n", 5);
}

void SendGzip(int socket, const std::string& packed) {
    const std::string head = std::string(kHead) + "Content-Encoding: gzip\r\nContent-Length: " +
                             std::to_string(packed.size()) + "\r\n\r\n";
    if (SendAll(socket, head.data(), head.size())) SendAll(socket, packed.data(), packed.size());
}

// The request's path and body, or false when the client left first.
bool ReadRequest(int socket, std::string& path, std::string& body) {
    std::string bytes;
    char buffer[65536];
    size_t headEnd;
    while ((headEnd = bytes.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    const size_t space = bytes.find(' ');
    path = bytes.substr(space + 1, bytes.find(' ', space + 1) - space - 1);
    size_t length = 0;
    const size_t field = bytes.find("Content-Length: ");
    if (field != std::string::npos && field < headEnd) length = std::strtoul(bytes.c_str() + field + 16, nullptr, 10);
    body = bytes.substr(headEnd + 4);
    while (body.size() < length) {
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        body.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

// Answers "/KIND/FORM" (KIND: visa, attribute, namespace, fault, rows, pairs,
// totals; FORM: plain, chunked, gzip) with the run-on reply of that kind and form, one connection a
// thread.
class RunOnPeer {
public:
    RunOnPeer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("peer");
            std::exit(1);
        }
        m_port = ntohs(address.sin_port);
        for (const auto& [name, reply] :
             {std::pair{"visa", VisaReply()}, std::pair{"attribute", AttributeReply()},
              std::pair{"namespace", NamespaceReply()}, std::pair{"fault", FaultReply()},
              std::pair{"rows", RowsReply(FillRows)}, std::pair{"pairs", RowsReply(FillPairs)},
              std::pair{"totals", TotalsReply()}}) {
            Kind& kind = m_kinds[name];
            kind.reply = reply;
            kind.size = ReplySize(reply);
            kind.packed = Gzipped(reply);
        }
        m_accepting = std::thread([this] { Accept(); });
    }
    ~RunOnPeer() {
        m_stopping = true;
        m_accepting.join();
        for (std::thread& connection : m_connections) connection.join();
        ::close(m_listener);
    }

    int Port() const { return m_port; }
    int Requests() const { return m_requests; }
    // How many times the gzip form of the kind inflates.
    double Inflation(const std::string& kind) const {
        const Kind& found = m_kinds.at(kind);
        return static_cast<double>(found.size) / static_cast<double>(found.packed.size());
    }

private:
    struct Kind {
        RunOnReply reply;
        int64_t size = 0;
        std::string packed;
    };

    void Accept() {
        while (!m_stopping) {
            pollfd wait{m_listener, POLLIN, 0};
            if (::poll(&wait, 1, 200) <= 0) continue;
            const int socket = ::accept(m_listener, nullptr, nullptr);
            if (socket < 0) continue;
            m_connections.emplace_back([this, socket] { Serve(socket); });
        }
    }

    void Serve(int socket) {
        std::string path, body;
        while (!m_stopping && ReadRequest(socket, path, body)) {
            ++m_requests;
            const size_t slash = path.find('/', 1);
            const auto found = m_kinds.find(path.substr(1, slash == std::string::npos ? slash : slash - 1));
            if (found == m_kinds.end()) break;
            const Kind& kind = found->second;
            if (path.find("/gzip") != std::string::npos) {
                SendGzip(socket, kind.packed);
            } else if (path.find("/chunked") != std::string::npos) {
                SendChunked(socket, kind.reply);
            } else {
                SendPlain(socket, kind.reply, kind.size);
            }
        }
        ::close(socket);
    }

    int m_listener = -1;
    int m_port = 0;
    std::map<std::string, Kind> m_kinds;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_requests{0};
    std::thread m_accepting;
    std::vector<std::thread> m_connections;
};

// ---- The client, in a process of its own ---------------------------------

std::string Shortened(const std::string& text) { return text.size() > 160 ? text.substr(0, 160) + "..." : text; }

int RunClient(const std::string& kind, const std::string& url) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto start = std::chrono::steady_clock::now();
    std::string outcome;
    try {
        if (kind == "visa" || kind == "attribute" || kind == "namespace") {
            SoapManagementServiceSession session(url, "Acme", "admin", "secret", "Quindle", [] {}, 0,
                                                 BrandingIdentityPair(), SessionOptions(), 5, false);
            std::string authId;
            UserInfo user;
            session.Login("Acme", "admin", "secret", authId, user);
            outcome = "logged in with a visa of " + std::to_string(session.GetCurrentVisa().size()) + " bytes";
        } else {
            std::unique_ptr<SoapManagementServiceSession> session;
            if (kind == "honest") {
                session = std::make_unique<SoapManagementServiceSession>(
                    url, "Acme", "admin", "secret", "Quindle", [] {}, 0, BrandingIdentityPair(), SessionOptions(), 5,
                    false);
                std::string authId;
                UserInfo user;
                session->Login("Acme", "admin", "secret", authId, user);
            } else {
                session = std::make_unique<SoapManagementServiceSession>(
                    SoapManagementServiceSession::WithVisa{}, url, "12-3-2-0-1-a-b-c-d-e", "Quindle", [] {}, 0,
                    BrandingIdentityPair(), SessionOptions(), 5);
            }
            AccountStatisticsQuery query;
            query.PartnerId = 12;
            query.RecordsCount = kClientRecords;
            Settings totals;
            auto rows = session->EnumerateAccountStatistics(query, totals);
            AccountStatisticsInfo row;
            long count = 0;
            while (rows->Next(row)) ++count;
            outcome = std::to_string(count) + " records";
        }
    } catch (const std::exception& failure) {
        outcome = std::string("failed: ") + Shortened(failure.what());
    }
    std::printf("  %s in %.2f s\n", outcome.c_str(), CappedBenchSeconds(start));
    return 0;
}

// Runs one client process and prints its whole peak.
void MeasureClient(const std::string& label, const std::string& kind, const std::string& url) {
    std::printf("%s\n", label.c_str());
    std::fflush(stdout);
    std::vector<std::string> arguments{"bench_soap_capped_reply", "--client", kind, url};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double processor = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("  whole process peak RSS %.1f MiB, %.2f s of processor time (exit %d)\n", usage.ru_maxrss / 1024.0,
                processor, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--client") return RunClient(argv[2], argv[3]);
    if (argc == 2 && std::string(argv[1]) == "--serve") {
        // The hostile peer alone, for a client run by hand, until standard input closes.
        std::signal(SIGPIPE, SIG_IGN);
        RunOnPeer peer;
        std::printf("port %d\n", peer.Port());
        std::fflush(stdout);
        for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        }
        return 0;
    }
    const int accounts = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const std::string part = argc > 2 ? argv[2] : "";
    std::signal(SIGPIPE, SIG_IGN);
    if (part == "program" || part == "program-honest") {
        MeasureProgramReplies(argc > 3 ? argv[3] : QUINDLE_PROGRAM, accounts, part == "program");
        return 0;
    }
    if (part != "client-honest") {
        RunOnPeer peer;
        const std::string base = "http://127.0.0.1:" + std::to_string(peer.Port());
        const char* const kinds[] = {"visa", "attribute", "namespace", "fault", "rows", "pairs", "totals"};
        std::printf("gzip forms inflate:");
        for (const char* kind : kinds) std::printf(" %s %.0f times", kind, peer.Inflation(kind));
        std::printf("\n");
        for (const char* kind : kinds) {
            for (const char* form : {"plain", "chunked", "gzip"}) {
                const int before = peer.Requests();
                MeasureClient(std::string(kind) + " running on, " + form, kind, base + "/" + kind + "/" + form);
                std::printf("  requests: %d\n", peer.Requests() - before);
            }
        }
    }
    FakeServerOptions options;
    options.plainPorts = 1;
    FakeServer server(options);
    for (int i = 0; i < accounts; ++i) {
        FakeAccount account;
        account.name = "account-" + std::to_string(i);
        account.partnerId = 12;
        server.Cloud().AddAccount(account);
    }
    MeasureClient("honest listing of " + std::to_string(accounts) + " accounts", "honest",
                  "http://127.0.0.1:" + std::to_string(server.PlainPorts()[0]) + "/manserv");
    if (part.empty()) MeasureProgramReplies(QUINDLE_PROGRAM, accounts);
    return 0;
}
