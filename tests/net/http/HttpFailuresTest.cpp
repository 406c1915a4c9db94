#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/util/RetryableAction.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "net/http/CurlHttpClient.h"
#include "net/http/TextRequests.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/FakeClock.h"

namespace {

using nettest::CollectingSink;

// Peers that break the protocol, go silent, drop the connection or are not there.
class HttpFailuresTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        nettest::EnsureCurl();
        s_responder = new nettest::ResponderPeer();
    }
    static void TearDownTestSuite() { delete s_responder; }

    std::shared_ptr<HttpConnectionSettings> Settings() {
        return std::make_shared<HttpConnectionSettings>(ProxySettings(), BrandingIdentityPair(),
                                                        false, ClientCertificateFiles());
    }
    std::unique_ptr<IHttpRequest> Request(std::shared_ptr<HttpConnectionSettings> settings,
                                          int64_t timeLimit = 0, bool abortDisabled = true) {
        CurlHttpClient client(std::move(settings), {}, TlsVerificationMode::TrustedCertificates);
        return client.CreateRequest("", "", Fraction(timeLimit, 1), abortDisabled);
    }
    std::string Url(const std::string& path, const std::string& role = "http") {
        return "http://127.0.0.1:" + std::to_string(s_responder->Port(role)) + path;
    }
    // The code of the exception a transfer ends in, with its kind.
    template <typename Call>
    static std::string Outcome(Call call) {
        try {
            call();
        } catch (const NoConnectionException& e) {
            return "NoConnection " + std::to_string(e.Code());
        } catch (const RetryableActionException& e) {
            return "Retryable " + std::to_string(e.Code()) + " limit " +
                   std::to_string(e.TimeLimit());
        } catch (const Exception& e) {
            return "Exception " + std::to_string(e.Code());
        }
        return "served";
    }

    static nettest::ResponderPeer* s_responder;
};

nettest::ResponderPeer* HttpFailuresTest::s_responder = nullptr;

TEST_F(HttpFailuresTest, PostSendsItsBodyWithoutExpectContinue) {
    auto object = Request(Settings());
    std::string reply;
    HttpResponse response;
    const std::string body(100000, 'b');  // large enough for the library to want "100-continue"
    PostText(*object, Url("/echo"), body, reply, response);
    EXPECT_EQ(response.m_statusCode, 200);
    EXPECT_EQ(response.m_errorCode, 1802);  // sent as "X-ErrorCode"
    EXPECT_EQ(response.m_errorMessage, "echoed");
    const size_t headEnd = reply.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    const std::string head = reply.substr(0, headEnd);
    EXPECT_EQ(head.rfind("POST /echo HTTP/1.1", 0), 0u);
    EXPECT_EQ(head.find("Expect"), std::string::npos);
    EXPECT_NE(head.find("Content-Length: 100000"), std::string::npos);
    EXPECT_EQ(reply.substr(headEnd + 4), body);

    // An empty body is a POST of length 0.
    PostText(*object, Url("/echo"), "", reply, response);
    EXPECT_NE(reply.find("Content-Length: 0"), std::string::npos);
}

TEST_F(HttpFailuresTest, PatchStreamsItsBodyUnderItsOwnName) {
    auto object = Request(Settings());
    HttpRequest request(HttpPatch, Url("/echo"));
    request.SetContentLength(5);
    MemoryBodySource source("patch");
    CollectingSink sink;
    HttpResponse response;
    object->Perform(response, request, source, sink, false);
    EXPECT_EQ(sink.body.rfind("PATCH /echo HTTP/1.1", 0), 0u);
    EXPECT_NE(sink.body.find("\r\n\r\npatch"), std::string::npos);
}

TEST_F(HttpFailuresTest, BrokenHeaderLinesAreLoggedAndSkipped) {
    logtest::DefaultLoggerCapture log;
    auto object = Request(Settings());
    CollectingSink sink;
    MemoryBodySource source("");
    HttpResponse response;
    object->Perform(response, HttpRequest(HttpGet, Url("/bad-lines")), source, sink, false);
    EXPECT_EQ(response.m_statusCode, 200);
    EXPECT_EQ(response.m_headers.at("good"), "yes");
    EXPECT_EQ(sink.body, "ok");
    EXPECT_TRUE(log.Contains("Failed to parse HTTP header line \": no name\r\n\"."));
}

