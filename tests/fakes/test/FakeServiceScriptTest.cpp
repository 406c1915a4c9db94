// The scripted behaviours of a two-port fake, as the program's client sees
// them: one table of rules and the status each gives, then the rules'
// port, count and control-port forms.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/fakes/test/FakeServiceTestSupport.h"

namespace {

// The fixture gives each test one fake server with two plain ports. Rules added through
// m_server.Rules() change the answers to later requests.
class FakeServiceScriptTest : public ::testing::Test {
protected:
    // The server is built in the initializer, so its ports exist before each test body runs.
    FakeServiceScriptTest() : m_server(TwoPorts()) {}

    static FakeServerOptions TwoPorts() {
        FakeServerOptions options;
        // Two plain ports let the tests tell per-port rules apart; all other options keep their
        // defaults.
        options.plainPorts = 2;
        return options;
    }

    // Builds the URL of the plain port at `index`. The path defaults to the management service.
    std::string Url(size_t index, const std::string& path = "/manserv") const {
        return "http://127.0.0.1:" + std::to_string(m_server.PlainPorts()[index]) + path;
    }

    // Logs in on the port; the proxy keeps the reply's visa in its header.
    int Login(ManagementServiceProxy& proxy) {
        // With no rule in place, the fake accepts these fields: tests expect SOAP_OK from this
        // login.
        mansvc__LoginRequest request;
        request.partnerName = "Acme";
        request.userName = "admin";
        request.password = "secret";
        mansvc__EmptyResponse response;
        return proxy.Login(&request, response);
    }

