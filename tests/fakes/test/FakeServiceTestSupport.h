#pragma once

#include <stdsoap2.h>

#include <json/json.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "soapManagementServiceProxy.h"
#include "soapReportingServiceProxy.h"
#include "tests/core/logging/TlsTestSupport.h"
#include "tests/fakes/FakeServer.h"

// A test CA, and a server key and certificate for 127.0.0.1 signed by it,
// written into a temporary folder.
struct FakeServiceTestCredentials {
    FakeServiceTestCredentials() {
        const ServerPki pki = NewServerPki();
        std::ofstream(caFile) << pki.caPem;
        std::ofstream(keyFile) << pki.serverPem;
    }

    testsupport::TempFolder folder;
    std::string caFile = folder.File("ca.pem");
    std::string keyFile = folder.File("server.pem");
};

// The proxy keeps only a pointer to its endpoint text: keep the text alive.
// Sets a proxy's context up as the program does (UTF-8 texts, keep-alive)
// and, for https, to verify the fake's certificate against the test CA.
inline void FakeServiceTestConfigure(struct soap* context, const std::string& caFile) {
    soap_set_mode(context, SOAP_C_UTFSTRING | SOAP_IO_KEEPALIVE);
    context->connect_timeout = 10;
    context->recv_timeout = 20;  // a fake that hangs fails the test instead
    soap_ssl_client_context(context, SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION, nullptr, nullptr, caFile.c_str(),
                            nullptr, nullptr);
}

inline void FakeServiceTestSetVisa(struct soap* context, const std::string& visa) {
    context->header = soap_new_SOAP_ENV__Header(context);
    context->header->common__visa = visa;
}

inline std::string FakeServiceTestVisa(const struct soap* context) {
    return context->header != nullptr ? context->header->common__visa : std::string();
}

// The service's error code in a Server fault's detail; 0 when there is none.
inline int FakeServiceTestErrorCode(const struct soap* context) {
    if (context->fault == nullptr || context->fault->detail == nullptr ||
        context->fault->detail->operationResult == nullptr) {
        return 0;
    }
    return context->fault->detail->operationResult->errorCode;
}

// Checks every request of a fake's log with xmllint; returns the requests
// as logged, headers and body. The log is complete once the fake has stopped.
inline std::vector<std::string> FakeServiceTestCheckLoggedRequests(const std::string& logFile,
                                                                   const testsupport::TempFolder& folder) {
    std::ifstream log(logFile);
    std::string line;
    std::vector<std::string> requests;
    int lines = 0;
    Json::CharReaderBuilder builder;
    while (std::getline(log, line)) {
        ++lines;
        Json::Value entry;
        std::istringstream in(line);
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(builder, in, &entry, &errors)) << errors;
        const std::string file = folder.File("logged-" + std::to_string(lines) + ".xml");
        std::ofstream(file) << entry["body"].asString();
        EXPECT_EQ(0, std::system(("xmllint --noout " + file + " 2>&1").c_str())) << entry["body"].asString();
        requests.push_back(entry["headers"].asString() + "\r\n\r\n" + entry["body"].asString());
    }
    return requests;
}

// The connection (the fake's count of the connections it served, from 1)
// of each logged request for the SOAP operation, in the order logged; of
// every request for an empty operation. The log is complete once the fake
// has stopped.
inline std::vector<int> FakeServiceTestLoggedConnections(const std::string& logFile,
                                                         const std::string& operation = "") {
    std::ifstream log(logFile);
    std::vector<int> connections;
    Json::CharReaderBuilder builder;
    for (std::string line; std::getline(log, line);) {
        Json::Value entry;
        std::istringstream in(line);
        std::string errors;
        if (!Json::parseFromStream(builder, in, &entry, &errors)) continue;
        if (!operation.empty() && entry["headers"].asString().find("/" + operation + "\"") == std::string::npos) {
            continue;
        }
        connections.push_back(entry["connection"].asInt());
    }
    return connections;
}
