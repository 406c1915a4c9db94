#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/logging/Logger.h"
#include "net/http/CurlInitializer.h"
#include "net/http/IHttpClient.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/core/logging/TlsTestSupport.h"
#include "tests/core/util/PortStartSupport.h"

namespace nettest {

// libcurl is initialised once for the test process, as the program entry does.
inline void EnsureCurl() { static CurlInitializer initializer; }

// True when a connection to the loopback port is accepted now.
inline bool PortAnswers(int port) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return connected;
}

// True once something listens on the loopback port (waits up to 60 s).
inline bool WaitForPort(int port) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (PortAnswers(port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A child process that is killed with the fixture.
class PeerProcess {
public:
    PeerProcess(const std::vector<std::string>& arguments, const std::string& logFile) {
        ProcessStartInfo request;
        request.arguments = arguments;
        request.redirectionMask = ProcessStreamFlag::Output | ProcessStreamFlag::Error;
        request.redirectionFiles[ProcessStreamFlag::Output] = logFile;
        request.redirectionFiles[ProcessStreamFlag::Error] = logFile;
        m_process = ProcessManager().StartProcess(request);
    }
    ~PeerProcess() {
        m_process->Kill();
        m_process->WaitForExit();
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool Running() const { return m_process->IsRunning(); }
    uint32_t Id() const { return m_process->GetProcessId(); }

private:
    std::shared_ptr<IProcess> m_process;
};

// A peer program serving on loopback ports picked for it.
struct StartedPeer {
    std::unique_ptr<PeerProcess> process;
    std::vector<int> ports;
};

// A peer program's command line and the file its output goes to.
struct PeerCommand {
    std::vector<std::string> arguments;
    std::string logFile;
};

// Starts the peer program that `command` names for the ports given, on
// `count` fresh loopback ports, and returns once the program itself
// listens on every one of them. A start whose program ended saying
// `portTakenText` (another program had a port) is made again on fresh
// ports; any other failure throws std::runtime_error with the program's
// output.
inline StartedPeer StartPeerOnFreshPorts(size_t count,
                                         const std::function<PeerCommand(const std::vector<int>&)>& command,
                                         const std::string& portTakenText = "Address already in use",
                                         const portstart::PortPicker& pick = FreeLoopbackPort) {
    StartedPeer started;
    started.ports = portstart::StartOnFreshPorts(
        count,
        [&](const std::vector<int>& ports) {
            const PeerCommand line = command(ports);
            const portstart::LogsFromNow logs({line.logFile});
            auto process = std::make_unique<PeerProcess>(line.arguments, line.logFile);
            const portstart::Attempt attempt = portstart::AwaitStart(
                [&] {
                    return std::all_of(ports.begin(), ports.end(), [&](int port) {
                        return portstart::ListensOnLoopbackPort(process->Id(), port);
                    });
                },
                [&] { return !process->Running(); }, logs, portTakenText);
            if (attempt.outcome == portstart::Attempt::Outcome::Serving) started.process = std::move(process);
            return attempt;
        },
        pick);
    return started;
}

// A test CA, the certificates it issues and a few that it does not, as
// PEM files in one folder.
struct TestPki {
    TestPki()
        : caKey(NewKey()),
          serverKey(NewKey()),
          clientKey(NewKey()),
          selfKey(NewKey()),
          ca(NewCertificate({"Quindle Test CA", "", true}, caKey.get())),
          server(NewCertificate({}, serverKey.get(), ca.get(), caKey.get())),
          client(NewCertificate({"quindle-client", ""}, clientKey.get(), ca.get(), caKey.get())),
          self(NewCertificate({}, selfKey.get())),
          wrongHost(NewCertificate({"elsewhere.example", "DNS:elsewhere.example"}, serverKey.get(),
                                   ca.get(), caKey.get())) {
        Write("ca.pem", CertificatePem(ca.get()));
        Write("server.pem", CertificatePem(server.get()));
        Write("server.key", PrivateKeyPem(serverKey.get()));
        Write("client.pem", CertificatePem(client.get()));
        Write("client.key", PrivateKeyPem(clientKey.get()));
        Write("self.pem", CertificatePem(self.get()));
        Write("self.key", PrivateKeyPem(selfKey.get()));
        Write("wrong.pem", CertificatePem(wrongHost.get()));
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder.File(name)) << text;
    }
    std::string File(const std::string& name) const { return folder.File(name); }
    std::string CaPem() const { return CertificatePem(ca.get()); }

    testsupport::TempFolder folder;
    KeyPointer caKey, serverKey, clientKey, selfKey;
    X509Pointer ca, server, client, self, wrongHost;
};

// True when nginx, started as process `processId` with "daemon off;
// master_process off;", serves: nginx writes its pid file only once it
// listens on every port of its configuration (and ends when a bind fails),
// so a pid file naming the process is its word; the ports answer too.
inline bool NginxServes(const std::string& pidFile, uint32_t processId, const std::vector<int>& ports) {
    std::ifstream file(pidFile);
    uint32_t written = 0;
    if (!(file >> written) || written != processId) return false;
    return std::all_of(ports.begin(), ports.end(), PortAnswers);
}

// Starts Debian's nginx on loopback under a private prefix (temporary
// files and logs there too) with the server blocks that `servers` writes
// for `portCount` fresh loopback ports (and does whatever else the ports
// need), after any lines of the http block. Returns once nginx serves on
// every port, with the ports it serves on: a port that another program
// took before nginx could bind it costs a start on fresh ports. Throws
// std::runtime_error with nginx's error log when it never served.
inline StartedPeer StartNginx(const std::string& prefix, const std::string& httpLines, size_t portCount,
                              const std::function<std::string(const std::vector<int>&)>& servers,
                              const portstart::PortPicker& pick = FreeLoopbackPort) {
    std::filesystem::create_directories(prefix + "/logs");
    const std::string pidFile = prefix + "/nginx.pid";
    StartedPeer started;
    started.ports = portstart::StartOnFreshPorts(
        portCount,
        [&](const std::vector<int>& ports) {
            std::ofstream(prefix + "/nginx.conf")
                << "load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;\n"
                << "worker_processes 1; daemon off; master_process off;\n"
                << "pid " << pidFile << ";\n"
                << "error_log " << prefix << "/logs/error.log;\n"
                << "events { worker_connections 256; }\n"
                << "http {\n"
                << "  access_log off; client_max_body_size 0;\n"
                << httpLines << "  client_body_temp_path " << prefix << "/body;\n"
                << "  proxy_temp_path " << prefix << "/proxy; fastcgi_temp_path " << prefix << "/fastcgi;\n"
                << "  uwsgi_temp_path " << prefix << "/uwsgi; scgi_temp_path " << prefix << "/scgi;\n"
                << servers(ports) << "}\n";
            const portstart::LogsFromNow logs({prefix + "/logs/error.log", prefix + "/logs/console.log"});
            auto process = std::make_unique<PeerProcess>(
                std::vector<std::string>{"/usr/sbin/nginx", "-p", prefix, "-c", prefix + "/nginx.conf"},
                prefix + "/logs/console.log");
            const portstart::Attempt attempt =
                portstart::AwaitStart([&] { return NginxServes(pidFile, process->Id(), ports); },
                                      [&] { return !process->Running(); }, logs);
            if (attempt.outcome == portstart::Attempt::Outcome::Serving) started.process = std::move(process);
            return attempt;
        },
        pick);
    return started;
}

// Debian's nginx on loopback with a private prefix: plain HTTP, HTTPS with
// a certificate of the test CA, HTTPS that asks for a client certificate,
// and HTTPS with a self-signed and with a wrong-host certificate. WebDAV
// under /files/, basic authentication under /private/.
class NginxPeer {
public:
    explicit NginxPeer(const TestPki& pki) {
        const std::string prefix = m_folder.Path();
        for (const char* name : {"logs", "www/files", "www/private", "www/strict", "www/secure"}) {
            std::filesystem::create_directories(prefix + "/" + name);
        }
        std::ofstream(prefix + "/htpasswd") << "quindle:{PLAIN}s3cret\n";
        std::ofstream(prefix + "/www/files/hello.txt") << HelloText();
        std::ofstream(prefix + "/www/private/note.txt") << "private note\n";
        {
            std::ofstream big(prefix + "/www/files/range.bin", std::ios::binary);
            for (int i = 0; i < 1000; ++i) big.put(static_cast<char>('a' + i % 26));
        }
        std::ofstream(prefix + "/locations.conf")
            << "root " << prefix << "/www;\n"
            << "location /files/ { dav_methods PUT DELETE MKCOL COPY MOVE;\n"
            << "  dav_ext_methods PROPFIND OPTIONS; create_full_put_path on; }\n"
            << "location /private/ { auth_basic \"test\"; auth_basic_user_file " << prefix
            << "/htpasswd; }\n"
            << "location = /headers { default_type text/plain; return 200 "
            << "\"$http_user_agent|$http_x_application_info|$http_host|$http_accept_encoding|"
               "$http_expect|$http_x_extra\"; }\n"
            << "location = /errorcode { add_header x-errorcode 1802 always;\n"
            << "  add_header x-errormessage \"Node says no\" always; return 409; }\n"
            << "location = /redirect { return 302 /files/hello.txt; }\n"
            << "location = /status/401 { return 401; }\n"
            << "location = /status/404 { return 404; }\n"
            << "location = /status/500 { return 500 \"server body\"; }\n"
            << "location = /status/502 { return 502; }\n"
            << "location = /status/503 { return 503; }\n"
            // WebDAV without parent creation, WebDAV behind basic
            // authentication, and trees whose every request fails.
            << "location /strict/ { dav_methods PUT DELETE MKCOL COPY MOVE;\n"
            << "  dav_ext_methods PROPFIND OPTIONS; }\n"
            << "location /secure/ { auth_basic \"test\"; auth_basic_user_file " << prefix
            << "/htpasswd;\n  dav_methods PUT DELETE MKCOL COPY MOVE; dav_ext_methods PROPFIND OPTIONS;\n"
            << "  create_full_put_path on; }\n"
            << "location /busy/ { return 503; }\n"
            << "location /gateway/ { return 502; }\n"
            << "location /broken/ { return 500; }\n";
        const auto tls = [&](const std::string& certificate, const std::string& key) {
            return "ssl_certificate " + pki.File(certificate) + "; ssl_certificate_key " +
                   pki.File(key) + "; ";
        };
        const std::string locations = "include " + prefix + "/locations.conf; ";
        const auto listen = [](int port) { return "  server { listen 127.0.0.1:" + std::to_string(port); };
        StartedPeer started = StartNginx(
            prefix,
            "  types { text/plain txt; } default_type application/octet-stream;\n"
            "  gzip on; gzip_types text/plain; gzip_min_length 1;\n",
            5, [&](const std::vector<int>& ports) {
                return listen(ports[0]) + "; " + locations + "}\n" + listen(ports[1]) + " ssl; " +
                       tls("server.pem", "server.key") + locations + "}\n" + listen(ports[2]) + " ssl; " +
                       tls("server.pem", "server.key") + "ssl_client_certificate " + pki.File("ca.pem") +
                       "; ssl_verify_client on; " + locations + "}\n" + listen(ports[3]) + " ssl; " +
                       tls("self.pem", "self.key") + locations + "}\n" + listen(ports[4]) + " ssl; " +
                       tls("wrong.pem", "server.key") + locations + "}\n";
            });
        m_process = std::move(started.process);
        http = started.ports[0];
        https = started.ports[1];
        mutualTls = started.ports[2];
        selfSigned = started.ports[3];
        wrongHost = started.ports[4];
    }

    static std::string HelloText() {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "Hello from the test nginx, line " + std::to_string(i) + "\n";
        return text;
    }
    std::string Root() const { return m_folder.File("www"); }
    static std::string Url(int port, const std::string& path, bool secure) {
        return std::string(secure ? "https" : "http") + "://localhost:" + std::to_string(port) +
               path;
    }

    // The ports nginx serves on.
    int http = 0;
    int https = 0;
    int mutualTls = 0;
    int selfSigned = 0;
    int wrongHost = 0;

private:
    testsupport::TempFolder m_folder;
    std::unique_ptr<PeerProcess> m_process;
};

// tests/fakes/http_responder.py: broken, silent and dropping peers.
class ResponderPeer {
public:
    ResponderPeer() {
        const std::string portFile = m_folder.File("ports");
        m_process = std::make_unique<PeerProcess>(
            std::vector<std::string>{
                "python3", std::string(QUINDLE_SOURCE_DIR) + "/tests/fakes/http_responder.py",
                portFile},
            m_folder.File("responder.log"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(portFile) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream ports(portFile);
        std::string role;
        int port = 0;
        while (ports >> role >> port) m_ports[role] = port;
    }
    int Port(const std::string& role) const {
        const auto found = m_ports.find(role);
        return found == m_ports.end() ? 0 : found->second;
    }

private:
    testsupport::TempFolder m_folder;
    std::unique_ptr<PeerProcess> m_process;
    std::map<std::string, int> m_ports;
};

// Debian's tinyproxy (CONNECT with basic authentication) and microsocks (SOCKS5).
class ProxyPeers {
public:
    ProxyPeers() {
        // tinyproxy says only this when its port is taken.
        StartedPeer tinyproxy = StartPeerOnFreshPorts(
            1,
            [&](const std::vector<int>& ports) {
                std::ofstream(m_folder.File("tinyproxy.conf"))
                    << "Port " << ports[0] << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 50\n"
                    << "Allow 127.0.0.1\nBasicAuth proxyuser proxypass\nLogLevel Info\n"
                    << "LogFile \"" << m_folder.File("tinyproxy.log") << "\"\n"
                    << "PidFile \"" << m_folder.File("tinyproxy.pid") << "\"\n";
                return PeerCommand{{"/usr/bin/tinyproxy", "-d", "-c", m_folder.File("tinyproxy.conf")},
                                   m_folder.File("tinyproxy.out")};
            },
            "Could not create listening sockets");
        m_tinyproxy = std::move(tinyproxy.process);
        httpProxy = tinyproxy.ports[0];
        StartedPeer microsocks = StartPeerOnFreshPorts(1, [&](const std::vector<int>& ports) {
            return PeerCommand{{"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", std::to_string(ports[0])},
                               m_folder.File("microsocks.out")};
        });
        m_microsocks = std::move(microsocks.process);
        socks = microsocks.ports[0];
    }
    static bool Installed() {
        return std::filesystem::exists("/usr/bin/tinyproxy") &&
               std::filesystem::exists("/usr/bin/microsocks");
    }

    int httpProxy = 0;
    int socks = 0;

private:
    testsupport::TempFolder m_folder;
    std::unique_ptr<PeerProcess> m_tinyproxy;
    std::unique_ptr<PeerProcess> m_microsocks;
};

// Collects what a logger writes while alive, at every level.
class LoggerCapture {
public:
    explicit LoggerCapture(ILogger& logger)
        : m_logger(static_cast<Logger&>(logger)), m_previousLevel(m_logger.GetLevel()) {
        m_logger.SetLevel(0);
        m_logger.SetSink([this](int32_t, const std::string& text) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_texts.push_back(text);
        });
    }
    ~LoggerCapture() {
        m_logger.SetSink(nullptr);
        m_logger.SetLevel(m_previousLevel);
    }
    std::vector<std::string> Texts() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }
    std::string Joined() const {
        std::string all;
        for (const std::string& text : Texts()) all += text + "\n";
        return all;
    }

private:
    Logger& m_logger;
    int32_t m_previousLevel;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

// Keeps what arrives.
class CollectingSink : public IHttpResponseSink {
public:
    void OnStatus(int32_t status, const std::string&) override { statuses.push_back(status); }
    void OnHeader(const std::string& name, const std::string& value) override {
        headers.emplace_back(name, value);
    }
    size_t OnData(const char* data, size_t size) override {
        body.append(data, size);
        return size;
    }
    std::vector<int32_t> statuses;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

}  // namespace nettest

#include "net/http/HttpHeadersPatcher.h"

namespace nettest {

// "User-Agent" as the program entry sets it, once per test process.
inline void EnsureUserAgent() {
    static const bool added = [] {
        HttpHeadersPatcher::Instance().SetApplicationKind(2);
        return true;
    }();
    (void)added;
}

}  // namespace nettest