TEST_F(HttpFailuresTest, LostAndRefusedConnectionsBecomeNoConnection) {
    auto stalling = Settings();
    stalling->m_stallTimeout = 2;
    stalling->m_lowSpeedBytes = 1000;
    auto trickleAllowed = Settings();
    trickleAllowed->m_stallTimeout = 30;
    trickleAllowed->m_lowSpeedBytes = 30;
    const int closedPort = FreeLoopbackPort();
    struct Case {
        std::string name;
        std::string url;
        std::shared_ptr<HttpConnectionSettings> settings;
        int64_t timeLimit;
        std::string outcome;
        // The request's own time limit (HttpRequest::SetTimeLimitSeconds); 0: none.
        int64_t requestTimeLimit = 0;
    };
    const std::vector<Case> cases{
        {"refused", "http://127.0.0.1:" + std::to_string(closedPort) + "/", Settings(), 0,
         "NoConnection 209"},
        {"dropped", Url("/drop"), Settings(), 0, "NoConnection 101"},
        // The library alone takes a close inside the head for a whole reply.
        {"ended inside the head", Url("/cut-head"), Settings(), 0, "NoConnection 206"},
        {"ended short of its length", Url("/cut-body"), Settings(), 0, "NoConnection 101"},
        {"silent within a time limit", Url("/", "silent"), Settings(), 1, "NoConnection 201"},
        {"stalled mid-body", Url("/stall"), stalling, 0, "NoConnection 201"},
        // 2 bytes a second keep no transfer alive.
        {"trickling", Url("/trickle"), stalling, 0, "NoConnection 201"},
        // Above a floor of 1 byte a second: only a time limit ends it.
        {"trickling past the request's time limit", Url("/trickle"), trickleAllowed, 0, "NoConnection 201", 1},
        {"unknown host", "http://quindle-no-such-host.invalid/", Settings(), 0, "NoConnection 205"},
        {"broken status line", Url("/bad-status"), Settings(), 0, "Exception 101"},
        {"header line without a colon", Url("/bad-colon"), Settings(), 0, "Exception 101"},
    };
    for (const Case& c : cases) {
        auto object = Request(c.settings, c.timeLimit);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Outcome([&] {
                      CollectingSink sink;
                      MemoryBodySource source("");
                      HttpResponse response;
                      HttpRequest request(HttpGet, c.url);
                      request.SetTimeLimitSeconds(c.requestTimeLimit);
                      object->Perform(response, request, source, sink, false);
                  }),
                  c.outcome)
            << c.name;
        // A hang guard: the peers stay silent for far longer.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.name;
    }
}

// The library sends a request again by itself when a kept connection dies
// before the reply's first byte; a request sent once must reach the peer once.
TEST_F(HttpFailuresTest, ARequestSentOnceReachesThePeerOnceWhenAKeptConnectionDrops) {
    const auto dropped = [&] {
        auto counter = Request(Settings());
        std::string reply;
        HttpResponse response;
        PostText(*counter, Url("/count", "keepalive"), "", reply, response);
        return std::stoi(reply);
    };
    for (const bool once : {false, true}) {
        auto object = Request(Settings());
        std::string reply;
        HttpResponse response;
        // The first request leaves a kept connection behind.
        PostText(*object, Url("/ok", "keepalive"), "first", reply, response);
        ASSERT_EQ(reply, "ok");
        const int before = dropped();
        HttpRequest request(HttpPost, Url("/drop-after-read", "keepalive"));
        request.SetContentLength(6);
        request.SetSendOnce(once);
        EXPECT_EQ(Outcome([&] {
                      MemoryBodySource source("change");
                      CollectingSink sink;
                      object->Perform(response, request, source, sink, false);
                  }),
                  "NoConnection 101");
        EXPECT_EQ(dropped() - before, once ? 1 : 2) << (once ? "sent once" : "plain");
    }
    // The text form used by the changing JSON-RPC calls.
    auto object = Request(Settings());
    std::string reply;
    HttpResponse response;
    PostText(*object, Url("/ok", "keepalive"), "first", reply, response);
    const int before = dropped();
    EXPECT_EQ(Outcome([&] {
                  PostTextWithHeaders(*object, Url("/drop-after-read", "keepalive"), "change",
                                      HttpHeaderMap(), reply, response, TextRequestOptions{true});
              }),
              "NoConnection 101");
    EXPECT_EQ(dropped() - before, 1);
}

