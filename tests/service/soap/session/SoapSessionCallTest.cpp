// The call every operation goes through: visa renewal, re-login after an
// unknown visa, reconnection after a lost connection, and the mapping of
// every kind of failure to its status.
#include <gtest/gtest.h>
#include <openssl/err.h>

#include <chrono>

#include "core/config/ManagementStallLimit.h"

#include "tests/core/logging/LogTestSupport.h"
#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SilentListener.h"

namespace {

class SoapSessionCallTest : public SoapSessionFixture {
protected:
    std::unique_ptr<SoapManagementServiceSession> LoggedIn(uint64_t retryCount, const std::string& url = "") {
        auto session = NewSession(retryCount, 0, url);
        std::string authId;
        UserInfo user;
        EXPECT_EQ(0, session->Login("Acme", "admin", "secret", authId, user));
        return session;
    }

    size_t StorageCount(SoapManagementServiceSession& session) {
        return SoapSessionReadAll(*session.EnumerateStorages(12)).size();
    }
};

TEST_F(SoapSessionCallTest, UnknownVisaLogsInAgainWhileAttemptsRemain) {
    auto session = LoggedIn(1);
    m_server->Cloud().ExpireVisas();
    EXPECT_EQ(1u, StorageCount(*session));
    EXPECT_EQ(2, m_logins);

    auto single = LoggedIn(0);
    m_server->Cloud().ExpireVisas();
    const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { StorageCount(*single); });
    EXPECT_EQ(1701, failure.first);
    EXPECT_EQ("Visa is expired or unknown.", failure.second);
}

TEST_F(SoapSessionCallTest, SessionMadeWithAVisaSendsItAndNeverLogsIn) {
    const std::string visa = LoggedIn(0)->GetCurrentVisa();
    SoapManagementServiceSession good(SoapManagementServiceSession::WithVisa(), TlsUrl(), visa, "Quindle", [] {}, 0,
                                      m_identity, SessionOptions(), 5);
    EXPECT_TRUE(good.IsConnected());
    EXPECT_EQ(1u, StorageCount(good));
    EXPECT_NE(visa, good.GetCurrentVisa());

    SoapManagementServiceSession stale(SoapManagementServiceSession::WithVisa(), TlsUrl(), "12-3-2-0-1-a-b-c-d-e",
                                       "Quindle", [] {}, 0, m_identity, SessionOptions(), 5);
    EXPECT_EQ(1701, testsupport::ErrorCodeAndText<Exception>([&] { StorageCount(stale); }).first);
    EXPECT_EQ(1, m_logins);
}

TEST_F(SoapSessionCallTest, NotConnectedSessionLogsInFirstEvenWithoutRetries) {
    auto session = NewSession(0);
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(1u, StorageCount(*session));
    EXPECT_EQ(1, m_logins);

    SoapManagementServiceSession anonymous(TlsUrl(), "Quindle", [] {}, 0, m_identity, SessionOptions(), 5, false);
    const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { StorageCount(anonymous); });
    EXPECT_EQ(106, failure.first);
    EXPECT_EQ("SoapManagementServiceSession::GetManagementService: Session is not connected.", failure.second);
}

TEST_F(SoapSessionCallTest, LostConnectionReconnectsAfterAPause) {
    ScopedFakeClock clock;
    auto session = LoggedIn(2);
    AddRule("EnumerateStorages*2=drop");
    EXPECT_EQ(1u, StorageCount(*session));
    EXPECT_EQ((std::vector<int64_t>{5000, 5000}), clock.Sleeps());
    EXPECT_EQ(1, m_logins);
    // The same visa went out with each attempt.
    const std::string sent = session->GetCurrentVisa();
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(4u, requests.size());
    const auto visaOf = [](const std::string& request) {
        const size_t start = request.find("visa>") + 5;
        return request.substr(start, request.find('<', start) - start);
    };
    EXPECT_EQ(visaOf(requests[1]), visaOf(requests[2]));
    EXPECT_EQ(visaOf(requests[1]), visaOf(requests[3]));
    EXPECT_NE(sent, visaOf(requests[3]));
}

