#include <climits>
#include <cstdint>
#include <functional>

#include "core/config/NotImplementedException.h"
#include "core/util/RetryableActionException.h"
#include "service/reporting/ReportingSessionFactory.h"
#include "service/soap/SoapErrors.h"
#include "soapReportingServiceProxy.h"
#include "tests/service/reporting/ReportingSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

using ReportingSessionCallTest = ReportingSessionFixture;

TEST(ReportingSessionUrlTest, OneHostOfTheListWithItsNameKept) {
    struct Case {
        std::string hostList, url;
    };
    const std::vector<Case> cases = {
        {"reports.example.test:8443", "https://reports.example.test:8443/repserv"},
        {"reports.example.test", "https://reports.example.test/repserv"},
        {"192.0.2.7:443", "https://192.0.2.7:443/repserv"},
        {"[2001:db8::7]:8443", "https://[2001:db8::7]:8443/repserv"},
    };
    for (const Case& c : cases) {
        SoapReportingServiceSession session(c.hostList, BrandingIdentityPair(), Fraction(10, 1), true,
                                            SessionOptions());
        EXPECT_EQ(session.ServiceUrl(), c.url) << c.hostList;
    }
    const auto [code, text] = testsupport::ErrorCodeAndText<Exception>([] {
        SoapReportingServiceSession session("", BrandingIdentityPair(), Fraction(10, 1), true, SessionOptions());
    });
    EXPECT_EQ(code, 105);
    EXPECT_NE(text.find("no addresses found"), std::string::npos) << text;
}

TEST(ReportingSessionUrlTest, ConnectLimitIsTheTimeOutsWholeSeconds) {
    struct Case {
        Fraction timeout;
        int seconds;
    };
    const std::vector<Case> cases = {{Fraction(25, 1), 25}, {Fraction(3, 2), 1}, {Fraction(1, 2), 0},
                                     {Fraction(-5, 1), 0}, {Fraction(INT64_MAX, 1), INT_MAX}};
    for (const Case& c : cases) {
        SoapReportingServiceSession session("127.0.0.1:1", BrandingIdentityPair(), c.timeout, true,
                                            SessionOptions());
        session.CreateProxy();
        const struct soap* context = session.GetReportingService().soap;
        EXPECT_EQ(context->connect_timeout, c.seconds) << c.timeout.Numerator() << "/" << c.timeout.Denominator();
        // Sending and the reply are bounded whatever the connect limit.
        EXPECT_EQ(context->send_timeout, 300);
        EXPECT_EQ(context->recv_timeout, 300);
        EXPECT_EQ(context->imode & SOAP_XML_IGNORENS, 0);
    }
}

TEST_F(ReportingSessionCallTest, WithoutProxyEveryCallFailsBeforeSending) {
    auto session = NewSession(false);
    const std::vector<std::function<void()>> calls = {
        [&] { session->SendAccountCommand("backup-01", m_token, "force commit backup register", ""); },
        [&] { session->EnumerateAccountSessions("backup-01", m_token); },
        [&] { session->EnumerateAccountAudit("backup-01", m_token); },
        [&] { session->EnumerateAccountBackupFiles("backup-01", m_token, 7); },
        [&] { session->EnumerateAccountRemovedBackupFiles("backup-01", m_token, 7); },
        [&] { session->EnumerateAccountSessionErrors("backup-01", m_token, 7); },
    };
    for (const auto& call : calls) {
        EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>(call),
                  std::make_pair(106, std::string("SoapReportingServiceSession::GetReportingService: "
                                                  "Session is not connected.")));
    }
    EXPECT_TRUE(Requests().empty());
}

