// The fake's request log and its tolerance of TLS probes.
#include <algorithm>

#include <gtest/gtest.h>
#include "tests/fakes/test/FakeServiceTestSupport.h"

namespace {

// Makes three calls through one plain port with a request log file set. It then checks that the
// log holds one well-formed entry per request, with the request's escaping and headers kept.
TEST(FakeServiceLogTest, EveryRequestIsLoggedAndWellFormed) {
    FakeServiceTestCredentials credentials;
    FakeServerOptions options;
    // The log is placed in the credentials' folder, and that folder is passed to the log check
    // below.
    options.requestLogFile = credentials.folder.File("requests.jsonl");
    {
        // The server is scoped so that it is destroyed before the log is read.
        FakeServer server(options);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.PlainPorts()[0]) + "/manserv";
        ManagementServiceProxy proxy(url.c_str());
        // The empty second argument means this plain-HTTP proxy is given no CA file.
        FakeServiceTestConfigure(proxy.soap, "");
        mansvc__LoginRequest login;
        // The &, < and > must reach the log as XML entities, which is checked below.
        login.partnerName = "Acme & Co <Ltd>";
        login.userName = "admin";
        // The password's non-ASCII bytes must appear in the log unchanged.
        login.password = "s3cret-\xc3\xa4";
        mansvc__EmptyResponse empty;
        EXPECT_EQ(SOAP_SVR_FAULT, proxy.Login(&login, empty));  // no such partner
        mansvc__EnumerateLocationsResponse locations;
        // The result is not checked; the call only adds a second request to the log.
        proxy.EnumerateLocations(nullptr, locations);
        const std::string reportingUrl = "http://127.0.0.1:" + std::to_string(server.PlainPorts()[0]) + "/repserv";
        ReportingServiceProxy reporting(reportingUrl.c_str());
        repsvc__SendAccountCommandRequest command;
        repsvc__SendAccountCommandResponse response;
        // This call uses a second service path on the same port and makes the third request. Its
        // status is also left unchecked.
        reporting.SendAccountCommand(&command, response);
    }  // the server is stopped: every line is written

    const std::vector<std::string> requests =
        FakeServiceTestCheckLoggedRequests(options.requestLogFile, credentials.folder);
    // There is one entry per call, including the Login that got a fault reply.
    ASSERT_EQ(3u, requests.size());
    // Each connection is served by its own thread, which writes its line
    // after answering, so the lines need not come in the order sent.
    const auto loggedWith = [&requests](const std::string& text) {
        return std::any_of(requests.begin(), requests.end(), [&text](const std::string& request) {
            return request.find(text) != std::string::npos;
        });
    };
    for (const std::string& request : requests) {
        // A find result of 0 means each entry begins with the raw POST request line.
        EXPECT_EQ(0u, request.find("POST /")) << request;
    }
    EXPECT_TRUE(loggedWith("<password>s3cret-\xc3\xa4</password>"));
    EXPECT_TRUE(loggedWith("Acme &amp; Co &lt;Ltd&gt;"));
    // Shows that the reporting path and the CRLF ending are kept verbatim.
    EXPECT_TRUE(loggedWith("POST /repserv HTTP/1.1\r\n"));
    EXPECT_TRUE(loggedWith("SOAPAction: \"urn:zorv-com:cloud:repsvc/SendAccountCommand\""));
}

// Three TLS handshakes that send no request must not disable the listener: a real login on the
// same port afterwards still succeeds.
TEST(FakeServiceLogTest, HandshakeOnlyProbesAreTolerated) {
    FakeServiceTestCredentials credentials;
    FakeServerOptions options;
    // With only one TLS port and no plain ports, TlsPorts()[0] is the single listener.
    options.plainPorts = 0;
    options.tlsPorts = 1;
    options.keyFile = credentials.keyFile;
    FakeServer server(options);
    const int port = server.TlsPorts()[0];
    // One client context is reused for all three probes.
    ContextPointer probe = NewClientContext();
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_TRUE(Handshake(probe.get(), port, "127.0.0.1"));
    }
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/manserv";
    ManagementServiceProxy proxy(url.c_str());
    // Trusts the CA file of the same credentials object that supplied the server's key, so
    // certificate verification passes.
    FakeServiceTestConfigure(proxy.soap, credentials.caFile);
    mansvc__LoginRequest login;
    login.partnerName = "Acme";
    login.userName = "admin";
    login.password = "secret";
    mansvc__EmptyResponse empty;
    // On failure, the fault string is printed.
    EXPECT_EQ(SOAP_OK, proxy.Login(&login, empty)) << proxy.soap_fault_string();
}

// The server's key comes from one credentials set and the client's CA from another, so the client
// must refuse the certificate and return SOAP_SSL_ERROR.
TEST(FakeServiceLogTest, ClientRefusesACertificateOfAnotherAuthority) {
    FakeServiceTestCredentials serverCredentials;
    FakeServiceTestCredentials otherAuthority;
    FakeServerOptions options;
    options.plainPorts = 0;
    options.tlsPorts = 1;
    options.keyFile = serverCredentials.keyFile;
    FakeServer server(options);
    const std::string url = "https://127.0.0.1:" + std::to_string(server.TlsPorts()[0]) + "/manserv";
    ManagementServiceProxy proxy(url.c_str());
    FakeServiceTestConfigure(proxy.soap, otherAuthority.caFile);
    mansvc__LoginRequest login;
    // The login request stays empty because the call is expected to fail at TLS, before its
    // content matters.
    mansvc__EmptyResponse empty;
    EXPECT_EQ(SOAP_SSL_ERROR, proxy.Login(&login, empty));
}

}  // namespace
