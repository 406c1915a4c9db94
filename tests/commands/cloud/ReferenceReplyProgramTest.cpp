// A management node whose storage-node list makes many members refer to one
// SOAP-encoded element (href="#shared" on each, one element id="shared"
// after the response), through the real program against the fake on two
// nodes: the reply is refused at the first reference, after one request and
// with no fail-over to the other node; the program ends with the refusal,
// not in a crash or a reply multiplied in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/commands/cloud/CloudProgramFixture.h"

namespace {

class ReferenceReplyProgramTest : public CloudProgramFixture {
protected:
    // `count` nodes of the default storage; the first one's value of the
    // referred member is the shared element's content.
    void AddNodes(int count, const std::string& httpGatewayHost, const std::string& firstCertificate) {
        FakeCloud& cloud = m_server->Cloud();
        const int storage = cloud.AddStorage(FakeStorage{0, "Default", 12, 1});
        for (int index = 0; index < count; ++index) {
            FakeStorageNode node;
            node.storageId = storage;
            node.name = "sn-" + std::to_string(index + 1);
            node.family = node.user = node.password = node.path = "x";
            node.host = "10.0.0." + std::to_string(index % 250 + 1);
            node.httpGatewayHost = httpGatewayHost;
            node.certificate = index == 0 ? firstCertificate : "c";
            cloud.AddStorageNode(node);
        }
    }

    size_t Count(const std::string& operation) {
        const std::vector<std::string> operations = Operations();
        return static_cast<size_t>(std::count(operations.begin(), operations.end(), operation));
    }

    void ExpectRefused(const testsupport::ProgramResult& result, const std::string& command,
                       const std::string& element) {
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("Error: Command `" + command + "' failed: "), std::string::npos)
            << result.err;
        EXPECT_NE(
            result.err.find("The service's reply was refused: it holds a SOAP-encoded reference ('href'="
                            "'#shared' on element '" +
                            element + "')"),
            std::string::npos)
            << result.err;
    }
};

// 64 nodes whose host refers to one of 20 bytes: a 37 KB reply.
TEST_F(ReferenceReplyProgramTest, GatewayHostsReferringToOneElementAreRefused) {
    AddNodes(64, "gw-0001.example.test", "");
    m_server->Rules().Add(ParseFakeRule("EnumerateStorageNodes=refer:httpGatewayHost"));
    ExpectRefused(Run(LoggedIn({"cloud.storage.nodes.list"})), "cloud.storage.nodes.list", "httpGatewayHost");
    EXPECT_EQ(Count("EnumerateStorageNodes"), 1u);
}

// 1,000 nodes whose certificate refers to one of 1 MiB.
TEST_F(ReferenceReplyProgramTest, CertificatesReferringToOneElementAreRefused) {
    AddNodes(1000, "", std::string(1024 * 1024, 'C'));
    m_server->Rules().Add(ParseFakeRule("EnumerateStorageNodes=refer:certificate"));
    ExpectRefused(Run(LoggedIn({"cloud.storage.nodes.list"})), "cloud.storage.nodes.list", "certificate");
    EXPECT_EQ(Count("EnumerateStorageNodes"), 1u);
}

// The update looks its node up in the same list: refused there, it changes
// nothing.
TEST_F(ReferenceReplyProgramTest, AnUpdateWhoseNodeListHoldsReferencesSendsNothing) {
    AddNodes(64, "gw-0001.example.test", "");
    m_server->Rules().Add(ParseFakeRule("EnumerateStorageNodes=refer:httpGatewayHost"));
    ExpectRefused(Run(LoggedIn({"cloud.storage.node.info.update", "-node-name=sn-1", "-node-user=new-user"})),
                  "cloud.storage.node.info.update", "httpGatewayHost");
    EXPECT_EQ(Count("EnumerateStorageNodes"), 1u);
    EXPECT_EQ(Count("UpdateStorageNode"), 0u);
}

}  // namespace