    FakeServer m_server;
};

// Each row holds the rule text, the expected return value of Login, and the error code read from
// the fault detail, which is 0 when there is none.
struct FakeServiceScriptCase {
    const char* rule;
    int status;
    int errorCode;  // of a Server fault's detail
};

TEST_F(FakeServiceScriptTest, EachRuleGivesItsStatus) {
    // The rows cover server faults with codes, a client fault, a dropped connection, and bare HTTP
    // statuses, which Login returns as the status number itself. They also cover a wrong
    // namespace, a SOAP 1.2 answer, a raw envelope with an empty body, and two run-on forms whose
    // template holds a complete EmptyResponse with a visa header.
    const FakeServiceScriptCase cases[] = {
        {"Login=server-fault:6305:Node is switching", SOAP_SVR_FAULT, 6305},
        {"Login=server-fault:1701:Visa expired", SOAP_SVR_FAULT, 1701},
        {"Login=server-fault:101:Unique Key Error", SOAP_SVR_FAULT, 101},
        {"Login=client-fault:Malformed request", SOAP_CLI_FAULT, 0},
        {"Login=drop", SOAP_EOF, 0},
        {"Login=http:408", 408, 0},
        {"Login=http:502", 502, 0},
        {"Login=http:503", 503, 0},
        {"Login=http:504", 504, 0},
        {"Login=wrong-namespace", SOAP_TAG_MISMATCH, 0},
        {"Login=soap12", SOAP_OK, 0},
        {"Login=raw:<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<e:Body></e:Body></e:Envelope>",
         SOAP_NO_TAG, 0},
        {"Login=run-on:65536:<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:c=\"urn:zorv-com:cloud:common\" xmlns:m=\"urn:zorv-com:cloud:mansvc\"><e:Header><c:visa>|A|"
         "</c:visa></e:Header><e:Body><m:EmptyResponse/></e:Body></e:Envelope>",
         SOAP_OK, 0},
        {"Login=run-on-chunked:200000:<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:c=\"urn:zorv-com:cloud:common\" xmlns:m=\"urn:zorv-com:cloud:mansvc\"><e:Header><c:visa>|A|"
         "</c:visa></e:Header><e:Body><m:EmptyResponse/></e:Body></e:Envelope>",
         SOAP_OK, 0},
    };
    for (const FakeServiceScriptCase& row : cases) {
        SCOPED_TRACE(row.rule);
        // Clearing first means each row's rule is the only one in effect, so a rule without a
        // count can't leak into the next row.
        m_server.Rules().Clear();
        m_server.Rules().Add(ParseFakeRule(row.rule));
        // A fresh proxy for each row keeps a dropped connection or a header from the last reply
        // out of the next call.
        const std::string proxyUrl = Url(0);
    ManagementServiceProxy proxy(proxyUrl.c_str());
        // No CA file is needed on plain HTTP.
        FakeServiceTestConfigure(proxy.soap, "");
        EXPECT_EQ(row.status, Login(proxy));
        // Rows that don't give a Server fault expect 0 here.
        EXPECT_EQ(row.errorCode, FakeServiceTestErrorCode(proxy.soap));
    }
}

// "@port" limits the rule to requests on the second port, and "*2" limits it to the first two
// matching requests. So port 0 is untouched, and the third Login on the second port succeeds.
TEST_F(FakeServiceScriptTest, RulesHoldForTheirPortAndCount) {
    m_server.Rules().Add(ParseFakeRule("Login@" + std::to_string(m_server.PlainPorts()[1]) +
                                       "*2=server-fault:6305:Node is switching"));
    // The first port has no rule, so Login there succeeds.
    const std::string firstUrl = Url(0);
    ManagementServiceProxy first(firstUrl.c_str());
    EXPECT_EQ(SOAP_OK, Login(first));
    const std::string secondUrl = Url(1);
    ManagementServiceProxy second(secondUrl.c_str());
    EXPECT_EQ(SOAP_SVR_FAULT, Login(second));
    EXPECT_EQ(SOAP_SVR_FAULT, Login(second));
    EXPECT_EQ(SOAP_OK, Login(second));
}

TEST_F(FakeServiceScriptTest, VisaSlownessAndSoap12) {
    // A one-shot no-visa rule: the first reply carries no SOAP header at all, and the second
    // carries a visa again.
    m_server.Rules().Add(ParseFakeRule("Login*1=no-visa"));
    const std::string proxyUrl = Url(0);
    ManagementServiceProxy proxy(proxyUrl.c_str());
    ASSERT_EQ(SOAP_OK, Login(proxy));
    // The header is null, not just holding an empty visa.
    EXPECT_EQ(nullptr, proxy.soap->header);
    ASSERT_EQ(SOAP_OK, Login(proxy));
    EXPECT_NE("", FakeServiceTestVisa(proxy.soap));

    // slow:300 delays the reply; the time around the call must be at least 300 ms.
    m_server.Rules().Add(ParseFakeRule("Login*1=slow:300"));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(SOAP_OK, Login(proxy));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    // Both operations are answered once in SOAP 1.2. The proxy's version of 2 shows that it read a
    // 1.2 envelope.
    m_server.Rules().Add(ParseFakeRule("Login*1=soap12"));
    m_server.Rules().Add(ParseFakeRule("EnumerateStorages*1=soap12"));
    ASSERT_EQ(SOAP_OK, Login(proxy));
    EXPECT_EQ(2, proxy.soap->version);
    mansvc__EnumerateStoragesRequest request;
    // For parent 12, the fake returns exactly one storage, as checked below.
    request.parentId = 12;
    mansvc__EnumerateStoragesResponse storages;
    // Puts the visa from the Login reply into the outgoing header, so the next call carries it.
    FakeServiceTestSetVisa(proxy.soap, FakeServiceTestVisa(proxy.soap));
    ASSERT_EQ(SOAP_OK, proxy.EnumerateStorages(&request, storages));
    EXPECT_EQ(1u, storages.storages.storageInfo.size());
}

TEST_F(FakeServiceScriptTest, StageTwoAuthenticationThenStatus) {
    // The stage2 rule makes Authenticate answer InProgress with no visa; the status call below
    // then completes the authentication.
    m_server.Rules().Add(ParseFakeRule("Authenticate=stage2"));
    const std::string proxyUrl = Url(0);
    ManagementServiceProxy proxy(proxyUrl.c_str());
    mansvc__AuthenticateRequest request;
    request.partnerName = "Acme";
    request.userName = "admin";
    request.password = "secret";
    request.applicationInfo.name = "Quindle";
    request.applicationInfo.version = "17.5.0";
    // The host is set to this fake's own URL.
    request.host = Url(0);
    mansvc__AuthenticateResponse response;
    ASSERT_EQ(SOAP_OK, proxy.Authenticate(&request, response));
    EXPECT_EQ(mansvc__AuthenticationStage__InProgress, response.authenticationStage);
    EXPECT_EQ("", FakeServiceTestVisa(proxy.soap));

    mansvc_16_2_1__GetDoubleCheckAuthenticationStatusRequest statusRequest;
    // The task id from the first reply ties the status call to the pending authentication.
    statusRequest.authenticationTaskId = response.authId;
    mansvc_16_2_1__GetDoubleCheckAuthenticationStatusResponse status;
    ASSERT_EQ(SOAP_OK, proxy.GetDoubleCheckAuthenticationStatus(&statusRequest, status));
    EXPECT_EQ("Authenticated", status.authenticationStatus);
    // A find result of 0 means the visa set by this reply begins with that prefix.
    EXPECT_EQ(0u, FakeServiceTestVisa(proxy.soap).find("12-3-2-"));
    // A second query for the same task gives "Expired", so a task reports Authenticated only once.
    ASSERT_EQ(SOAP_OK, proxy.GetDoubleCheckAuthenticationStatus(&statusRequest, status));
    EXPECT_EQ("Expired", status.authenticationStatus);
}

// One plain HTTP POST with the given extra header lines; returns the whole
// reply.
std::string FakeServiceScriptExchange(int port, const std::string& path, const std::string& headers,
                                      const std::string& body) {
    // Opens a raw loopback socket. The 10 s receive timeout ends the read loop if the fake never
    // closes the connection.
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{10, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        // Returns a string that no status line equals, so callers' comparisons fail visibly.
        return "no connection";
    }
    // Connection: close makes the server end the connection after one reply, which is what ends
    // the recv loop below.
    const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                                "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                body;
    ::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[512];
    ssize_t count = 0;
    // Reads until the connection closes, an error occurs or the timeout expires; the result is
    // whatever arrived before that.
    while ((count = ::recv(descriptor, buffer, sizeof buffer, 0)) > 0) {
        reply.append(buffer, static_cast<size_t>(count));
    }
    ::close(descriptor);
    return reply;
}

// One plain HTTP POST; returns the reply's status line.
std::string FakeServiceScriptPost(int port, const std::string& path, const std::string& body) {
    // Returns the text before the first CRLF, for example "HTTP/1.1 200 Control". If there is no
    // CRLF, find gives npos and the whole reply is returned.
    const std::string reply = FakeServiceScriptExchange(port, path, "", body);
    return reply.substr(0, reply.find("\r\n"));
}

// The control paths on plain port 0 accept valid rule text with 200 and refuse bad text with 400.
// The rule then acts on Login at port 1, so rules are shared across ports.
TEST_F(FakeServiceScriptTest, ControlPortSetsRulesAndExpiresVisas) {
    const int port = m_server.PlainPorts()[0];
    EXPECT_EQ("HTTP/1.1 200 Control",
              FakeServiceScriptPost(port, "/control/rule", "Login*1=server-fault:1701:Visa expired"));
    EXPECT_EQ("HTTP/1.1 400 Control", FakeServiceScriptPost(port, "/control/rule", "Login=explode"));
    const std::string proxyUrl = Url(1);
    ManagementServiceProxy proxy(proxyUrl.c_str());
    // This Login goes through port 1, although the rule was posted to port 0.
    EXPECT_EQ(SOAP_SVR_FAULT, Login(proxy));
    EXPECT_EQ(1701, FakeServiceTestErrorCode(proxy.soap));
    ASSERT_EQ(SOAP_OK, Login(proxy));

    // expire-visas invalidates visas already handed out, so the next call with the Login visa
    // faults with 1701.
    EXPECT_EQ("HTTP/1.1 200 Control", FakeServiceScriptPost(port, "/control/expire-visas", ""));
    mansvc__EnumerateStoragesRequest request;
    request.parentId = 12;
    mansvc__EnumerateStoragesResponse storages;
    FakeServiceTestSetVisa(proxy.soap, FakeServiceTestVisa(proxy.soap));
    EXPECT_EQ(SOAP_SVR_FAULT, proxy.EnumerateStorages(&request, storages));
    EXPECT_EQ(1701, FakeServiceTestErrorCode(proxy.soap));
    // Any path outside the services and control paths gets 404.
    EXPECT_EQ("HTTP/1.1 404 Not Found", FakeServiceScriptPost(port, "/elsewhere", ""));
}

// An annotation goes beside the answer's own rule, and adds its attributes
// to every start tag of its element, whether the answer is a fault or not.
TEST_F(FakeServiceScriptTest, AnAnnotationRewritesTheAnswerOfAnotherRule) {
    const int port = m_server.PlainPorts()[0];
    // Three rules: a one-shot fault, a one-shot annotation and a standing annotation. The first
    // request uses up both "*1" rules, and the second gets the normal answer with the standing
    // annotation.
    m_server.Rules().Add(ParseFakeRule("Login*1=server-fault:1701:Visa expired"));
    m_server.Rules().Add(ParseFakeRule("Login*1=annotate:operationResult x=\"1\""));
    m_server.Rules().Add(ParseFakeRule("Login=annotate:mansvc:EmptyResponse xmlns:y=\"urn:y\" y:z=\"2\""));
    // A hand-built Login envelope is used so the raw reply text can be inspected.
    const std::string login =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:m=\"urn:zorv-com:cloud:mansvc:17.5.0\"><SOAP-ENV:Body><m:Login><request><partnerName>Acme"
        "</partnerName><userName>admin</userName><password>secret</password></request></m:Login>"
        "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    const std::string action = "SOAPAction: \"urn:zorv-com:cloud:mansvc:17.5.0/Login\"\r\n";
    const std::string fault = FakeServiceScriptExchange(port, "/manserv", action, login);
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(fault.rfind("HTTP/1.1 500 ", 0), 0u) << fault;
    EXPECT_NE(fault.find("<operationResult x=\"1\">"), std::string::npos) << fault;
    // The fault reply asks for the connection to be closed.
    EXPECT_NE(fault.find("Connection: close"), std::string::npos) << fault;
    // The next annotation rule in turn.
    const std::string answer = FakeServiceScriptExchange(port, "/manserv", action, login);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer;
    EXPECT_NE(answer.find("<mansvc:EmptyResponse xmlns:y=\"urn:y\" y:z=\"2\""), std::string::npos) << answer;
    // The used-up annotation no longer applies.
    EXPECT_EQ(answer.find("x=\"1\""), std::string::npos) << answer;
}

// One reply off the socket, read to its Content-Length; empty when the
// connection ended first.
std::string FakeServiceScriptReadReply(int descriptor) {
    // Reads until the head is complete and Content-Length bytes of body have arrived. Any bytes
    // past that one reply are dropped.
    std::string reply;
    char buffer[4096];
    for (;;) {
        const size_t headEnd = reply.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            // Only a Content-Length inside the head counts. A reply without one keeps reading
            // until the connection ends, and then returns empty.
            const size_t lengthAt = reply.find("Content-Length: ");
            if (lengthAt != std::string::npos && lengthAt < headEnd) {
                // 16 is the length of "Content-Length: ", and stoul stops at the CR. For example,
                // a head ending at offset 100 with length 50 returns the first 154 bytes.
                const size_t length = std::stoul(reply.substr(lengthAt + 16));
                if (reply.size() >= headEnd + 4 + length) return reply.substr(0, headEnd + 4 + length);
            }
        }
        const ssize_t count = ::recv(descriptor, buffer, sizeof buffer, 0);
        // A close, an error or the socket's receive timeout each give an empty string.
        if (count <= 0) return std::string();
        reply.append(buffer, static_cast<size_t>(count));
    }
}

