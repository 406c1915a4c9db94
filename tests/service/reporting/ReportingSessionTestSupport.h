#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "service/reporting/SoapReportingServiceSession.h"
#include "tests/fakes/test/FakeServiceTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TextFile.h"

// The fake service on one TLS port with one account ("backup-01", whose
// token the fake chose), and sessions that trust the fake's test CA through the
// identity pair.
class ReportingSessionFixture : public ::testing::Test {
protected:
    ReportingSessionFixture() {
        FakeServerOptions options;
        options.plainPorts = 0;
        options.tlsPorts = 1;
        options.keyFile = m_credentials.keyFile;
        options.requestLogFile = m_credentials.folder.File("requests.jsonl");
        m_server = std::make_unique<FakeServer>(options);
        m_identity.first = testsupport::ReadTextFile(m_credentials.caFile);
        FakeAccount account;
        account.name = "backup-01";
        account.partnerId = 12;
        m_server->Cloud().AddAccount(account);
        m_token = m_server->Cloud().AccountByName("backup-01")->token;
    }

    std::string HostList() const { return "127.0.0.1:" + std::to_string(m_server->TlsPorts()[0]); }

    std::unique_ptr<SoapReportingServiceSession> NewSession(bool connect = true) {
        auto session = std::make_unique<SoapReportingServiceSession>(HostList(), m_identity, Fraction(10, 1), true,
                                                                     SessionOptions());
        // A fake that hangs fails the test instead of holding it.
        session->SetTransferTimeouts(20, 20);
        if (connect) session->CreateProxy();
        return session;
    }

    void AddRule(const std::string& text) { m_server->Rules().Add(ParseFakeRule(text)); }

    // The requests the fake received, headers and body, each checked by
    // xmllint, in the order they were logged.
    std::vector<std::string> Requests() {
        m_server->Stop();
        return FakeServiceTestCheckLoggedRequests(m_credentials.folder.File("requests.jsonl"), m_credentials.folder);
    }

    FakeServiceTestCredentials m_credentials;
    std::unique_ptr<FakeServer> m_server;
    BrandingIdentityPair m_identity;
    std::string m_token;
};

template <typename Record>
std::vector<Record> ReportingReadAll(IForwardIterator<Record>& iterator) {
    std::vector<Record> items;
    Record item;
    while (iterator.Next(item)) items.push_back(item);
    return items;
}