TEST_F(ReportingSessionCallTest, OperationsNotOfferedNameThemselves) {
    auto session = NewSession(false);
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { session->EnumerateSessionErrorsGroupDetails("a", "t", 1); },
         "SoapReportingServiceSession::EnumerateSessionErrorsGroupDetails: Enumerate is not implemented."},
        {[&] { session->GetBackupFilesData("a", "t", 1); },
         "SoapReportingServiceSession::GetBackupFilesData: Enumerate is not implemented."},
        {[&] { session->GetRemovedBackupFilesData("a", "t", 1); },
         "SoapReportingServiceSession::GetRemovedBackupFilesData: Enumerate is not implemented."},
        {[&] { session->GetSessionErrorsData("a", "t", 1); },
         "SoapReportingServiceSession::GetSessionErrorsData: Enumerate is not implemented."},
        {[&] { session->GetSessionsCount("a", "t"); }, "SoapReportingServiceSession::GetSessionsCount"},
    };
    for (const auto& [call, text] : cases) {
        EXPECT_THROW(call(), NotImplementedException) << text;
        EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>(call), std::make_pair(1200, text));
    }
}

TEST_F(ReportingSessionCallTest, CommandReachesTheServiceWithoutHeader) {
    // As the cabinet validation sends it: through the factory's sender.
    const std::shared_ptr<IAccountCommandSender> sender =
        CreateAccountCommandSender(HostList(), m_identity, Fraction(10, 1));
    sender->SendAccountCommand("backup-01", m_token, "force commit backup register", "");
    EXPECT_EQ(m_server->Cloud().AccountCommands(),
              std::vector<std::string>{"backup-01 force commit backup register "});
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("POST /repserv HTTP/1.1"), std::string::npos);
    EXPECT_NE(requests[0].find("SOAPAction: \"urn:zorv-com:cloud:repsvc/SendAccountCommand\""), std::string::npos);
    EXPECT_EQ(requests[0].find("Header"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("<sendAccountCommandRequest><account>backup-01</account><token>" + m_token +
                                   "</token><command>force commit backup register</command><parameters/>"),
              std::string::npos)
        << requests[0];
}

// A refusal, whether a fault or inside the reply's body, fails the call
// with the service's code; the token never appears in the error text.
TEST_F(ReportingSessionCallTest, RefusalsFailTheCall) {
    auto session = NewSession();
    struct Case {
        std::function<void()> call;
        int32_t code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {[&] { session->SendAccountCommand("backup-01", "wrong-token", "force commit backup register", ""); },
         3001, "Account not found or token wrong."},
        {[&] { session->SendAccountCommand("backup-01", m_token, "format the disk", ""); }, 3002,
         "SoapReportingServiceSession::SendAccountCommand: Unknown command."},
        {[&] { session->EnumerateAccountBackupFiles("backup-01", m_token, -1); }, 3002,
         "SoapReportingServiceSession::EnumerateAccountBackupFiles: Unknown session."},
        {[&] { session->EnumerateAccountRemovedBackupFiles("backup-01", m_token, -1); }, 3002,
         "SoapReportingServiceSession::EnumerateAccountRemovedBackupFiles: Unknown session."},
        {[&] { session->EnumerateAccountSessionErrors("backup-01", m_token, -1); }, 3002,
         "SoapReportingServiceSession::EnumerateAccountSessionErrors: Unknown session."},
        {[&] { session->EnumerateAccountAudit("nobody", m_token); }, 3001, "Account not found or token wrong."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>(c.call), std::make_pair(c.code, c.text));
    }
    EXPECT_TRUE(m_server->Cloud().AccountCommands().empty());
    EXPECT_EQ(Requests().size(), cases.size()) << "one request a call: refusals are not retried";
}

// Each failed call leaves its fault in memory that its own call context
// frees; later calls on the same proxy must not touch it (AddressSanitizer
// watches).
TEST_F(ReportingSessionCallTest, CallsAfterFaultsUseNoFreedReply) {
    auto session = NewSession();
    AddRule("SendAccountCommand*2=server-fault:7:Service busy");
    AddRule("EnumerateAccountSessions*1=client-fault:Bad request");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>([&] {
                      session->SendAccountCommand("backup-01", m_token, "force commit backup register", "");
                  }),
                  std::make_pair(7, std::string("Service busy")));
        // The fault was freed with the call's context: nothing points at it.
        EXPECT_EQ(session->GetReportingService().soap->fault, nullptr);
        EXPECT_EQ(session->GetReportingService().soap->header, nullptr);
    }
    EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>([&] {
                  session->EnumerateAccountSessions("backup-01", m_token);
              }).first,
              101);
    // A failure before any reply is read writes into the context's fault.
    AddRule("EnumerateAccountAudit*1=drop");
    EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>([&] {
                  session->EnumerateAccountAudit("backup-01", m_token);
              }).first,
              206);
    session->SendAccountCommand("backup-01", m_token, "force commit backup register", "p");
    EXPECT_EQ(ReportingReadAll(*session->EnumerateAccountSessions("backup-01", m_token)).size(), 2u);
    EXPECT_EQ(m_server->Cloud().AccountCommands().size(), 1u);
    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(requests.size(), 6u);
    for (const std::string& request : requests) EXPECT_EQ(request.find("Header"), std::string::npos) << request;
}

