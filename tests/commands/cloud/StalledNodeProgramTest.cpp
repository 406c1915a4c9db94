// Management nodes that stall, as the real program meets them: the fake
// service on three TLS ports, nodes held silent until the case ends (or a
// port that never completes a TLS handshake), and the stall limit
// shortened through the configuration file's "StallSeconds" (to 5 s: it
// applies to the nodes that answer too, which a loaded machine must not
// slow past it), and the pauses before a call is tried again through its
// "ReconnectPauseMilliseconds".
#include <gtest/gtest.h>

#include <fstream>
#include <json/json.h>
#include <string>
#include <utility>
#include <vector>

#include "tests/commands/cloud/CloudProgramFixture.h"
#include "tests/support/SilentListener.h"

namespace {

class StalledNodeProgramTest : public CloudProgramFixture {
protected:
    void SetUp() override {
        CloudProgramFixture::SetUp();
        WriteNetworkSettings(std::string("StallSeconds=5\n") + kShortReconnectPause);
        AddStorageNode();
    }

    void AddStorageNode() {
        FakeStorageNode node;
        node.storageId = m_server->Cloud().AddStorage(FakeStorage{0, "Default", 12, 1});
        node.name = "sn-1";
        node.family = "https";
        node.state = "Offline";
        m_nodeId = m_server->Cloud().AddStorageNode(node);
    }


    int TlsPortCount() const override { return 3; }

    // Silent until the server stops at the end of the case.
    void Silence(size_t node) {
        m_server->Rules().Add(ParseFakeRule("*@" + std::to_string(m_server->TlsPorts()[node]) + "=slow:120000"));
    }

    // The given JSON method on one node: stalls until the server stops, or
    // is refused with 503 and the service's own error, which proves that
    // the call was not carried out.
    void Stall(const std::string& method, size_t node) {
        m_server->Rules().Add(
            ParseFakeRule(method + "@" + std::to_string(m_server->TlsPorts()[node]) + "=slow:120000"));
    }
    void Refuse(const std::string& method, size_t node) {
        m_server->Rules().Add(ParseFakeRule(method + "@" + std::to_string(m_server->TlsPorts()[node]) +
                                            R"(=http:503:{"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"busy"}})"));
    }

    // The requests each node received, complete once the server stopped.
    std::vector<size_t> RequestsByNode() {
        m_server->Stop();
        std::vector<size_t> counts(m_server->TlsPorts().size());
        std::ifstream log(RequestLog());
        for (std::string line; std::getline(log, line);) {
            Json::Value entry;
            Json::Reader().parse(line, entry);
            for (size_t node = 0; node < counts.size(); ++node) {
                counts[node] += entry["port"].asInt() == m_server->TlsPorts()[node];
            }
        }
        return counts;
    }

    // The node of each request for the operation, in the order logged
    // (complete once the server stopped).
    std::vector<size_t> NodesOf(const std::string& operation) {
        std::vector<size_t> nodes;
        for (const int port : PortsOf(operation)) {
            for (size_t node = 0; node < m_server->TlsPorts().size(); ++node) {
                if (port == m_server->TlsPorts()[node]) nodes.push_back(node);
            }
        }
        return nodes;
    }

    std::vector<std::string> Line(const std::string& servers, const std::vector<std::string>& commands) const {
        std::vector<std::string> line = {"cloud", "-server", servers, "-partner", kPartner,
                                         "-user", kUser, "-password", kPassword};
        line.insert(line.end(), commands.begin(), commands.end());
        return line;
    }

    // Imports three accounts over two nodes; the node that takes the first
    // AddAccount then behaves as `rule` says. Every line must still be
    // added, the second and third on the other node. Gives the logs and the
    // node that turned.
    std::pair<std::string, size_t> ImportWhileTheFirstNodeTurns(const std::string& rule) {
        m_server->Cloud().AddProduct(FakeProduct{0, "workstation", 12});
        m_server->Rules().Add(ParseFakeRule("AddAccount*1=" + rule));
        const std::string file = m_scratch / "accounts.txt";
        WriteTestFile(file, "dev1|Secret-1\ndev2|Secret-2\ndev3|Secret-3\n");
        const testsupport::ProgramResult result =
            Run(Line(Node(0) + "," + Node(1), {"cloud.accounts.import", "-import-file-name", file}));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        const std::string logs = Logs();
        EXPECT_NE(logs.find("3 accounts have been added successfully, 0 failed."), std::string::npos) << logs;
        const std::vector<size_t> nodes = NodesOf("AddAccount");
        if (nodes.size() != 3u) {
            ADD_FAILURE() << "AddAccount requests: " << nodes.size() << "\n" << logs;
            return {logs, 0};
        }
        EXPECT_NE(nodes[1], nodes[0]);
        EXPECT_EQ(nodes[2], nodes[1]);
        return {logs, nodes[0]};
    }

