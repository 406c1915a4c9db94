#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "net/http/CurlHttpClient.h"
#include "net/http/TextRequests.h"
#include "tests/net/NetTestSupport.h"

namespace {

using nettest::NginxPeer;

// HTTPS through tinyproxy (CONNECT with basic authentication) and
// microsocks (SOCKS5): the tunnel keeps TLS, and its verification, end to end.
class HttpProxyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        nettest::EnsureCurl();
        if (!nettest::ProxyPeers::Installed()) return;
        s_pki = new nettest::TestPki();
        s_nginx = new NginxPeer(*s_pki);
        s_proxies = new nettest::ProxyPeers();
    }
    static void TearDownTestSuite() {
        delete s_proxies;
        delete s_nginx;
        delete s_pki;
    }
    void SetUp() override {
        if (s_proxies == nullptr) {
            GTEST_SKIP()
                << "tinyproxy and microsocks are not installed (scripts/bootstrap installs them)";
        }
    }

    // The status served, or "failed <code>".
    std::string Fetch(const ProxySettings& proxy, int port, bool trustCa) {
        auto settings = std::make_shared<HttpConnectionSettings>(
            proxy, BrandingIdentityPair{trustCa ? s_pki->CaPem() : "", ""}, false,
            ClientCertificateFiles());
        CurlHttpClient client(settings, {}, TlsVerificationMode::TrustedCertificates);
        auto object = client.CreateRequest("", "", Fraction(0, 1), true);
        std::string reply;
        HttpResponse response;
        try {
            GetTextWithHeaders(*object, NginxPeer::Url(port, "/files/hello.txt", true), {}, reply,
                               response);
        } catch (const Exception& e) {
            return "failed " + std::to_string(e.Code());
        }
        if (response.m_statusCode == 200 && reply != NginxPeer::HelloText()) return "wrong body";
        return std::to_string(response.m_statusCode);
    }

    static ProxySettings Proxy(ProxyType type, int port, const std::string& user,
                               const std::string& password) {
        ProxySettings proxy;
        proxy.m_type = type;
        proxy.m_address = "127.0.0.1";
        proxy.m_port = port;
        proxy.m_userName = user;
        proxy.m_password = password;
        return proxy;
    }

    static nettest::TestPki* s_pki;
    static NginxPeer* s_nginx;
    static nettest::ProxyPeers* s_proxies;
};

nettest::TestPki* HttpProxyTest::s_pki = nullptr;
NginxPeer* HttpProxyTest::s_nginx = nullptr;
nettest::ProxyPeers* HttpProxyTest::s_proxies = nullptr;

TEST_F(HttpProxyTest, EachProxyKindCarriesAVerifiedTlsConnection) {
    struct Case {
        const char* name;
        ProxySettings proxy;
        bool trustCa;
        std::string expected;
    };
    const int http = s_proxies->httpProxy;
    const int socks = s_proxies->socks;
    const std::vector<Case> cases{
        {"HTTP proxy", Proxy(ProxyType::HTTP, http, "proxyuser", "proxypass"), true, "200"},
        {"HTTP proxy, unknown issuer", Proxy(ProxyType::HTTP, http, "proxyuser", "proxypass"),
         false, "failed 101"},
        // tinyproxy refuses the tunnel (407): no connection.
        {"HTTP proxy, wrong password", Proxy(ProxyType::HTTP, http, "proxyuser", "wrong"), true,
         "failed 101"},
        {"HTTP proxy, no credentials", Proxy(ProxyType::HTTP, http, "", ""), true, "failed 101"},
        {"SOCKS5", Proxy(ProxyType::SOCKS5, socks, "", ""), true, "200"},
        {"SOCKS5, unknown issuer", Proxy(ProxyType::SOCKS5, socks, "", ""), false, "failed 101"},
        {"SOCKS4", Proxy(ProxyType::SOCKS4, socks, "", ""), true, "failed 101"},
        {"proxy not listening", Proxy(ProxyType::HTTP, FreeLoopbackPort(), "", ""), true,
         "failed 209"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fetch(c.proxy, s_nginx->https, c.trustCa), c.expected) << c.name;
    }
}

}  // namespace
