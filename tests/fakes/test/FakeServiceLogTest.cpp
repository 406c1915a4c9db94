// The fake's request log and its tolerance of TLS probes.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/fakes/test/FakeServiceTestSupport.h"

namespace {

TEST(FakeServiceLogTest, EveryRequestIsLoggedAndWellFormed) {
    FakeServiceTestCredentials credentials;
    FakeServerOptions options;
    options.requestLogFile = credentials.folder.File("requests.jsonl");
    {
        FakeServer server(options);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.PlainPorts()[0]) + "/manserv";
        ManagementServiceProxy proxy(url.c_str());
        FakeServiceTestConfigure(proxy.soap, "");
        mansvc__LoginRequest login;
        login.partnerName = "Acme & Co <Ltd>";
        login.userName = "admin";
        login.password = "s3cret-\xc3\xa4";
        mansvc__EmptyResponse empty;
        EXPECT_EQ(SOAP_SVR_FAULT, proxy.Login(&login, empty));  // no such partner
        mansvc__EnumerateLocationsResponse locations;
        proxy.EnumerateLocations(nullptr, locations);
        const std::string reportingUrl = "http://127.0.0.1:" + std::to_string(server.PlainPorts()[0]) + "/repserv";
        ReportingServiceProxy reporting(reportingUrl.c_str());
        repsvc__SendAccountCommandRequest command;
        repsvc__SendAccountCommandResponse response;
        reporting.SendAccountCommand(&command, response);
    }  // the server is stopped: every line is written

    std::ifstream log(options.requestLogFile);
    std::string line;
    int lines = 0;
    Json::CharReaderBuilder builder;
    while (std::getline(log, line)) {
        ++lines;
        Json::Value entry;
        std::istringstream in(line);
        std::string errors;
        ASSERT_TRUE(Json::parseFromStream(builder, in, &entry, &errors)) << errors;
        EXPECT_GT(entry["port"].asInt(), 0);
        const std::string headers = entry["headers"].asString();
        EXPECT_EQ(0u, headers.find("POST /")) << headers;
        EXPECT_NE(std::string::npos, headers.find("SOAPAction: \"urn:zorv-com:cloud:")) << headers;
        const std::string body = entry["body"].asString();
        const std::string file = credentials.folder.File("request-" + std::to_string(lines) + ".xml");
        std::ofstream(file) << body;
        EXPECT_EQ(0, std::system(("xmllint --noout " + file + " 2>&1").c_str())) << body;
        if (lines == 1) {
            EXPECT_NE(std::string::npos, body.find("<password>s3cret-\xc3\xa4</password>"));
            EXPECT_NE(std::string::npos, body.find("Acme &amp; Co &lt;Ltd&gt;"));
        }
    }
    EXPECT_EQ(3, lines);
}

TEST(FakeServiceLogTest, HandshakeOnlyProbesAreTolerated) {
    FakeServiceTestCredentials credentials;
    FakeServerOptions options;
    options.plainPorts = 0;
    options.tlsPorts = 1;
    options.keyFile = credentials.keyFile;
    FakeServer server(options);
    const int port = server.TlsPorts()[0];
    ContextPointer probe = NewClientContext();
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_TRUE(Handshake(probe.get(), port, "127.0.0.1"));
    }
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/manserv";
    ManagementServiceProxy proxy(url.c_str());
    FakeServiceTestConfigure(proxy.soap, credentials.caFile);
    mansvc__LoginRequest login;
    login.partnerName = "Acme";
    login.userName = "admin";
    login.password = "secret";
    mansvc__EmptyResponse empty;
    EXPECT_EQ(SOAP_OK, proxy.Login(&login, empty)) << proxy.soap_fault_string();
}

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
    mansvc__EmptyResponse empty;
    EXPECT_EQ(SOAP_SSL_ERROR, proxy.Login(&login, empty));
}

}  // namespace