TEST_F(SoapSessionCallTest, ChangingCallIsNotSentAgainAfterALostConnection) {
    ScopedFakeClock clock;
    auto session = LoggedIn(2);
    AddRule("AddStorage*1=drop");
    StorageInfo storage;
    storage.Name = OptionalNonEmptyString("Second");
    storage.PartnerId = 12;
    storage.LocationId = 1;
    const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { session->AddStorage(storage); });
    EXPECT_EQ(206, failure.first);
    EXPECT_NE(std::string::npos, failure.second.find("SoapManagementServiceSession::AddStorage")) << failure.second;
    EXPECT_TRUE(clock.Sleeps().empty());
    // Without the drop it goes through once, and its record is refused
    // before anything is sent when it lacks a member.
    EXPECT_GT(session->AddStorage(storage), 0);
    storage.LocationId = OptionalValue<int32_t>();
    const auto refused = testsupport::ErrorCodeAndText<Exception>([&] { session->AddStorage(storage); });
    EXPECT_EQ(105, refused.first);
    EXPECT_EQ("AddStorage: the storage has no LocationId.", refused.second);
    EXPECT_EQ(2u, CountWith(Requests(), "<name>Second</name>"));
}

// A gateway's answer to a change is no proof that the change was not made:
// it is not sent again, and the text names the status, not a lost
// connection.
TEST_F(SoapSessionCallTest, AChangeAnsweredByAGatewayStatusIsNotSentAgainAndNamesIt) {
    ScopedFakeClock clock;
    const std::pair<int, const char*> statuses[] = {
        {408, "Request Timeout"}, {502, "Bad Gateway"}, {504, "Gateway Timeout"}};
    for (const auto& [status, name] : statuses) {
        SCOPED_TRACE(status);
        // Plain HTTP: the fake writes its scripted HTTP statuses on plain
        // ports only.
        auto session = LoggedIn(2, PlainUrl());
        AddRule("AddStorage*1=http:" + std::to_string(status));
        StorageInfo storage;
        storage.Name = OptionalNonEmptyString("Gateway-" + std::to_string(status));
        storage.PartnerId = 12;
        storage.LocationId = 1;
        const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { session->AddStorage(storage); });
        EXPECT_EQ(206, failure.first);
        EXPECT_EQ(failure.second, "SoapManagementServiceSession::AddStorage: The service answered HTTP " +
                                      std::to_string(status) + " (" + name +
                                      "); the request may have been carried out, so it is not sent again.");
    }
    EXPECT_TRUE(clock.Sleeps().empty());
    const std::vector<std::string> requests = Requests();
    for (const auto& [status, name] : statuses) {
        EXPECT_EQ(1u, CountWith(requests, "<name>Gateway-" + std::to_string(status) + "</name>")) << status;
    }
}

TEST_F(SoapSessionCallTest, FailuresMapToTheirStatus) {
    struct Case {
        const char* rule;
        int32_t code;
        const char* text;  // nullptr: not checked
    };
    const Case cases[] = {
        {"server-fault:6305:Node is switching", 6305, "Node is switching"},
        {"server-fault:101:Unique Key Error", 101, "Unique Key Error"},
        {"client-fault:Malformed request", 101, "Malformed request"},
        {"http:503", 101, "The service answered HTTP 503 (Service Unavailable)"},
        {"http:500", 101, "The service answered HTTP 500 (Internal Server Error)"},
        {"http:408", 206, "The service answered HTTP 408 (Request Timeout)"},
        {"http:502", 206, "The service answered HTTP 502 (Bad Gateway)"},
        {"http:504", 206, "The service answered HTTP 504 (Gateway Timeout)"},
        {"http:418", 101, "The service answered HTTP 418"},
        {"drop", 206, "The service closed the connection before its answer was complete"},
        {"slow:3000", 206, "The service sent nothing for 1 s; the call was given up"},
        {"wrong-namespace", 211,
         "Validation constraint violation: tag name or namespace mismatch in element 'mansvc:EnumerateStoragesResponse'"},
        {"raw:<html><body>Bad gateway</body></html>", 211,
         "Validation constraint violation: tag name or namespace mismatch in element 'html'"},
        {"raw:not XML at all", 211, "Validation constraint violation: SOAP message expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Plain HTTP: the fake writes its scripted HTTP statuses on plain
        // ports only.
        auto session = NewSession(0, 0, PlainUrl());
        session->SetCallTimeouts(SoapCallTimeouts{5, 1, 1});
        EXPECT_EQ(1u, StorageCount(*session));
        const std::string visa = session->GetCurrentVisa();
        AddRule(std::string("EnumerateStorages*1=") + c.rule);
        const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { StorageCount(*session); });
        EXPECT_EQ(c.code, failure.first) << failure.second;
        if (c.text != nullptr) {
            EXPECT_EQ(c.text, failure.second);
        }
        EXPECT_EQ(visa, session->GetCurrentVisa());
        EXPECT_EQ(std::string::npos, failure.second.find("secret"));
        // Texts say what happened: no HTTP status of a reply that came,
        // no time-outs that did not run out.
        EXPECT_EQ(std::string::npos, failure.second.find("HTTP 200")) << failure.second;
        EXPECT_EQ(std::string::npos, failure.second.find("sec max")) << failure.second;
        EXPECT_FALSE(failure.second.empty());
    }
}

