#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util/Uri.h"
#include "net/addressing/AddressPickers.h"
#include "net/http/CurlHttpClient.h"
#include "net/management/HttpManagementService.h"
#include "tests/fakes/FakeServer.h"
#include "tests/net/NetTestSupport.h"

namespace nodetest {

// A node list in memory: MarkFailed moves the node to the end, as the
// management-node list does.
class TestNodeProvider : public IManagementNodeProvider {
public:
    class Enumerator : public IForwardIterator<ManagementNodeLocation> {
    public:
        explicit Enumerator(std::vector<ManagementNodeLocation> nodes) : m_nodes(std::move(nodes)) {}
        bool Next(ManagementNodeLocation& item) override {
            if (m_next >= m_nodes.size()) return false;
            item = m_nodes[m_next++];
            return true;
        }

    private:
        std::vector<ManagementNodeLocation> m_nodes;
        size_t m_next = 0;
    };

    std::unique_ptr<IForwardIterator<ManagementNodeLocation>> EnumerateLocations() override {
        return std::make_unique<Enumerator>(nodes);
    }
    void Refresh(const ProxySettings&) override {}
    void MarkFailed(const ManagementNodeLocation& node) override {
        failed.push_back(node);
        if (onFailed) onFailed(node);
        const auto it = std::find(nodes.begin(), nodes.end(), node);
        if (it == nodes.end()) return;
        const ManagementNodeLocation moved = *it;
        nodes.erase(it);
        nodes.push_back(moved);
    }

    std::vector<ManagementNodeLocation> nodes;
    std::vector<ManagementNodeLocation> failed;
    // Called in the caller's thread as a node is left, before the next one is asked.
    std::function<void(const ManagementNodeLocation&)> onFailed;
};

inline ManagementNodeLocation LocalNode(int port, const std::string& user = "",
                                        const std::string& password = "") {
    ManagementNodeLocation node;
    node.Address = NetworkAddress("localhost", std::to_string(port));
    node.HttpUserName = user;
    node.HttpPassword = password;
    return node;
}

// A loopback port nothing listens on (connections are refused at once).
inline int ClosedPort() {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(descriptor);
    return ntohs(address.sin_port);
}

// The query's pairs, unescaped, in the order they were sent.
inline std::vector<std::pair<std::string, std::string>> QueryPairs(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string item = query.substr(start, end - start);
        const size_t equals = item.find('=');
        pairs.emplace_back(UnescapeUriComponent(item.substr(0, equals)),
                           equals == std::string::npos ? "" : UnescapeUriComponent(item.substr(equals + 1)));
        start = end + 1;
    }
    return pairs;
}

inline std::vector<std::string> QueryNames(const std::string& query) {
    std::vector<std::string> names;
    for (const auto& pair : QueryPairs(query)) names.push_back(pair.first);
    return names;
}

inline std::string QueryValue(const std::string& query, const std::string& name) {
    for (const auto& pair : QueryPairs(query)) {
        if (pair.first == name) return pair.second;
    }
    return "<absent>";
}

// Three TLS ports of one fake service with certificates of a test CA and a
// verifying HTTP client, shared by the cases of a suite (making them costs
// more than most cases); each case gets a fresh node list and a fake with
// no scripted reply and no recorded request.
class ManagementNodeFixture : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        nettest::EnsureCurl();
        s_pki = new nettest::TestPki();
        s_pki->Write("fake.pem", PrivateKeyPem(s_pki->serverKey.get()) + CertificatePem(s_pki->server.get()));
        FakeServerOptions options;
        options.plainPorts = 0;
        options.tlsPorts = 3;
        options.keyFile = s_pki->File("fake.pem");
        s_server = new FakeServer(options);
        auto settings = std::make_shared<HttpConnectionSettings>(
            ProxySettings(), BrandingIdentityPair{s_pki->CaPem(), ""}, false, ClientCertificateFiles());
        s_client = new CurlHttpClient(settings, std::set<std::string>(), TlsVerificationMode::TrustedCertificates);
    }
    static void TearDownTestSuite() {
        delete s_client;
        delete s_server;
        delete s_pki;
        s_client = nullptr;
        s_server = nullptr;
        s_pki = nullptr;
    }

    ManagementNodeFixture() : server(s_server), client(s_client) {
        server->NodeHttp().Clear();
        for (int port : server->TlsPorts()) provider.nodes.push_back(LocalNode(port, "httpuser", "httppass"));
    }

    int Port(size_t index) const { return server->TlsPorts().at(index); }
    FakeNodeHttp& Node() { return server->NodeHttp(); }

    void Reply(const std::string& path, const std::string& body, int port = 0, int count = -1) {
        FakeNodeReply reply;
        reply.body = body;
        Node().AddReply(path, reply, port, count);
    }
    void Fail(const std::string& path, int status, const std::string& code = "",
              const std::string& message = "", int port = 0, int count = -1) {
        FakeNodeReply reply;
        reply.status = status;
        reply.errorCode = code;
        reply.errorMessage = message;
        Node().AddReply(path, reply, port, count);
    }

    std::unique_ptr<HttpManagementService> Service(const std::string& installationId = "inst-1") {
        return std::make_unique<HttpManagementService>(provider, "device1", "p@ss word&=", *client,
                                                       picker, installationId);
    }

    inline static nettest::TestPki* s_pki = nullptr;
    inline static FakeServer* s_server = nullptr;
    inline static CurlHttpClient* s_client = nullptr;

    FakeServer* server;
    CurlHttpClient* client;
    TestNodeProvider provider;
    FormalAddressPicker picker{1};
};

}  // namespace nodetest