    int m_nodeId = 0;
};

// A silent node costs the run one stall: the cloud log-in and the JSON
// session of the command both ask it, whichever comes first, and the other
// asks it last; the state reaches the healthy node once.
TEST_F(StalledNodeProgramTest, ASilentNodeCostsTheRunOneStall) {
    Silence(0);
    const testsupport::ProgramResult result =
        Run(Line(Node(0) + "," + Node(1), {"cloud.storage.node.state.update", "-node-name=sn-1", "-node-state=Online"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(m_server->Cloud().StorageNode(m_nodeId)->state, "Online");
    const std::vector<size_t> requests = RequestsByNode();
    EXPECT_EQ(requests[0], 1u);
}

// A state update that stalls after it was sent may have been carried out:
// it goes to no other node, and the error says so.
TEST_F(StalledNodeProgramTest, AStalledStateUpdateIsNotSentAgainAndSaysSo) {
    m_server->Rules().Add(ParseFakeRule("UpdateStorageNodeState=slow:120000"));
    const testsupport::ProgramResult result =
        Run(Line(Node(0) + "," + Node(1), {"cloud.storage.node.state.update", "-node-name=sn-1", "-node-state=Online"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("JSON-RPC call UpdateStorageNodeState: Timeout was reached"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("the request may have been carried out, so it is not sent again."), std::string::npos)
        << result.err;
    m_server->Stop();
    size_t updates = 0;
    for (const std::string& request : Requests()) updates += request.find("\"UpdateStorageNodeState\"") != std::string::npos;
    EXPECT_EQ(updates, 1u);
}

// A node that never completes the TLS handshake costs the run one connect:
// the cloud log-in's connection test waits it out and remembers the node,
// so the JSON session, which asks the nodes in the order given, asks it
// last and never needs it.
TEST_F(StalledNodeProgramTest, AHandshakeThatNeverEndsCostsOneConnect) {
    testsupport::SilentListener frozen;
    const testsupport::ProgramResult result =
        Run(Line(frozen.Address() + "," + Node(0), {"cloud.storage.node.state.update", "-node-name=sn-1",
                                                    "-node-state=Online"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(m_server->Cloud().StorageNode(m_nodeId)->state, "Online");
    EXPECT_EQ(frozen.TakeConnections(), 1);
}

// A node that answered the session's reads, then fails every TLS
// handshake (a fatal alert, or a close before it): the changing call that
// follows on a new connection never left, so it goes to the other node,
// arrives there once, and the log says why the first node was left.
TEST_F(StalledNodeProgramTest, AChangingCallWhoseHandshakeFailsReachesTheOtherNodeOnce) {
    struct Case {
        std::vector<std::string> command;
        std::string method;
    };
    const std::vector<Case> commands = {
        {{"cloud.storage.node.state.update", "-node-name=sn-1", "-node-state=Online"}, "UpdateStorageNodeState"},
        {{"cloud.storage.node.environment.report", "-storage-name=Default", "-storage-node-name=sn-1",
          "-intention=installstarted"},
         "ReportStorageNodeEnvironment"},
    };
    for (const Case& c : commands) {
        for (const char* turn : {"end-handshakes", "hang-up"}) {
            SCOPED_TRACE(c.method + " after " + turn);
            RestartServer();
            AddStorageNode();
            m_server->Rules().Add(ParseFakeRule(std::string("EnumerateStorageNodes*1=") + turn));
            const testsupport::ProgramResult result = Run(Line(Node(0) + "," + Node(1), c.command));
            EXPECT_EQ(result.exitCode, 0) << result.err;
            const std::string logs = Logs();
            const std::vector<size_t> nodes = NodesOfJsonMethod(c.method);
            const std::vector<size_t> reads = NodesOfJsonMethod("EnumerateStorageNodes");
            ASSERT_EQ(reads.size(), 1u) << logs;
            EXPECT_EQ(nodes, std::vector<size_t>{1 - reads[0]}) << logs;
            EXPECT_NE(logs.find("Operation [" + c.method + "] failed for node https://" + Node(reads[0]) +
                                "/jsonapi. Error: SSL connect error: the TLS handshake failed, so the request was "
                                "not sent"),
                      std::string::npos)
                << logs;
        }
    }
}

// Two silent nodes of three: the budget (two stalls) is spent on them, yet
// the third node is asked and the listing comes. The third node's first
// connection (the log-in's connection test) is dropped, so that it is
// ranked last and the silent ones are asked first.
TEST_F(StalledNodeProgramTest, TwoSilentNodesOfThreeStillReachTheThird) {
    Silence(0);
    Silence(1);
    m_server->DropConnections(m_server->TlsPorts()[2], 1);
    const testsupport::ProgramResult result =
        Run(Line(Node(0) + "," + Node(1) + "," + Node(2), {"cloud.storages.list"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Main\nDefault\n");
    const std::vector<size_t> requests = RequestsByNode();
    EXPECT_EQ(requests[0], 1u);
    EXPECT_EQ(requests[1], 1u);
}

// An adding call that stalls fails (the node may have carried it out) and
// is not sent again; the session leaves that node too, so the next line's
// call goes to the other node instead of stalling where the first did.
TEST_F(StalledNodeProgramTest, AnImportLeavesTheNodeThatStalledALine) {
    m_server->Cloud().AddProduct(FakeProduct{0, "workstation", 12});
    m_server->Rules().Add(ParseFakeRule("AddAccount*1=slow:120000"));
    const std::string file = m_scratch / "accounts.txt";
    WriteTestFile(file, "dev1|Secret-1\ndev2|Secret-2\n");
    const testsupport::ProgramResult result =
        Run(Line(Node(0) + "," + Node(1), {"cloud.accounts.import", "-import-file-name", file}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(m_server->Cloud().AccountByName("dev2").has_value());
    EXPECT_NE(Logs().find("1 accounts have been added successfully, 1 failed."), std::string::npos) << Logs();
    const std::vector<size_t> nodes = NodesOf("AddAccount");
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_NE(nodes[0], nodes[1]);
}

// The JSON session keeps a node that stalled behind the others for the
// rest of its run: the first node stalls the storage listing, the second
// serves it and refuses the node listing, the third serves that and
// refuses the report; the report then goes to the second node, not to the
// first that stalled.
TEST_F(StalledNodeProgramTest, TheJsonSessionAsksTheNodeThatStalledLast) {
    Stall("EnumerateStorages", 0);
    Refuse("EnumerateStorageNodes", 1);
    Refuse("ReportStorageNodeEnvironment", 2);
    const testsupport::ProgramResult result =
        Run(Line(Node(0) + "," + Node(1) + "," + Node(2),
                 {"cloud.storage.node.environment.report", "-storage-name=Default", "-storage-node-name=sn-1",
                  "-intention=installstarted"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(NodesOfJsonMethod("ReportStorageNodeEnvironment"), (std::vector<size_t>{2, 2, 2, 2, 2, 1}));
}

// A node that turns silent between two calls of a session: its answer
// closes the session's connection and it never completes a TLS handshake
// again.
// With the stall (30 s here) well above the connect limit (10 s), the next
// call leaves that node at the connect limit and is not sent to it again,
// and the rest of the import goes to the other node.
TEST_F(StalledNodeProgramTest, ANodeThatTurnsHandshakeSilentMidSessionCostsOneConnect) {
    WriteNetworkSettings(std::string("StallSeconds=30\n") + kShortReconnectPause);
    const auto [logs, turned] = ImportWhileTheFirstNodeTurns("silence");
    EXPECT_EQ(CountOf(logs, "failed for node " + Node(turned) + "."), 1u) << logs;
    const std::string connectLimit =
        "failed for node " + Node(turned) +
        ". Error: The service did not complete the connection and its TLS handshake in 10 s";
    EXPECT_EQ(CountOf(logs, connectLimit), 1u) << logs;
}

// A node that goes down between two calls of a session: its answer closes
// the session's connection, and it closes every new one during its TLS handshake,
// without a TLS close. Like a refused connection, that call never left:
// after the session's reconnections it goes to the other node, and so does
// the rest of the import; no line fails.
TEST_F(StalledNodeProgramTest, ANodeThatHangsUpMidSessionIsLeftForTheOther) {
    ImportWhileTheFirstNodeTurns("hang-up");
}

// The same with a node that ends every TLS handshake with an alert.
TEST_F(StalledNodeProgramTest, ANodeThatEndsHandshakesMidSessionIsLeftForTheOther) {
    ImportWhileTheFirstNodeTurns("end-handshakes");
}

// With no node that answers the command fails with its error, after one
// stall a node.
TEST_F(StalledNodeProgramTest, NoAnsweringNodeFailsWithServiceUnavailable) {
    Silence(0);
    Silence(1);
    const testsupport::ProgramResult result = Run(Line(Node(0) + "," + Node(1), {"cloud.storages.list"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Management service unavailable"), std::string::npos) << result.err;
    const std::vector<size_t> requests = RequestsByNode();
    EXPECT_EQ(requests[0], 1u);
    EXPECT_EQ(requests[1], 1u);
}

}  // namespace