// A reply in other namespaces is asked for once more, reading elements by
// their local names, on a new connection; later calls read so at once. The
// account command alike: committing the backup register twice does no harm.
TEST_F(ReportingSessionCallTest, WrongNamespaceIsRetriedOnceOnANewConnectionThenIgnoredForGood) {
    auto session = NewSession();
    AddRule("EnumerateAccountSessions*1=wrong-namespace");
    EXPECT_EQ(ReportingReadAll(*session->EnumerateAccountSessions("backup-01", m_token)).size(), 2u);
    EXPECT_NE(session->GetReportingService().soap->imode & SOAP_XML_IGNORENS, 0);
    // Namespaces are ignored from the first attempt on now.
    AddRule("EnumerateAccountAudit*1=wrong-namespace");
    EXPECT_EQ(ReportingReadAll(*session->EnumerateAccountAudit("backup-01", m_token)).size(), 2u);

    auto command = NewSession();
    AddRule("SendAccountCommand*1=wrong-namespace");
    command->SendAccountCommand("backup-01", m_token, "force commit backup register", "");
    EXPECT_EQ(m_server->Cloud().AccountCommands(),
              std::vector<std::string>(2, "backup-01 force commit backup register "));
    // Their connections closed first: the fake would wait for them at its stop.
    session.reset();
    command.reset();
    EXPECT_EQ(Requests().size(), 5u);
    const std::string log = m_credentials.folder.File("requests.jsonl");
    const std::vector<int> sessions = FakeServiceTestLoggedConnections(log, "EnumerateAccountSessions");
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_NE(sessions[0], sessions[1]);
    // A reply read to its end keeps its connection.
    EXPECT_EQ(FakeServiceTestLoggedConnections(log, "EnumerateAccountAudit"), std::vector<int>{sessions[1]});
    const std::vector<int> commands = FakeServiceTestLoggedConnections(log, "SendAccountCommand");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_NE(commands[0], commands[1]);
}

// A reply the readers refuse part way, its rest still on its connection:
// neither the retry nor the next call reads that rest as its reply.
TEST_F(ReportingSessionCallTest, ACallAfterAReplyRefusedPartWayReadsItsOwnReply) {
    auto session = NewSession();
    AddRule("EnumerateAccountBackupFiles*2=edit:size <size>abc</size>" + std::string(20000, ' '));
    EXPECT_THROW(session->EnumerateAccountBackupFiles("backup-01", m_token, 7), IncompatibleProtocolException);
    EXPECT_EQ(ReportingReadAll(*session->EnumerateAccountAudit("backup-01", m_token)).size(), 2u);
    session.reset();
    EXPECT_EQ(Requests().size(), 3u);
    const std::vector<int> connections = FakeServiceTestLoggedConnections(m_credentials.folder.File("requests.jsonl"));
    ASSERT_EQ(connections.size(), 3u);
    EXPECT_NE(connections[0], connections[1]);
    EXPECT_NE(connections[1], connections[2]);
}

// A value outside its type fails in any namespace: retried once, then the
// failure stands, and later calls no longer retry it.
TEST_F(ReportingSessionCallTest, ReplyOutsideItsTypesFailsAfterOneRetry) {
    auto session = NewSession();
    EXPECT_THROW(session->EnumerateAccountBackupFiles("backup-01", m_token, 45), IncompatibleProtocolException);
    EXPECT_THROW(session->EnumerateAccountBackupFiles("backup-01", m_token, 45), IncompatibleProtocolException);
    EXPECT_EQ(ReportingReadAll(*session->EnumerateAccountBackupFiles("backup-01", m_token, 7)).size(), 2u);
    EXPECT_EQ(Requests().size(), 4u);
}

