#include <gtest/gtest.h>

#include <boost/numeric/conversion/converter_policies.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/util/HttpBasics.h"
#include "core/util/RetryableAction.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "net/http/CurlHttpClient.h"
#include "net/http/HttpStatusErrors.h"
#include "net/http/TextRequests.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TextFile.h"

namespace {

using nettest::CollectingSink;
using nettest::NginxPeer;

// One nginx for the suite; every request goes through the real library.
class CurlHttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        nettest::EnsureCurl();
        nettest::EnsureUserAgent();
        s_pki = new nettest::TestPki();
        s_nginx = new NginxPeer(*s_pki);
    }
    static void TearDownTestSuite() {
        delete s_nginx;
        delete s_pki;
    }

    std::shared_ptr<HttpConnectionSettings> Settings(bool followRedirects = false) {
        return std::make_shared<HttpConnectionSettings>(ProxySettings(),
                                                        BrandingIdentityPair{s_pki->CaPem(), ""},
                                                        followRedirects, ClientCertificateFiles());
    }
    std::unique_ptr<IHttpRequest> Request(
        std::shared_ptr<HttpConnectionSettings> settings,
        TlsVerificationMode mode = TlsVerificationMode::TrustedCertificates,
        const std::string& user = "", const std::string& password = "") {
        CurlHttpClient client(std::move(settings), {}, mode);
        return client.CreateRequest(user, password, Fraction(0, 1), true);
    }
    // Runs one transfer; the body comes back in the sink.
    HttpResponse Run(IHttpRequest& object, HttpRequest request, CollectingSink& sink,
                     const std::string& body = "") {
        MemoryBodySource source(body);
        HttpResponse response;
        object.Perform(response, request, source, sink, false);
        return response;
    }
    std::string Http(const std::string& path) { return NginxPeer::Url(s_nginx->http, path, false); }
    std::string Https(const std::string& path) {
        return NginxPeer::Url(s_nginx->https, path, true);
    }

    static nettest::TestPki* s_pki;
    static NginxPeer* s_nginx;
};

nettest::TestPki* CurlHttpClientTest::s_pki = nullptr;
NginxPeer* CurlHttpClientTest::s_nginx = nullptr;