// A reply that trickles in a byte at a time ends the call as a lost
// connection once too few bytes came in the low-speed interval: the log-in
// and any later call, over TLS.
TEST_F(SoapSessionCallTest, ATricklingReplyEndsTheCall) {
    logtest::DefaultLoggerCapture log(1);
    const SoapCallTimeouts lowSpeed{5, 5, 5, 1, 1000};
    const auto start = std::chrono::steady_clock::now();
    auto fresh = NewSession(0);
    fresh->SetCallTimeouts(lowSpeed);
    AddRule("Login*1=trickle:200");
    std::string authId;
    UserInfo user;
    const auto loginFailure = testsupport::ErrorCodeAndText<Exception>(
        [&] { fresh->Login("Acme", "admin", "secret", authId, user); });
    EXPECT_EQ(209, loginFailure.first) << loginFailure.second;

    auto session = NewSession(0);
    session->SetCallTimeouts(lowSpeed);
    EXPECT_EQ(0, session->Login("Acme", "admin", "secret", authId, user));
    AddRule("EnumerateStorages*1=trickle:200");
    const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { StorageCount(*session); });
    EXPECT_EQ(206, failure.first) << failure.second;
    size_t slow = 0;
    for (const std::string& text : log.Texts()) slow += text.rfind("[Soap] The reply came too slowly: ", 0) == 0;
    EXPECT_EQ(slow, 2u);
    // A hang guard: the fake trickles for two minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// The log-in's reply is a few hundred bytes: above a limit of 200 it is refused.
TEST_F(SoapSessionCallTest, AReplyAboveTheLimitIsRefused) {
    auto limited = NewSession(0);
    SoapCallTimeouts small;
    small.maxReplyBytes = 200;
    limited->SetCallTimeouts(small);
    std::string authId;
    UserInfo user;
    const auto failure = testsupport::ErrorCodeAndText<Exception>(
        [&] { limited->Login("Acme", "admin", "secret", authId, user); });
    EXPECT_NE(failure.first, 0);
    EXPECT_EQ(m_logins, 0) << failure.second;
    // Within the limit it passes.
    auto session = NewSession(0);
    EXPECT_EQ(0, session->Login("Acme", "admin", "secret", authId, user));
}