// A reply whose members refer to one SOAP-encoded element is refused for
// good: no reading mode makes it acceptable, so the namespace retry does not
// ask for it again.
TEST_F(ReportingSessionCallTest, AReplyOfReferencesIsRefusedAfterOneRequest) {
    auto session = NewSession();
    AddRule("EnumerateAccountBackupFiles*1=refer:path");
    const auto [code, text] = testsupport::ErrorCodeAndText<Exception>(
        [&] { session->EnumerateAccountBackupFiles("backup-01", m_token, 7); });
    EXPECT_EQ(code, 211);
    EXPECT_NE(text.find("The service's reply was refused: it holds a SOAP-encoded reference ('href'='#shared' on "
                        "element 'path')"),
              std::string::npos)
        << text;
    EXPECT_EQ(session->GetReportingService().soap->imode & SOAP_XML_IGNORENS, 0);
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(ReportingSessionCallTest, LostAndSilentConnectionsFailAfterOneRequest) {
    auto session = NewSession();
    session->SetTransferTimeouts(1, 1);
    session->CreateProxy();
    // The runtime gives a TLS peer up to five seconds to close in turn, so
    // the silent server is silent for longer than that: a client that
    // waited for the reply would get it, not fail.
    AddRule("EnumerateAccountAudit*1=slow:10000");
    EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>([&] {
                  session->EnumerateAccountAudit("backup-01", m_token);
              }).first,
              206);
    AddRule("SendAccountCommand*1=drop");
    EXPECT_THROW(session->SendAccountCommand("backup-01", m_token, "force commit backup register", ""),
                 NoConnectionException);
    EXPECT_TRUE(m_server->Cloud().AccountCommands().empty());
    EXPECT_EQ(Requests().size(), 2u);
}

// A reply the service ends early, wherever and however, is a lost
// connection: the command was carried out and is not sent again, and the
// retry that ignores namespaces is kept for whole replies that do not parse.
TEST_F(ReportingSessionCallTest, ACutReplyIsALostConnectionAndNotRetried) {
    auto session = NewSession();
    size_t calls = 0;
    for (const char* point : {"head", "body"}) {
        for (const char* ending : {"fin", "rst", "tls-close"}) {
            SCOPED_TRACE(std::string(point) + " " + ending);
            const std::string cut = std::string("=cut:") + point + ":" + ending;
            AddRule("SendAccountCommand*1" + cut);
            const auto command = testsupport::ErrorCodeAndText<Exception>([&] {
                session->SendAccountCommand("backup-01", m_token, "force commit backup register", "");
            });
            EXPECT_EQ(command.first, 206) << command.second;
            AddRule("EnumerateAccountSessions*1" + cut);
            const auto read = testsupport::ErrorCodeAndText<Exception>(
                [&] { session->EnumerateAccountSessions("backup-01", m_token); });
            EXPECT_EQ(read.first, 206) << read.second;
            EXPECT_EQ(session->GetReportingService().soap->imode & SOAP_XML_IGNORENS, 0);
            calls += 2;
        }
    }
    EXPECT_EQ(m_server->Cloud().AccountCommands().size(), calls / 2);
    EXPECT_EQ(Requests().size(), calls);
}

TEST_F(ReportingSessionCallTest, ServerCertificateIsVerified) {
    SoapReportingServiceSession session(HostList(), BrandingIdentityPair(), Fraction(10, 1), true, SessionOptions());
    session.SetTransferTimeouts(5, 5);
    session.CreateProxy();
    const auto [code, text] = testsupport::ErrorCodeAndText<Exception>(
        [&] { session.SendAccountCommand("backup-01", m_token, "force commit backup register", ""); });
    EXPECT_EQ(code, 101) << text;
    EXPECT_TRUE(m_server->Cloud().AccountCommands().empty());
}

}  // namespace
