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
    static std::string Root() { return Get().nginx.Root(); }
    // A fresh folder below a location ("/files/run-7"), one per call.
    static std::string FreshFolder(const std::string& location) {
        static std::atomic<int> counter{0};
        return "/" + location + "/run-" + std::to_string(++counter);
    }

private:
    struct Peers {
        Peers() : nginx((nettest::EnsureCurl(), pki)) {}
        nettest::TestPki pki;
        nettest::NginxPeer nginx;
    };
    static Peers& Get() {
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
    subject.link = MakeWebDavLink(subject.connection, bases, subject.settings);
    subject.catalog = std::make_shared<WebDavCatalog>(subject.link);
    return subject;
}

inline std::string ReadLocal(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace webdavtest