// A kept connection carries the next request only after its reply was read
// to its end. A reply the library reads whole keeps it, whatever the caller
// makes of it then (a failure status, a text it refuses). One abandoned part
// way, with its rest still coming, does not: over the request's own bound
// the request drops its connection itself, and a body that fails to decode
// the library closes. Either way the next request reads its own reply.
TEST_F(HttpFailuresTest, AKeptConnectionCarriesTheNextRequestOnlyAfterAReplyReadToItsEnd) {
    struct Case {
        std::string path;
        std::string outcome;
        bool kept;
    };
    const Case cases[] = {
        {"/conn", "served", true},
        {"/failed", "served", true},
        {"/big", "Exception 101", false},
        {"/bad-gzip", "Exception 101", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto object = Request(Settings());
        const auto connection = [&] {
            std::string reply;
            HttpResponse response;
            GetTextWithHeaders(*object, Url("/conn", "keepalive"), HttpHeaderMap(), reply, response);
            EXPECT_EQ(response.m_statusCode, 200);
            return reply;
        };
        const std::string first = connection();
        ASSERT_EQ(first.substr(first.find(':')), ":1");
        EXPECT_EQ(Outcome([&] {
                      CollectingSink sink;
                      MemoryBodySource source("");
                      HttpResponse response;
                      HttpRequest request(HttpGet, Url(c.path, "keepalive"));
                      request.SetMaxReplyBytes(1000);
                      object->Perform(response, request, source, sink, false);
                  }),
                  c.outcome);
        const std::string next = connection();
        const std::string number = first.substr(0, first.find(':'));
        EXPECT_EQ(next, c.kept ? number + ":3" : next.substr(0, next.find(':')) + ":1");
        EXPECT_NE(next.substr(0, next.find(':')) == number, !c.kept) << next;
    }
}

// Replies are held within bounds: a body above the request's limit, and a
// gzip body that inflates beyond the ratio, end the transfer with a text
// that says which bound it broke.
TEST_F(HttpFailuresTest, RepliesOutOfBoundsAreRefused) {
    auto settings = Settings();
    settings->m_inflationFloorBytes = 1024 * 1024;
    settings->m_maxInflationRatio = 100;
    struct Case {
        std::string path;
        int64_t maxReplyBytes;
        std::string failure;  // empty: served whole
    };
    const std::vector<Case> cases{
        {"/big", 1048576, ""},
        {"/big", 1048575, "The reply is larger than the 1048575 bytes allowed for it."},
        {"/gzip-bomb", -1, "The reply inflates to "},
    };
    auto object = Request(settings);
    for (const Case& c : cases) {
        HttpRequest request(HttpGet, Url(c.path));
        request.SetMaxReplyBytes(c.maxReplyBytes);
        CollectingSink sink;
        MemoryBodySource source("");
        HttpResponse response;
        try {
            object->Perform(response, request, source, sink, false);
            EXPECT_EQ(c.failure, "") << c.path;
            EXPECT_EQ(sink.body.size(), 1048576u);
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), 101);
            EXPECT_EQ(std::string(failure.what()).rfind(c.failure, 0), 0u) << failure.what();
            EXPECT_FALSE(c.failure.empty()) << failure.what();
            EXPECT_LE(sink.body.size(), 2u * 1048576u);
        }
    }
    // The text requests bound their replies too, and the object is usable
    // after a refusal.
    std::string reply;
    HttpResponse response;
    TextRequestOptions small;
    small.maxReplyBytes = 1000;
    EXPECT_THROW(PostTextWithHeaders(*object, Url("/big"), "", HttpHeaderMap(), reply, response, small), Exception);
    EXPECT_EQ(reply, "");
    PostText(*object, Url("/echo"), "again", reply, response);
    EXPECT_EQ(response.m_statusCode, 200);
}