// An edit goes beside the answer's own rule and puts its markup in place
// of the element's first occurrence, also in a fault; the connection stays
// open for the next request, which gets the normal answer.
TEST_F(FakeServiceScriptTest, AnEditReplacesOneElementAndKeepsTheConnection) {
    // A one-shot edit applies to the first request's answer only.
    m_server.Rules().Add(ParseFakeRule("Login*1=edit:mansvc:EmptyResponse <x/>"));
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_server.PlainPorts()[0]));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The 60 s receive timeout makes a missing reply fail instead of hanging.
    timeval timeout{60, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ASSERT_EQ(::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string login =
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:m=\"urn:zorv-com:cloud:mansvc:17.5.0\"><SOAP-ENV:Body><m:Login><request><partnerName>Acme"
        "</partnerName><userName>admin</userName><password>secret</password></request></m:Login>"
        "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // Unlike FakeServiceScriptExchange, this request has no Connection header, so the same
    // connection can carry all three rounds.
    const std::string request = "POST /manserv HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "SOAPAction: \"urn:zorv-com:cloud:mansvc:17.5.0/Login\"\r\nContent-Length: " +
                                std::to_string(login.size()) + "\r\n\r\n" + login;
    std::vector<std::string> replies;
    // The same request goes out three times on one connection: first the edited answer, then an
    // edited fault, then the normal answer.
    for (int round = 0; round < 3; ++round) {
        ::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL);
        replies.push_back(FakeServiceScriptReadReply(descriptor));
        if (round == 0) {
            // These rules are added after the first reply, so they act on the second round only.
            m_server.Rules().Add(ParseFakeRule("Login*1=server-fault:1701:Visa expired"));
            m_server.Rules().Add(ParseFakeRule("Login*1=edit:errorCode <errorCode>abc</errorCode>"));
        }
    }
    ::close(descriptor);
    // The whole EmptyResponse element has been replaced by <x/>.
    EXPECT_NE(replies[0].find("<SOAP-ENV:Body><x/></SOAP-ENV:Body>"), std::string::npos) << replies[0];
    EXPECT_EQ(replies[1].rfind("HTTP/1.1 500 ", 0), 0u) << replies[1];
    // The edit replaced the fault's errorCode element, so 1701 appears nowhere in that reply.
    EXPECT_NE(replies[1].find("<operationResult><errorCode>abc</errorCode><errorMessage>Visa expired"),
              std::string::npos)
        << replies[1];
    EXPECT_EQ(replies[1].find("1701"), std::string::npos) << replies[1];
    // No reply, not even the fault, asks for the connection to be closed.
    for (const std::string& reply : replies) EXPECT_EQ(reply.find("Connection: close"), std::string::npos) << reply;
    EXPECT_EQ(replies[2].rfind("HTTP/1.1 200 ", 0), 0u) << replies[2];
    EXPECT_NE(replies[2].find("<mansvc:EmptyResponse"), std::string::npos) << replies[2];
}

