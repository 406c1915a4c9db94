// Management nodes that end a JSON-RPC reply early, as the real program
// meets them: the fake service on two TLS ports carries out the call, sends
// half the reply's head, or, with neither a length nor chunks, its head and
// half its body, and ends the connection with a FIN, a reset or a TLS
// close. Every other place a reply can be cut is covered at the session
// (tests/service/json/session).
#include <gtest/gtest.h>

#include <fstream>
#include <json/json.h>
#include <ostream>
#include <string>
#include <vector>

#include "tests/commands/cloud/CloudProgramFixture.h"

namespace {

struct CutJsonReplyCase {
    const char* point;
    const char* ending;
};

void PrintTo(const CutJsonReplyCase& c, std::ostream* out) { *out << "cut in " << c.point << ", ended by " << c.ending; }

class CutJsonReplyProgramTest : public CloudProgramFixture, public testing::WithParamInterface<CutJsonReplyCase> {
protected:
    void SetUp() override {
        CloudProgramFixture::SetUp();
        // The read's attempts on the first node wait the reconnect pause at most.
        WriteNetworkSettings(std::string("StallSeconds=5\n") + kShortReconnectPause);
        FakeStorageNode node;
        node.storageId = m_server->Cloud().AddStorage(FakeStorage{0, "Default", 12, 1});
        node.name = "sn-1";
        node.family = "https";
        node.state = "Offline";
        m_nodeId = m_server->Cloud().AddStorageNode(node);
    }

    std::string Cut() const { return std::string("=cut:") + GetParam().point + ":" + GetParam().ending; }

    const std::vector<std::string> m_stateUpdate = {"cloud.storage.node.state.update", "-node-name=sn-1",
                                                    "-node-state=Online"};
    int m_nodeId = 0;
};

std::string CutJsonReplyCaseName(const testing::TestParamInfo<CutJsonReplyCase>& info) {
    std::string name = std::string(info.param.point) + "_" + info.param.ending;
    for (char& c : name) c = c == '-' ? '_' : c;
    return name;
}

}  // namespace

// The state update's read of the nodes, cut on every attempt on the first
// node, is answered by the second, which then takes the update once.
TEST_P(CutJsonReplyProgramTest, AReadIsAnsweredByTheOtherNode) {
    m_server->Rules().Add(
        ParseFakeRule("EnumerateStorageNodes@" + std::to_string(m_server->TlsPorts()[0]) + Cut()));
    const testsupport::ProgramResult result = Run(LoggedIn(m_stateUpdate));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(m_server->Cloud().StorageNode(m_nodeId)->state, "Online");
    const std::vector<size_t> reads = NodesOfJsonMethod("EnumerateStorageNodes");
    ASSERT_GE(reads.size(), 2u) << Logs();
    EXPECT_EQ(std::vector<size_t>(reads.begin(), reads.end() - 1), std::vector<size_t>(reads.size() - 1, 0));
    EXPECT_EQ(reads.back(), 1u);
    EXPECT_EQ(NodesOfJsonMethod("UpdateStorageNodeState"), std::vector<size_t>{1});
}

// The update itself, cut short, was carried out: it arrives once, and the
// error says that it may have been carried out.
TEST_P(CutJsonReplyProgramTest, AChangingCallArrivesOnceAndSaysItMayHaveBeenMade) {
    m_server->Rules().Add(ParseFakeRule("UpdateStorageNodeState*1" + Cut()));
    const testsupport::ProgramResult result = Run(LoggedIn(m_stateUpdate));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("the request may have been carried out, so it is not sent again."), std::string::npos)
        << result.err;
    EXPECT_EQ(m_server->Cloud().StorageNode(m_nodeId)->state, "Online");
    EXPECT_EQ(NodesOfJsonMethod("UpdateStorageNodeState").size(), 1u);
}

const CutJsonReplyCase kCutJsonReplyCases[] = {
    {"head", "fin"},     {"head", "rst"},     {"head", "tls-close"},
    {"unframed", "fin"}, {"unframed", "rst"}, {"unframed", "tls-close"},
};

INSTANTIATE_TEST_SUITE_P(Endings, CutJsonReplyProgramTest, testing::ValuesIn(kCutJsonReplyCases),
                         CutJsonReplyCaseName);