TEST_F(HttpFailuresTest, ARangeTheServerIgnoresIsRefused) {
    auto object = Request(Settings());
    for (bool open : {false, true}) {
        HttpRequest request(HttpGet, Url("/range-ignored"));
        if (open) {
            request.SetRangeFrom(100);
        } else {
            request.SetRange(100, 199);
        }
        CollectingSink sink;
        MemoryBodySource source("");
        HttpResponse response;
        try {
            object->Perform(response, request, source, sink, false);
            ADD_FAILURE() << "a 200 was taken for the range";
        } catch (const RangeRequestNotSupportedException& e) {
            EXPECT_EQ(e.Code(), 246);
            EXPECT_STREQ(e.what(), "Range requests not supported");
        }
    }
}

// Fails after the first bytes, the way a full disk would.
class RefusingSink : public CollectingSink {
public:
    size_t OnData(const char*, size_t size) override {
        if (throws) throw std::runtime_error("disk full");
        return size / 2;
    }
    bool throws = false;
};

class ThrowingSource : public IHttpBodySource {
public:
    size_t Read(char*, size_t) override { throw std::runtime_error("source broke"); }
};

TEST_F(HttpFailuresTest, CallbackFailuresEndTheTransferWithoutCrossingTheLibrary) {
    auto object = Request(Settings());
    for (bool throws : {false, true}) {
        RefusingSink sink;
        sink.throws = throws;
        EXPECT_EQ(Outcome([&] {
                      MemoryBodySource source("");
                      HttpResponse response;
                      object->Perform(response, HttpRequest(HttpGet, Url("/range-ignored")), source,
                                      sink, false);
                  }),
                  "Retryable 101 limit 1");
    }
    ThrowingSource source;
    CollectingSink sink;
    HttpRequest upload(HttpPut, Url("/echo"));
    upload.SetContentLength(10);
    EXPECT_EQ(Outcome([&] {
                  HttpResponse response;
                  object->Perform(response, upload, source, sink, false);
              }),
              "Exception 229");
    // The object is still usable afterwards.
    std::string reply;
    HttpResponse response;
    PostText(*object, Url("/echo"), "again", reply, response);
    EXPECT_EQ(response.m_statusCode, 200);
}

// Tells when the first bytes of the body have come.
class SignallingSink : public CollectingSink {
public:
    size_t OnData(const char* data, size_t size) override {
        if (!m_told) arrived.set_value();
        m_told = true;
        return CollectingSink::OnData(data, size);
    }
    std::promise<void> arrived;

private:
    bool m_told = false;
};

TEST_F(HttpFailuresTest, AbortEndsARunningTransferUnlessDisabled) {
    auto settings = Settings();
    auto object = Request(settings, 0, false);
    SignallingSink sink;
    std::thread aborter([&] {
        // A transfer resets the abort flag as it starts: abort one under way.
        sink.arrived.get_future().wait_for(std::chrono::seconds(60));
        object->Abort();
    });
    EXPECT_EQ(Outcome([&] {
                  MemoryBodySource source("");
                  HttpResponse response;
                  object->Perform(response, HttpRequest(HttpGet, Url("/stall")), source, sink,
                                  false);
              }),
              "Exception 229");
    aborter.join();
}

TEST_F(HttpFailuresTest, RetriesRunAgainstARefusingPeerUntilTheLimit) {
    ScopedFakeClock clock;
    auto object = Request(Settings());
    const std::string url = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/";
    int attempts = 0;
    const auto action = [&] {
        ++attempts;
        CollectingSink sink;
        MemoryBodySource source("");
        HttpResponse response;
        object->Perform(response, HttpRequest(HttpGet, url), source, sink, false);
        return response.m_statusCode;
    };
    try {
        RunRetryable<NoConnectionException>(action, NoRetryHook(), 3);
        ADD_FAILURE() << "a refused connection succeeded";
    } catch (const NoConnectionException& e) {
        EXPECT_EQ(e.Code(), 209);
    }
    EXPECT_EQ(attempts, 4);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int64_t>{2, 4, 8}));
}

}  // namespace