// The node-reply control path takes a path, an optional count and a status, with the body after
// the first newline. The scripted node paths answer on the same port with the reason "Fake Node".
TEST_F(FakeServiceScriptTest, ControlPortScriptsTheNodePaths) {
    const int port = m_server.PlainPorts()[0];
    // This rule answers status 200 with body "tok", once.
    EXPECT_EQ("HTTP/1.1 200 Control", FakeServiceScriptPost(port, "/control/node-reply", "auth*1=200\ntok"));
    EXPECT_EQ("HTTP/1.1 200 Control",
              FakeServiceScriptPost(port, "/control/node-reply", "auth=500:6305:busy node"));
    // An unknown node path is refused.
    EXPECT_EQ("HTTP/1.1 400 Control", FakeServiceScriptPost(port, "/control/node-reply", "nowhere=200"));
    EXPECT_EQ("HTTP/1.1 200 Fake Node", FakeServiceScriptPost(port, "/auth?account=a", ""));
    // Once the "*1" rule is used up, the standing 500 rule answers.
    EXPECT_EQ("HTTP/1.1 500 Fake Node", FakeServiceScriptPost(port, "/auth?account=b", ""));
    // The fake records node requests per path, including the query and the method.
    const auto requests = m_server.NodeHttp().Requests("auth");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].query, "account=b");
    EXPECT_EQ(requests[1].method, "POST");
}

