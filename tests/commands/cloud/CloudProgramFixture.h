#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/config/BrandingConfig.h"
#include "core/config/ConfigFile.h"
#include "tests/commands/storagenode/PrivateInstallation.h"
#include "tests/fakes/test/FakeServiceTestSupport.h"
#include "tests/support/TextFile.h"

// The real program in a private installation whose branding file trusts
// the test CA, and the fake management service on two TLS loopback ports
// (two nodes of one cloud) with a request log.
class CloudProgramFixture : public PrivateInstallation {
protected:
    // A partner user whose password is looked for in every log file.
    static constexpr const char* kPartner = "Acme";
    static constexpr const char* kUser = "operator";
    static constexpr const char* kPassword = "Pw-c7e2-91fa";

    void SetUp() override {
        PrivateInstallation::SetUp();
        StartServer();
        WriteBrandingFile({});
    }

    // The fake service on new ports with the operator as its one user.
    void StartServer() {
        FakeServerOptions options;
        options.plainPorts = 0;
        options.tlsPorts = TlsPortCount();
        options.keyFile = m_credentials.keyFile;
        options.requestLogFile = RequestLog();
        m_server = std::make_unique<FakeServer>(options);
        m_server->Cloud().AddUser(FakeUser{12, 4, 2, kPartner, kUser, kPassword});
    }

    // A fresh service with an empty request log, for the next run of a
    // table case.
    void RestartServer() {
        m_server->Stop();
        std::filesystem::remove(RequestLog());
        StartServer();
    }

    // The nodes of the cloud; a case may want more.
    virtual int TlsPortCount() const { return 2; }

    void TearDown() override {
        if (m_server) m_server->Stop();
        // No password used by a case reaches a log file.
        const std::string logs = AllFileText(m_data.Path());
        EXPECT_EQ(logs.find(kPassword), std::string::npos);
        for (const std::string& secret : m_secrets) EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
        PrivateInstallation::TearDown();
    }

    // The branding file: the test CA as trusted certificate, plus the given
    // parameters by number.
    void WriteBrandingFile(const std::vector<std::pair<int32_t, std::string>>& parameters) {
        std::string plain =
            StoredName(46) + "=" + ScrambleValue(testsupport::ReadTextFile(m_credentials.caFile)) + "\n";
        for (const auto& [number, value] : parameters) plain += StoredName(number) + "=" + value + "\n";
        WriteTestFile(Branding(), BrandingConfig::Scramble(plain, BrandingConfig::GetInitialKey()));
    }

    static std::string StoredName(int32_t number) {
        for (const auto& [known, name] : GetBrandingParameterNames()) {
            if (known == number) return name;
        }
        ADD_FAILURE() << "no branding parameter " << number;
        return "";
    }

    std::string Node(size_t index) const {
        return "127.0.0.1:" + std::to_string(m_server->TlsPorts()[index]);
    }
    std::string Servers() const { return Node(0) + "," + Node(1); }

    // "cloud" with the operator's credentials, then the given commands.
    std::vector<std::string> LoggedIn(const std::vector<std::string>& commands) const {
        std::vector<std::string> line = {"cloud", "-server", Servers(), "-partner", kPartner,
                                         "-user", kUser, "-password", kPassword};
        line.insert(line.end(), commands.begin(), commands.end());
        return line;
    }

    // The operations the fake received, in order; complete once stopped.
    std::vector<std::string> Operations() {
        m_server->Stop();
        std::vector<std::string> operations;
        for (const std::string& request : Requests()) {
            const size_t action = request.find("SOAPAction:");
            if (action == std::string::npos) continue;
            const size_t quote = request.find('"', action);
            const size_t end = request.find('"', quote + 1);
            const std::string value = request.substr(quote + 1, end - quote - 1);
            operations.push_back(value.substr(value.rfind('/') + 1));
        }
        return operations;
    }

    // The port of each request for the SOAP operation, in the order logged
    // (complete once the server stopped, which this does).
    std::vector<int> PortsOf(const std::string& operation) {
        m_server->Stop();
        std::vector<int> ports;
        std::ifstream log(RequestLog());
        for (std::string line; std::getline(log, line);) {
            Json::Value entry;
            Json::Reader().parse(line, entry);
            if (entry["headers"].asString().find("/" + operation + "\"") != std::string::npos) {
                ports.push_back(entry["port"].asInt());
            }
        }
        return ports;
    }

    // The node of each JSON request for the method, in the order logged
    // (complete once the server stopped).
    std::vector<size_t> NodesOfJsonMethod(const std::string& method) {
        m_server->Stop();
        std::vector<size_t> nodes;
        std::ifstream log(RequestLog());
        for (std::string line; std::getline(log, line);) {
            Json::Value entry;
            Json::Value request;
            Json::Reader().parse(line, entry);
            Json::Reader().parse(entry["body"].asString(), request);
            if (!request.isObject() || request["method"].asString() != method) continue;
            for (size_t node = 0; node < m_server->TlsPorts().size(); ++node) {
                if (entry["port"].asInt() == m_server->TlsPorts()[node]) nodes.push_back(node);
            }
        }
        return nodes;
    }

    // The requests as logged (headers, a blank line, the body).
    std::vector<std::string> Requests() const {
        std::vector<std::string> requests;
        std::ifstream log(RequestLog());
        std::string line;
        Json::CharReaderBuilder builder;
        while (std::getline(log, line)) {
            Json::Value entry;
            std::istringstream in(line);
            std::string errors;
            if (!Json::parseFromStream(builder, in, &entry, &errors)) continue;
            requests.push_back(entry["headers"].asString() + "\r\n\r\n" + entry["body"].asString());
        }
        return requests;
    }

    std::string Logs() const { return AllFileText(m_data.Path()); }
    std::string RequestLog() const { return m_scratch / "requests.jsonl"; }

    FakeServiceTestCredentials m_credentials;
    std::unique_ptr<FakeServer> m_server;
    // Further secrets that no log may hold.
    std::vector<std::string> m_secrets;
};
