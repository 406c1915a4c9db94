/*
 * Shared fixtures for the WebDAV tests: one nginx peer with its test PKI, built on first use and
 * shared by all tests in the process, and folder names that keep tests apart on it. Factories wire
 * HttpConnectionSettings, a CurlHttpRequest, a WebDavLink and a WebDavCatalog together.
 * RecordingRequest can sit between the link and the real request to log each request with its
 * status. ScriptedWebDavPeer runs a separate Python responder and finds its port through a file
 * the responder writes.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "net/http/CurlHttpRequest.h"
#include "storage/webdav/WebDavCatalog.h"
#include "tests/net/NetTestSupport.h"

namespace webdavtest {

// One nginx for a test process, stopped at exit; its trees are told apart
// by folder names.
class SharedNginx {
public:
    static nettest::NginxPeer& Peer() { return Get().nginx; }
    static const nettest::TestPki& Pki() { return Get().pki; }
    static std::string Root() { return Get().nginx.Root(); }
    // A fresh folder below a location ("/files/run-7"), one per call.
    static std::string FreshFolder(const std::string& location) {
        // Atomic, so tests running at once still get distinct names; one count serves every
        // location, so numbers can skip within one location.
        static std::atomic<int> counter{0};
        return "/" + location + "/run-" + std::to_string(++counter);
    }

private:
    struct Peers {
        // The comma operator makes EnsureCurl run before nginx is built; pki is declared first, so
        // it is already built when nginx receives it.
        Peers() : nginx((nettest::EnsureCurl(), pki)) {}
        nettest::TestPki pki;
        nettest::NginxPeer nginx;
    };
    static Peers& Get() {
        // A function-local static is built on the first call, and only once even across threads.
        static Peers peers;
        return peers;
    }
};

inline std::string HttpBase(const std::string& path) {
    return nettest::NginxPeer::Url(SharedNginx::Peer().http, path, false);
}

struct WebDavSubject {
    std::shared_ptr<HttpConnectionSettings> settings;
    std::shared_ptr<CurlHttpRequest> connection;
    std::shared_ptr<WebDavCatalog> catalog;
    WebDavLink link;
};

inline WebDavSubject MakeWebDav(const std::vector<std::string>& bases, const std::string& user = "",
                                const std::string& password = "") {
    WebDavSubject subject;
    subject.settings = std::make_shared<HttpConnectionSettings>(ProxySettings(), BrandingIdentityPair(), false,
                                                                ClientCertificateFiles());
    subject.connection = std::make_shared<CurlHttpRequest>(subject.settings, TlsVerificationMode::NoVerification,
                                                           std::set<std::string>(), user, password,
                                                           Fraction(0, 1), true);
    // The link gets every base address, and the catalog is built on that link.
    subject.link = MakeWebDavLink(subject.connection, bases, subject.settings);
    subject.catalog = std::make_shared<WebDavCatalog>(subject.link);
    return subject;
}

}  // namespace webdavtest

namespace webdavtest {

// Forwards to a real request object and records "METHOD path [range]" of
// every request, with the Destination of a MOVE.
class RecordingRequest : public IHttpRequest {
public:
    explicit RecordingRequest(std::shared_ptr<IHttpRequest> inner) : m_inner(std::move(inner)) {}

    void Abort() override { m_inner->Abort(); }
    HttpResponse& Perform(HttpResponse& response, const HttpRequest& request, IHttpBodySource& body,
                          IHttpResponseSink& sink, bool includeHeadersInBody) override {
        const Uri uri = Uri::Parse(request.GetUrl());
        std::string line = HttpMethodName(request.GetMethod()) + " " + uri.Path;
        const HttpHeaderMap headers = request.GetHeaders();
        for (const auto& [name, value] : headers) {
            // Only these three headers are logged, as name=value; a Destination is logged by its
            // path after "->".
            if (name == "Range" || name == "Content-Length" || name == "Overwrite") line += " " + name + "=" + value;
            if (name == "Destination") line += " -> " + Uri::Parse(value).Path;
        }
        // The line is stored only after the inner Perform returns, so it carries the status; a
        // request whose Perform throws is not recorded.
        m_inner->Perform(response, request, body, sink, includeHeadersInBody);
        requests.push_back(line + " : " + std::to_string(response.m_statusCode));
        return response;
    }

    // Public, so tests can clear it between steps and compare it whole.
    std::vector<std::string> requests;

private:
    std::shared_ptr<IHttpRequest> m_inner;
};

// A catalog whose connection records its requests.
struct RecordedWebDav {
    std::shared_ptr<RecordingRequest> recorder;
    std::shared_ptr<WebDavCatalog> catalog;
};

inline RecordedWebDav MakeRecordedWebDav(const std::string& base) {
    WebDavSubject subject = MakeWebDav({base});
    RecordedWebDav recorded;
    // The recorder holds the real connection, so the connection stays alive once subject goes; the
    // catalog gets a new link built on the recorder, and subject's own catalog is dropped.
    recorded.recorder = std::make_shared<RecordingRequest>(subject.connection);
    recorded.catalog = std::make_shared<WebDavCatalog>(MakeWebDavLink(recorded.recorder, {base}, subject.settings));
    return recorded;
}

}  // namespace webdavtest

namespace webdavtest {

// tests/fakes/webdav_responder.py: fixed PROPFIND replies, hostile names.
class ScriptedWebDavPeer {
public:
    ScriptedWebDavPeer() {
        nettest::EnsureCurl();
        const std::string portFile = m_folder.File("ports");
        m_process = std::make_unique<nettest::PeerProcess>(
            std::vector<std::string>{"python3", std::string(QUINDLE_SOURCE_DIR) + "/tests/fakes/webdav_responder.py",
                                     portFile},
            m_folder.File("peer.log"));
        // Polls every 20 ms, for up to 60 seconds, until the responder has written its ports file.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(portFile) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream ports(portFile);
        std::string role;
        // The file starts with a role word, then the port.
        ports >> role >> m_port;
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    // Declared before m_process, so the folder exists when the process is started with its files,
    // and is removed only after the process is destroyed.
    testsupport::TempFolder m_folder;
    std::unique_ptr<nettest::PeerProcess> m_process;
    int m_port = 0;
};

}  // namespace webdavtest