TEST(FakeNodeRuleTest, RepliesAreReadFromText) {
    // The full form is path@port*count=status:errorCode:errorMessage, followed by a body after the
    // first newline. The body keeps its trailing newline.
    const FakeNodeRule rule = ParseFakeNodeRule("config@4431*2=500:105:bad thing\n{\"a\":1}\n");
    EXPECT_EQ(rule.path, "config");
    EXPECT_EQ(rule.port, 4431);
    EXPECT_EQ(rule.count, 2);
    EXPECT_EQ(rule.reply.status, 500);
    EXPECT_EQ(rule.reply.errorCode, "105");
    EXPECT_EQ(rule.reply.errorMessage, "bad thing");
    EXPECT_EQ(rule.reply.body, "{\"a\":1}\n");
    EXPECT_TRUE(ParseFakeNodeRule("*=drop").reply.drop);
    // Missing parts, non-numeric fields and an unknown path must all throw.
    for (const char* text : {"config", "=200", "config=ok", "config=500:x", "config@p=200", "nowhere=200"}) {
        EXPECT_THROW(ParseFakeNodeRule(text), std::invalid_argument) << text;
    }
}

TEST(FakeRuleTest, MalformedRulesAreNamed) {
    // Each malformed text must throw, and the error message must quote the text.
    const char* const malformed[] = {"Login",
                                     "=drop",
                                     "Login=explode",
                                     "Login@x=drop",
                                     "Login*y=drop",
                                     "Login=slow:soon",
                                     "Login=server-fault:code:text",
                                     "Login=cut:middle:fin",
                                     "Login=cut:body:close",
                                     "Login=long-head:trailer:9000",
                                     "Login=long-head:status:long",
                                     "Login=run-on:many:a|b|c",
                                     "Login=run-on:100:a|b",
                                     "Login=run-on-chunked:0:a|b|c",
                                     "Login=annotate:operationResult",
                                     "Login=annotate: xsi:nil=\"true\"",
                                     "Login=edit:operationResult",
                                     "Login=answer:bad:x"};
    for (const char* text : malformed) {
        try {
            ParseFakeRule(text);
            ADD_FAILURE() << text << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(text)) << error.what();
        }
    }
    // The full form is operation@port*count=action:number:text.
    const FakeRule rule = ParseFakeRule("AddStorageNode@4431*3=server-fault:101:Unique Key Error");
    EXPECT_EQ("AddStorageNode", rule.operation);
    EXPECT_EQ(4431, rule.port);
    EXPECT_EQ(3, rule.remaining);
    EXPECT_EQ(101, rule.number);
    EXPECT_EQ("Unique Key Error", rule.text);
    // cut is read into a point and an ending; "rst" maps to Reset.
    const FakeRule cut = ParseFakeRule("AddAccount*1=cut:head:tls-close");
    EXPECT_EQ(FakeAction::Cut, cut.action);
    EXPECT_EQ(FakeCutPoint::Head, cut.cutPoint);
    EXPECT_EQ(FakeCutEnding::TlsClose, cut.cutEnding);
    EXPECT_EQ(FakeCutEnding::Reset, ParseFakeRule("AddAccount=cut:body:rst").cutEnding);
    const FakeRule longHead = ParseFakeRule("Login=long-head:header:9000");
    EXPECT_EQ(FakeAction::LongHead, longHead.action);
    EXPECT_EQ("header", longHead.text);
    EXPECT_EQ(9000, longHead.number);
    // replace keeps everything after its colon as the text, colons included, with status 200 by
    // default. answer reads the status first.
    const FakeRule replace = ParseFakeRule("AddAccount=replace:<a>:b</a>");
    EXPECT_EQ(FakeAction::Replace, replace.action);
    EXPECT_EQ("<a>:b</a>", replace.text);
    EXPECT_EQ(200, replace.number);
    const FakeRule answer = ParseFakeRule("AddAccount=answer:500:<a>:b</a>");
    EXPECT_EQ(FakeAction::Replace, answer.action);
    EXPECT_EQ(500, answer.number);
    EXPECT_EQ("<a>:b</a>", answer.text);
    EXPECT_EQ("", ParseFakeRule("AddAccount=answer:503").text);
    const FakeRule status = ParseFakeRule("AddAccount=http:503:{\"error\":{}}");
    EXPECT_EQ(FakeAction::HttpStatus, status.action);
    EXPECT_EQ(503, status.number);
    EXPECT_EQ("{\"error\":{}}", status.text);
    EXPECT_EQ("", ParseFakeRule("AddAccount=http:503").text);
    // For annotate, the element name runs up to the first space and the rest becomes the
    // attributes.
    const FakeRule annotate = ParseFakeRule("Login=annotate:mansvc:EmptyResponse xsi:type=\"a:b\" c=\"d e\"");
    EXPECT_EQ(FakeAction::Annotate, annotate.action);
    EXPECT_EQ("mansvc:EmptyResponse", annotate.text);
    EXPECT_EQ("xsi:type=\"a:b\" c=\"d e\"", annotate.annotation);
    // The trailing space leaves the element name without it and an empty annotation. edit accepts
    // this, while an annotate with no attributes is refused above.
    const FakeRule edit = ParseFakeRule("Login=edit:accountToken ");
    EXPECT_EQ(FakeAction::Edit, edit.action);
    EXPECT_EQ("accountToken", edit.text);
    EXPECT_EQ("", edit.annotation);
}

}  // namespace