// The connect with its TLS handshake ends at the program's connect limit
// (10 s), and the failure names the limit the runtime held it to. The
// other limits stand well above it, as the stall does in the program: a
// handshake held to any of them, to a longer connect limit or to none
// fails by its text, well within the hang guard.
TEST_F(SoapSessionCallTest, AHandshakeThatNeverEndsEndsAtTheConnectLimit) {
    struct LongStall {
        LongStall() { SetManagementStallSecondsForTesting(600); }
        ~LongStall() { SetManagementStallSecondsForTesting(0); }
    } longStall;
    testsupport::SilentListener frozen;
    SoapManagementServiceSession session("https://" + frozen.Address() + "/manserv", "Acme", "admin", "secret",
                                         "Quindle", [] {}, 0, m_identity, SessionOptions(), 0, false);
    // As every session the program opens: a stall ends the call and is named.
    session.SetStallEndsCall(true);
    SoapCallTimeouts timeouts;
    timeouts.sendSeconds = 40;
    timeouts.receiveSeconds = 40;
    timeouts.lowSpeedSeconds = 40;
    session.SetCallTimeouts(timeouts);
    std::pair<int32_t, std::string> failure;
    EXPECT_TRUE(frozen.EndsWithin(std::chrono::seconds(120), [&] {
        std::string authId;
        UserInfo user;
        failure = testsupport::ErrorCodeAndText<Exception>([&] { session.Login("Acme", "admin", "secret", authId, user); });
    }));
    EXPECT_EQ(failure.first, 206) << failure.second;
    EXPECT_EQ(failure.second,
              "The service did not complete the connection and its TLS handshake in 10 s; the call was given up");
}

TEST_F(SoapSessionCallTest, ReplyWithoutAVisaKeepsTheCurrentOne) {
    auto session = LoggedIn(0);
    const std::string visa = session->GetCurrentVisa();
    AddRule("EnumerateStorages*1=no-visa");
    EXPECT_EQ(1u, StorageCount(*session));
    EXPECT_EQ(visa, session->GetCurrentVisa());
    // And it still opens the service's doors.
    EXPECT_EQ(1u, StorageCount(*session));
}

TEST_F(SoapSessionCallTest, ForeignNamespacesPassOnlyOnConnectionsMadeAfterTheSwitch) {
    auto session = LoggedIn(0);
    session->IgnoreNamespaces();
    AddRule("EnumerateStorages*1=wrong-namespace");
    EXPECT_EQ(211, testsupport::ErrorCodeAndText<Exception>([&] { StorageCount(*session); }).first);

    auto tolerant = NewSession(0);
    tolerant->IgnoreNamespaces();
    AddRule("EnumerateStorages*1=wrong-namespace");
    EXPECT_EQ(1u, StorageCount(*tolerant));
}

// A connection carries the next call only after its reply was read to its
// end: an answer or a fault read whole keep it; a reply the readers refused
// part way, its rest still on the connection, closes it, and the next call
// on a new connection reads its own reply.
TEST_F(SoapSessionCallTest, AConnectionCarriesTheNextCallOnlyAfterAReplyReadToItsEnd) {
    auto session = LoggedIn(0);
    EXPECT_EQ(1u, StorageCount(*session));
    // A service that keeps its connection after a fault (the runtime the
    // fake runs on closes it): the edit changes nothing but that.
    AddRule("EnumerateStorages*1=server-fault:101:Busy");
    AddRule("EnumerateStorages*1=edit:errorCode <errorCode>101</errorCode>");
    EXPECT_EQ(std::make_pair(101, std::string("Busy")),
              testsupport::ErrorCodeAndText<Exception>([&] { StorageCount(*session); }));
    EXPECT_EQ(1u, StorageCount(*session));
    AddRule("EnumerateStorages*1=edit:id <id>abc</id>" + std::string(20000, ' '));
    EXPECT_EQ(211, testsupport::ErrorCodeAndText<Exception>([&] { StorageCount(*session); }).first);
    EXPECT_EQ(1u, StorageCount(*session));
    // Its connection closed first: the fake would wait for it at its stop.
    session.reset();
    m_server->Stop();
    const std::vector<int> logIn = FakeServiceTestLoggedConnections(m_credentials.folder.File("requests.jsonl"), "Login");
    ASSERT_EQ(logIn.size(), 1u);
    const int first = logIn[0];
    EXPECT_EQ(FakeServiceTestLoggedConnections(m_credentials.folder.File("requests.jsonl"), "EnumerateStorages"),
              (std::vector<int>{first, first, first, first, first + 1}));
}

TEST_F(SoapSessionCallTest, StaleTlsErrorsDoNotReachTheNextCall) {
    auto session = LoggedIn(0);
    ERR_raise(ERR_LIB_SSL, SSL_R_UNEXPECTED_EOF_WHILE_READING);
    EXPECT_EQ(1u, StorageCount(*session));
    EXPECT_EQ(0ul, ERR_peek_error());
}

}  // namespace
