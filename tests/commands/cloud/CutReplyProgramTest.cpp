// Management nodes that end their SOAP reply early, as the real program
// meets them: the fake service on two TLS ports carries out the call, then
// sends part of its reply (half its HTTP head, or its head and half its
// body) and ends the connection with a FIN, a reset or a TLS close. The
// reporting service's command is cut the same way in the cabinet
// validation's cases (tests/commands/storagenode).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/commands/cloud/CloudProgramFixture.h"

namespace {

struct CutReplyCase {
    const char* point;
    const char* ending;
};

const CutReplyCase kCutReplyCases[] = {
    {"head", "fin"}, {"head", "rst"}, {"head", "tls-close"},
    {"body", "fin"}, {"body", "rst"}, {"body", "tls-close"},
};

std::string CutReplyCaseName(const testing::TestParamInfo<CutReplyCase>& info) {
    std::string name = std::string(info.param.point) + "_" + info.param.ending;
    for (char& c : name) c = c == '-' ? '_' : c;
    return name;
}

class CutReplyProgramFixture : public CloudProgramFixture, public testing::WithParamInterface<CutReplyCase> {
protected:
    void SetUp() override {
        CloudProgramFixture::SetUp();
        FakeStorageNode node;
        node.storageId = m_server->Cloud().AddStorage(FakeStorage{0, "Default", 12, 1});
        m_storageId = node.storageId;
        node.name = "sn-1";
        node.family = node.user = node.password = node.path = "x";
        node.host = "10.0.0.5";
        m_server->Cloud().AddStorageNode(node);
    }

    // The operation's replies, `count` of them, cut as the case says.
    void Cut(const std::string& operation, int count) {
        m_server->Rules().Add(ParseFakeRule(operation + "*" + std::to_string(count) + "=cut:" + GetParam().point +
                                            ":" + GetParam().ending));
    }

    int m_storageId = 0;
};

using CutReplyReadProgramTest = CutReplyProgramFixture;
using CutReplyChangeProgramTest = CutReplyProgramFixture;

// A read whose replies are cut short on every attempt is asked again after
// each reconnection and, once the node's session has given up, on the next
// node of the walk, until a reply comes whole: the session the program had
// makes the first attempt and five reconnections; with its time budget not
// spent the walk asks that node again on a new session (a log-in and five
// attempts), then the other node, which answers once the cuts are over.
TEST_P(CutReplyReadProgramTest, IsAnsweredByTheOtherNode) {
    WriteNetworkSettings(kShortReconnectPause);
    Cut("EnumerateStorageNodes", 12);
    const testsupport::ProgramResult result = Run(LoggedIn({"cloud.storage.nodes.list", "-storage-name=Default"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "sn-1 (10.0.0.5)\n");
    const std::vector<int> ports = PortsOf("EnumerateStorageNodes");
    ASSERT_EQ(ports.size(), 13u);
    EXPECT_EQ(std::vector<int>(ports.begin(), ports.begin() + 6), std::vector<int>(6, ports[0]));
    EXPECT_NE(ports[12], ports[0]);
}

// A change whose reply is cut short was carried out by the node: it is
// sent once, and the error says that it may have been carried out.
TEST_P(CutReplyChangeProgramTest, IsSentOnceAndSaysItMayHaveBeenMade) {
    Cut("AddStorageNode", 1);
    const testsupport::ProgramResult result =
        Run(LoggedIn({"cloud.storage.node.add", "-storage-name=Default", "-node-name=sn-2", "-node-family=https",
                      "-node-user=u1", "-node-password=Np-83c1", "-node-host=h1.example", "-node-path=/data",
                      "-node-gateway-host=gw1"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("SoapManagementServiceSession::AddStorageNode: The "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(" before its answer was complete; the request may have been carried out, so it is "
                              "not sent again."),
              std::string::npos)
        << result.err;
    EXPECT_EQ(PortsOf("AddStorageNode").size(), 1u);
    size_t added = 0;
    for (const FakeStorageNode& node : m_server->Cloud().StorageNodes(m_storageId)) added += node.name == "sn-2";
    EXPECT_EQ(added, 1u);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutReplyReadProgramTest, testing::ValuesIn(kCutReplyCases), CutReplyCaseName);
INSTANTIATE_TEST_SUITE_P(Cuts, CutReplyChangeProgramTest, testing::ValuesIn(kCutReplyCases), CutReplyCaseName);

}  // namespace
