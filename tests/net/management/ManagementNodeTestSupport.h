#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
        const auto it = std::find(nodes.begin(), nodes.end(), node);
        if (it == nodes.end()) return;
        const ManagementNodeLocation moved = *it;
        nodes.erase(it);
        nodes.push_back(moved);
    }

    std::vector<ManagementNodeLocation> nodes;
    std::vector<ManagementNodeLocation> failed;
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

// Three TLS ports of one fake service with certificates of a test CA, a
// verifying HTTP client, and a node list over the ports.
class ManagementNodeFixture {
public:
    ManagementNodeFixture() {
        nettest::EnsureCurl();
        m_pki.Write("fake.pem", PrivateKeyPem(m_pki.serverKey.get()) + CertificatePem(m_pki.server.get()));
        FakeServerOptions options;
        options.plainPorts = 0;
        options.tlsPorts = 3;
        options.keyFile = m_pki.File("fake.pem");
        server = std::make_unique<FakeServer>(options);
        auto settings = std::make_shared<HttpConnectionSettings>(
            ProxySettings(), BrandingIdentityPair{m_pki.CaPem(), ""}, false, ClientCertificateFiles());
        client = std::make_unique<CurlHttpClient>(settings, std::set<std::string>(),
                                                  TlsVerificationMode::TrustedCertificates);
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

    nettest::TestPki m_pki;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<CurlHttpClient> client;
    TestNodeProvider provider;
    FormalAddressPicker picker{1};
};

}  // namespace nodetest
