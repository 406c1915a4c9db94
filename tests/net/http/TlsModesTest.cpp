#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "net/http/CurlHttpClient.h"
#include "net/http/TextRequests.h"
#include "tests/net/NetTestSupport.h"

namespace {

using nettest::CollectingSink;
using nettest::NginxPeer;

// Each TLS mode against servers with good, unknown, self-signed and
// wrong-host certificates: verification is never switched off.
class TlsModesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        nettest::EnsureCurl();
        s_pki = new nettest::TestPki();
        s_nginx = new NginxPeer(*s_pki);
    }
    static void TearDownTestSuite() {
        delete s_nginx;
        delete s_pki;
    }

    // The status served, or "failed <code>" for a transfer failure.
    std::string Fetch(TlsVerificationMode mode, int port, bool trustCa, bool clientCertificate,
                      std::set<std::string> pins = {}, ProxySettings proxy = {}) {
        ClientCertificateFiles files;
        if (clientCertificate) {
            files.m_privateKeyFile = s_pki->File("client.key");
            files.m_certificateFile = s_pki->File("client.pem");
        }
        auto settings = std::make_shared<HttpConnectionSettings>(
            proxy, BrandingIdentityPair{trustCa ? s_pki->CaPem() : "", ""}, false, files);
        CurlHttpClient client(settings, std::move(pins), mode);
        auto object = client.CreateRequest("", "", Fraction(0, 1), true);
        MemoryBodySource source("");
        CollectingSink sink;
        HttpResponse response;
        try {
            object->Perform(response,
                            HttpRequest(HttpGet, NginxPeer::Url(port, "/files/hello.txt", true)),
                            source, sink, false);
        } catch (const Exception& e) {
            return "failed " + std::to_string(e.Code());
        }
        return std::to_string(response.m_statusCode);
    }

    static nettest::TestPki* s_pki;
    static NginxPeer* s_nginx;
};

nettest::TestPki* TlsModesTest::s_pki = nullptr;
NginxPeer* TlsModesTest::s_nginx = nullptr;

TEST_F(TlsModesTest, EveryModeVerifiesChainAndHostName) {
    struct Case {
        const char* name;
        TlsVerificationMode mode;
        const int NginxPeer::*port;
        bool trustCa;
        bool clientCertificate;
        std::string expected;
    };
    using M = TlsVerificationMode;
    const std::vector<Case> cases{
        {"mode 0, trusted pair", M::NoVerification, &NginxPeer::https, true, false, "200"},
        {"mode 0, unknown issuer", M::NoVerification, &NginxPeer::https, false, false,
         "failed 101"},
        {"mode 0, self-signed", M::NoVerification, &NginxPeer::selfSigned, true, false,
         "failed 101"},
        {"mode 0, wrong host", M::NoVerification, &NginxPeer::wrongHost, true, false, "failed 101"},
        {"mode 1", M::TrustedCertificates, &NginxPeer::https, true, false, "200"},
        {"mode 1, unknown issuer", M::TrustedCertificates, &NginxPeer::https, false, false,
         "failed 101"},
        {"mode 1, wrong host", M::TrustedCertificates, &NginxPeer::wrongHost, true, false,
         "failed 101"},
        {"mode 2", M::ClientCertificate, &NginxPeer::mutualTls, true, true, "200"},
        // nginx answers a missing client certificate with 400.
        {"mode 1 to a server that wants a client", M::TrustedCertificates, &NginxPeer::mutualTls,
         true, false, "400"},
        {"mode 3", M::TrustedCertificatesAndClientCertificate, &NginxPeer::mutualTls, true, true,
         "200"},
        {"mode 3, wrong host", M::TrustedCertificatesAndClientCertificate, &NginxPeer::wrongHost,
         true, true, "failed 101"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fetch(c.mode, s_nginx->*c.port, c.trustCa, c.clientCertificate), c.expected)
            << c.name;
    }
}

TEST_F(TlsModesTest, ModeTwoTakesTheCaBundleFromTheSettings) {
    ClientCertificateFiles files{s_pki->File("client.key"), s_pki->File("ca.pem"),
                                 s_pki->File("client.pem"), ""};
    auto settings = std::make_shared<HttpConnectionSettings>(ProxySettings(),
                                                             BrandingIdentityPair(), false, files);
    CurlHttpClient client(settings, {}, TlsVerificationMode::ClientCertificate);
    auto object = client.CreateRequest("", "", Fraction(0, 1), true);
    std::string reply;
    HttpResponse response;
    GetTextWithHeaders(*object, NginxPeer::Url(s_nginx->mutualTls, "/files/hello.txt", true), {},
                       reply, response);
    EXPECT_EQ(response.m_statusCode, 200);
    EXPECT_EQ(reply, NginxPeer::HelloText());
}

TEST_F(TlsModesTest, PinnedKeysComeOnTopOfHostNameAndValidity) {
    using M = TlsVerificationMode;
    const std::string selfPin = PublicKeyPem(s_pki->selfKey.get());
    const std::string serverPin = PublicKeyPem(s_pki->serverKey.get());
    const std::string otherPin = PublicKeyPem(s_pki->clientKey.get());
    // A pinned key stands in for the unknown issuer of a self-signed server...
    EXPECT_EQ(Fetch(M::PinnedPublicKeys, s_nginx->selfSigned, false, false, {selfPin}), "200");
    // ...and a key that is not pinned fails, also with a trusted chain.
    EXPECT_EQ(Fetch(M::PinnedPublicKeys, s_nginx->selfSigned, false, false, {otherPin}),
              "failed 101");
    EXPECT_EQ(Fetch(M::PinnedPublicKeys, s_nginx->https, true, false, {otherPin}), "failed 101");
    EXPECT_EQ(Fetch(M::PinnedPublicKeys, s_nginx->https, true, false, {otherPin, serverPin}),
              "200");
    // The right key on a certificate for another host still fails.
    EXPECT_EQ(Fetch(M::PinnedPublicKeys, s_nginx->wrongHost, true, false, {serverPin}),
              "failed 101");
}

}  // namespace
