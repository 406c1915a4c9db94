#pragma once

#include <json/json.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fakes/test/FakeServiceTestSupport.h"
#include "tests/support/TextFile.h"

// Several fake management services on loopback TLS, each its own process
// state (cloud, rules, request log), all trusting one test CA.
class ClusterFakeServices {
public:
    // Starts one more service; returns its index.
    size_t Start() {
        FakeServerOptions options;
        options.plainPorts = 0;
        options.tlsPorts = 1;
        options.keyFile = m_credentials.keyFile;
        options.requestLogFile = LogFile(m_servers.size());
        m_servers.push_back(std::make_unique<FakeServer>(options));
        return m_servers.size() - 1;
    }

    FakeServer& Server(size_t index) { return *m_servers[index]; }
    std::string Address(size_t index) const {
        return "127.0.0.1:" + std::to_string(m_servers[index]->TlsPorts()[0]);
    }
    void AddRule(size_t index, const std::string& rule) { m_servers[index]->Rules().Add(ParseFakeRule(rule)); }

    // The operations a service received, in order (read after it stopped).
    std::vector<std::string> Operations(size_t index) {
        m_servers[index]->Stop();
        std::vector<std::string> operations;
        std::ifstream log(LogFile(index));
        std::string line;
        Json::CharReaderBuilder builder;
        while (std::getline(log, line)) {
            Json::Value entry;
            std::istringstream in(line);
            std::string errors;
            if (!Json::parseFromStream(builder, in, &entry, &errors)) continue;
            const std::string headers = entry["headers"].asString();
            const size_t action = headers.find("SOAPAction:");
            if (action == std::string::npos) continue;
            const size_t end = headers.find_first_of("\"\r\n", headers.find('"', action) + 1);
            const std::string value = headers.substr(action, end - action);
            operations.push_back(value.substr(value.rfind('/') + 1));
        }
        return operations;
    }

    BrandingIdentityPair Identity() const {
        return BrandingIdentityPair{testsupport::ReadTextFile(m_credentials.caFile), ""};
    }

    // A loopback port where nothing listens (a stopped service's).
    std::string DeadAddress() {
        const size_t index = Start();
        const std::string address = Address(index);
        m_servers[index]->Stop();
        return address;
    }

private:
    std::string LogFile(size_t index) const {
        return m_credentials.folder.File("requests-" + std::to_string(index) + ".jsonl");
    }

    FakeServiceTestCredentials m_credentials;
    std::vector<std::unique_ptr<FakeServer>> m_servers;
};
