#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "service/soap/SoapManagementServiceSession.h"
#include "tests/fakes/test/FakeServiceTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TextFile.h"

// The fake service on one plain and one TLS port, and sessions that trust
// its test CA through the branding pair, as the program's sessions trust
// the service's own certificates.
class SoapSessionFixture : public ::testing::Test {
protected:
    SoapSessionFixture() {
        FakeServerOptions options;
        options.plainPorts = 1;
        options.tlsPorts = 1;
        options.keyFile = m_credentials.keyFile;
        options.requestLogFile = m_credentials.folder.File("requests.jsonl");
        m_server = std::make_unique<FakeServer>(options);
        m_identity.first = testsupport::ReadTextFile(m_credentials.caFile);
    }

    std::string TlsUrl() const { return "https://127.0.0.1:" + std::to_string(m_server->TlsPorts()[0]) + "/manserv"; }
    std::string PlainUrl() const {
        return "http://127.0.0.1:" + std::to_string(m_server->PlainPorts()[0]) + "/manserv";
    }

    std::unique_ptr<SoapManagementServiceSession> NewSession(uint64_t retryCount, int32_t loginMode = 0,
                                                             const std::string& url = "") {
        auto session = std::make_unique<SoapManagementServiceSession>(
            url.empty() ? TlsUrl() : url, "Acme", "admin", "secret", "Quindle", [this] { ++m_logins; }, loginMode,
            m_identity, SessionOptions(), retryCount, false);
        session->SetCallTimeouts(SoapCallTimeouts{5, 5, 5});
        return session;
    }

    void AddRule(const std::string& text) { m_server->Rules().Add(ParseFakeRule(text)); }

    // A canned reply of the fake's plain ports (raw replies go out there
    // only): the body in an envelope that binds the service's prefixes and
    // carries a fresh visa.
    void CannedReply(const std::string& operation, const std::string& body) {
        AddRule(operation +
                "*1=raw:<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\" "
                "xmlns:mansvc-15-7-0=\"urn:zorv-com:cloud:mansvc:15.7.0\" "
                "xmlns:mansvc-15-7-1=\"urn:zorv-com:cloud:mansvc:15.7.1\">"
                "<SOAP-ENV:Header><common:visa>12-3-2-0-canned</common:visa></SOAP-ENV:Header>"
                "<SOAP-ENV:Body>" +
                body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
    }

    // The requests the fake received, headers and body, in order.
    std::vector<std::string> Requests() {
        m_server->Stop();
        return FakeServiceTestCheckLoggedRequests(m_credentials.folder.File("requests.jsonl"), m_credentials.folder);
    }

    static size_t CountWith(const std::vector<std::string>& requests, const std::string& text) {
        size_t count = 0;
        for (const std::string& request : requests) count += request.find(text) != std::string::npos;
        return count;
    }

    FakeServiceTestCredentials m_credentials;
    std::unique_ptr<FakeServer> m_server;
    BrandingIdentityPair m_identity;
    int m_logins = 0;
};

inline std::vector<StorageInfo> SoapSessionReadAll(IForwardIterator<StorageInfo>& iterator) {
    std::vector<StorageInfo> items;
    StorageInfo item;
    while (iterator.Next(item)) items.push_back(item);
    return items;
}