TEST_F(CurlHttpClientTest, EveryMethodReachesTheServerUnderItsName) {
    auto object = Request(Settings());
    const std::string folder = Https("/files/methods/");
    struct Step {
        HttpMethod method;
        std::string url;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        int32_t status;
    };
    const std::vector<Step> steps{
        {HttpMkcol, folder, "", {}, 201},
        {HttpPut, folder + "a.txt", "uploaded body", {}, 201},
        {HttpHead, folder + "a.txt", "", {}, 200},
        {HttpGet, folder + "a.txt", "", {}, 200},
        {HttpCopy, folder + "a.txt", "", {{"Destination", folder + "b.txt"}}, 204},
        {HttpMove, folder + "b.txt", "", {{"Destination", folder + "c.txt"}}, 204},
        {HttpPropfind, folder, "", {{"Depth", "1"}}, 207},
        {HttpDelete, folder + "a.txt", "", {}, 204},
        {HttpPatch, folder + "c.txt", "patch", {}, 405},
        {HttpPost, folder + "c.txt", "post", {}, 405},
    };
    for (const Step& step : steps) {
        HttpRequest request(step.method, step.url);
        for (const auto& [name, value] : step.headers) request.SetHeader(name, value);
        request.SetContentLength(static_cast<int64_t>(step.body.size()));
        CollectingSink sink;
        const HttpResponse response = Run(*object, request, sink, step.body);
        EXPECT_EQ(response.m_statusCode, step.status) << HttpMethodName(step.method);
        if (step.method == HttpGet) {
            EXPECT_EQ(sink.body, "uploaded body");
        }
        if (step.method == HttpHead) {
            EXPECT_EQ(sink.body, "");
        }
        if (step.method == HttpPropfind) {
            EXPECT_NE(sink.body.find("a.txt"), std::string::npos);
            EXPECT_NE(sink.body.find("c.txt"), std::string::npos);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(s_nginx->Root() + "/files/methods/a.txt"));
    EXPECT_TRUE(std::filesystem::exists(s_nginx->Root() + "/files/methods/c.txt"));
}

TEST_F(CurlHttpClientTest, RequestsCarryThePredefinedHeadersAndNoDuplicates) {
    logtest::DefaultLoggerCapture log;
    auto object = Request(Settings());
    struct Case {
        bool range;
        std::string expected;
    };
    const std::string agent = HttpHeadersPatcher::Instance().GetHeaders().at("User-Agent");
    const std::string info = HttpHeadersPatcher::Instance().GetHeaders().at("X-Application-Info");
    const std::string host = "localhost:" + std::to_string(s_nginx->https);
    for (const Case& c : std::vector<Case>{{false, "gzip"}, {true, "identity"}}) {
        HttpRequest request(HttpGet, Https("/headers"));
        request.SetHeader("user-agent", "spoofed");
        request.SetHeader("X-Extra", "kept");
        if (c.range) request.SetRange(0, 9);
        CollectingSink sink;
        if (c.range) {
            // A 200 without "Content-Range" is no answer to a range.
            EXPECT_THROW(Run(*object, request, sink), RangeRequestNotSupportedException);
        } else {
            Run(*object, request, sink);
        }
        EXPECT_EQ(sink.body, agent + "|" + info + "|" + host + "|" + c.expected + "||kept");
    }
    EXPECT_TRUE(log.Contains("Http header 'user-agent' duplicates predefined. Skip it."));
}

TEST_F(CurlHttpClientTest, AnHttpsUrlWithoutPortSendsHostWithPort443) {
    HttpRequest request(HttpGet, "https://localhost/x");
    EXPECT_EQ(request.GetHostAndPort(), "localhost:443");
}

TEST_F(CurlHttpClientTest, GzipBodiesArriveDecodedAndEqualToWhatTheCurlToolGets) {
    auto object = Request(Settings());
    CollectingSink sink;
    const HttpResponse response =
        Run(*object, HttpRequest(HttpGet, Https("/files/hello.txt")), sink);
    EXPECT_EQ(response.m_statusCode, 200);
    EXPECT_EQ(response.m_headers.at("content-encoding"), "gzip");
    EXPECT_EQ(sink.body, NginxPeer::HelloText());

    // The curl tool, asked for the same resource, gets the same bytes.
    const std::string out = s_pki->File("tool.out");
    const std::string command = "curl -s --compressed --cacert " + s_pki->File("ca.pem") + " -o " +
                                out + " " + Https("/files/hello.txt");
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(testsupport::ReadTextFile(out), sink.body);
}

TEST_F(CurlHttpClientTest, RangesAreCheckedAgainstTheReply) {
    auto object = Request(Settings());
    {
        HttpRequest request(HttpGet, Https("/files/range.bin"));
        request.SetRange(100, 199);
        CollectingSink sink;
        const HttpResponse response = Run(*object, request, sink);
        EXPECT_EQ(response.m_statusCode, 206);
        EXPECT_EQ(response.GetContentRange(), (std::pair<int64_t, int64_t>(100, 199)));
        EXPECT_EQ(sink.body.size(), 100u);
        EXPECT_EQ(sink.body[0], static_cast<char>('a' + 100 % 26));
    }
    {
        HttpRequest request(HttpGet, Https("/files/range.bin"));
        request.SetRangeFrom(900);
        CollectingSink sink;
        EXPECT_EQ(Run(*object, request, sink).m_statusCode, 206);
        EXPECT_EQ(sink.body.size(), 100u);
    }
    {
        // nginx answers a range it cannot serve with 416, not with the whole file.
        HttpRequest request(HttpGet, Https("/files/range.bin"));
        request.SetRange(5000, 5999);
        CollectingSink sink;
        EXPECT_EQ(Run(*object, request, sink).m_statusCode, 416);
    }
}

TEST_F(CurlHttpClientTest, RedirectsAreFollowedOnlyWhenAsked) {
    {
        auto object = Request(Settings(true));
        CollectingSink sink;
        const HttpResponse response = Run(*object, HttpRequest(HttpGet, Https("/redirect")), sink);
        EXPECT_EQ(response.m_statusCode, 200);
        EXPECT_EQ(sink.statuses, (std::vector<int32_t>{302, 200}));
        EXPECT_EQ(response.m_headers.count("location"), 0u);
        EXPECT_EQ(sink.body, NginxPeer::HelloText());
    }
    {
        auto object = Request(Settings(false));
        CollectingSink sink;
        const HttpResponse response = Run(*object, HttpRequest(HttpGet, Https("/redirect")), sink);
        EXPECT_EQ(response.m_statusCode, 302);
        EXPECT_EQ(response.m_headers.count("location"), 1u);
    }
}

TEST_F(CurlHttpClientTest, ServedStatusesReturnAndMapThroughThrowHttpStatusError) {
    auto object = Request(Settings());
    struct Case {
        std::string path;
        int32_t status;
        int32_t code;
    };
    const std::vector<Case> cases{
        {"/status/404", 404, 221}, {"/status/401", 401, 241}, {"/status/500", 500, 206},
        {"/status/502", 502, 206}, {"/status/503", 503, 206}, {"/errorcode", 409, 219},
    };
    for (const Case& c : cases) {
        CollectingSink sink;
        const HttpResponse response = Run(*object, HttpRequest(HttpGet, Https(c.path)), sink);
        ASSERT_EQ(response.m_statusCode, c.status) << c.path;
        try {
            ThrowHttpStatusError(response, "[Test]", 219);
        } catch (const Exception& e) {
            EXPECT_EQ(e.Code(), c.code) << c.path;
        }
    }
    CollectingSink sink;
    const HttpResponse response = Run(*object, HttpRequest(HttpGet, Https("/errorcode")), sink);
    EXPECT_EQ(response.m_errorCode, 1802);
    EXPECT_EQ(response.m_errorMessage, "Node says no");
    EXPECT_EQ(response.m_reasonPhrase, "Conflict");
}

TEST_F(CurlHttpClientTest, BasicAuthenticationOpensThePrivateArea) {
    CollectingSink sink;
    auto anonymous = Request(Settings());
    EXPECT_EQ(Run(*anonymous, HttpRequest(HttpGet, Https("/private/note.txt")), sink).m_statusCode,
              401);
    auto wrong = Request(Settings(), TlsVerificationMode::TrustedCertificates, "quindle", "nope");
    EXPECT_EQ(Run(*wrong, HttpRequest(HttpGet, Https("/private/note.txt")), sink).m_statusCode,
              401);
    auto right = Request(Settings(), TlsVerificationMode::TrustedCertificates, "quindle", "s3cret");
    CollectingSink note;
    EXPECT_EQ(Run(*right, HttpRequest(HttpGet, Https("/private/note.txt")), note).m_statusCode,
              200);
    EXPECT_EQ(note.body, "private note\n");
}

TEST_F(CurlHttpClientTest, TextRequestsKeepTheReplyOnlyOnSuccess) {
    auto object = Request(Settings());
    std::string reply = "untouched";
    HttpResponse response;
    PostText(*object, Https("/status/500"), "payload", reply, response);
    EXPECT_EQ(response.m_statusCode, 500);
    EXPECT_EQ(reply, "untouched");

    GetTextWithHeaders(*object, Https("/headers"), {{"X-Extra", "via get"}}, reply, response);
    EXPECT_EQ(response.m_statusCode, 200);
    EXPECT_NE(reply.find("|via get"), std::string::npos);

    GetTextWithHeaders(*object, Https("/status/404"), {}, reply, response);
    EXPECT_EQ(response.m_statusCode, 404);
    EXPECT_NE(reply.find("|via get"), std::string::npos);
}

TEST_F(CurlHttpClientTest, BadRequestsFailBeforeAnythingIsSent) {
    {
        auto settings = Settings();
        settings->m_proxy.m_type = static_cast<ProxyType>(4);
        auto object = Request(settings);
        CollectingSink sink;
        try {
            Run(*object, HttpRequest(HttpGet, Https("/files/hello.txt")), sink);
            ADD_FAILURE() << "an unknown proxy type went through";
        } catch (const GeneralSynchronizationException& e) {
            EXPECT_EQ(e.Code(), 102);
            EXPECT_STREQ(e.what(), "Unsupported proxy type");
        }
        EXPECT_TRUE(sink.statuses.empty());
    }
    for (int32_t version : {2, 3}) {
        auto settings = Settings();
        settings->m_sslVersion = version;
        auto object = Request(settings);
        CollectingSink sink;
        EXPECT_THROW(Run(*object, HttpRequest(HttpGet, Https("/files/hello.txt")), sink),
                     GeneralSynchronizationException);
        EXPECT_TRUE(sink.statuses.empty());
    }
    {
        auto object = Request(Settings());
        HttpRequest request(HttpPost, Https("/headers"));
        request.SetContentLength(-1);
        CollectingSink sink;
        EXPECT_THROW(Run(*object, request, sink), boost::numeric::negative_overflow);
    }
    {
        // The source holds 4 bytes of the 10 announced.
        auto object = Request(Settings());
        HttpRequest request(HttpPost, Https("/headers"));
        request.SetContentLength(10);
        CollectingSink sink;
        try {
            Run(*object, request, sink, "four");
            ADD_FAILURE() << "a short body went out";
        } catch (const GeneralSynchronizationException& e) {
            EXPECT_EQ(e.Code(), 105);
            EXPECT_STREQ(e.what(), "Request body ended after 4 of 10 bytes");
        }
        EXPECT_TRUE(sink.statuses.empty());
    }
}

TEST_F(CurlHttpClientTest, ProtocolTraceMasksSecrets) {
    nettest::LoggerCapture trace(ProtocolLogger());
    auto object =
        Request(Settings(), TlsVerificationMode::TrustedCertificates, "quindle", "s3cret");
    CollectingSink sink;
    Run(*object, HttpRequest(HttpGet, Https("/private/note.txt?token=tok123&password=pw456")),
        sink);
    const std::string text = trace.Joined();
    EXPECT_NE(text.find("> GET /private/note.txt?token=******&password=***** HTTP/1.1"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Authorization:***"), std::string::npos);
    for (const char* secret : {"tok123", "pw456", "s3cret", "cXVpbmRsZTpzM2NyZXQ="}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
    EXPECT_NE(text.find("* CURL code - 0, response code - 200"), std::string::npos);
}

TEST_F(CurlHttpClientTest, AnUnavailableServerIsRetriedUntilItsTimeLimit) {
    ScopedFakeClock clock;
    auto object = Request(Settings());
    int attempts = 0;
    const auto action = [&] {
        ++attempts;
        CollectingSink sink;
        const HttpResponse response =
            Run(*object, HttpRequest(HttpGet, Https("/status/503")), sink);
        if (!IsHttpSuccess(response.m_statusCode)) ThrowHttpStatusError(response, "[Test]", 219);
    };
    const auto start = clock.Now();
    try {
        RunRetryable<NoConnectionException>(action);
        ADD_FAILURE() << "a 503 succeeded";
    } catch (const NoConnectionException& e) {
        EXPECT_EQ(e.Code(), 206);
    }
    // 503 carries two hours: the waits (2, 4, ... 60000 ms) add up past them once.
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(clock.Now() - start);
    EXPECT_GT(waited.count(), 7200);
    EXPECT_LT(waited.count(), 7200 + 61);
    EXPECT_GT(attempts, 100);
}

TEST_F(CurlHttpClientTest, PlainHttpWorksToo) {
    auto object = Request(Settings());
    CollectingSink sink;
    EXPECT_EQ(Run(*object, HttpRequest(HttpGet, Http("/files/hello.txt")), sink).m_statusCode, 200);
    EXPECT_EQ(sink.body, NginxPeer::HelloText());
}

}  // namespace
