// What the real program says when a management node's answer to a call
// cannot be used, against the fake service on two TLS ports: a change (a
// storage node added over SOAP, a node's state updated over JSON-RPC) whose
// reply is refused, does not parse, has a head line too long to read, or is
// a gateway's 408, 502 or 504 is sent once, and its error names the call,
// what ended it and that it may have been carried out. A read whose reply
// has a head line too long names that line and the limit, not a status the
// node never sent nor a shortage of memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/commands/cloud/CloudProgramFixture.h"

namespace {

const char kMayHaveBeenMade[] = "; the request may have been carried out, so it is not sent again.";

// A SOAP 1.1 envelope holding a fault of the code without a detail.
std::string SoapFault(const std::string& code, const std::string& text) {
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:" +
           code + "</faultcode><faultstring>" + text +
           "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

class ChangingCallTextsProgramTest : public CloudProgramFixture {
protected:
    // A fresh service (its request log empty) with one storage and its node.
    void StartCloud() {
        RestartServer();
        FakeStorageNode node;
        node.storageId = m_server->Cloud().AddStorage(FakeStorage{0, "Default", 12, 1});
        m_storageId = node.storageId;
        node.name = "sn-1";
        node.family = "https";
        node.state = "Offline";
        node.user = node.password = node.path = "x";
        node.host = "10.0.0.5";
        m_nodeId = m_server->Cloud().AddStorageNode(node);
    }

    std::vector<std::string> AddNode(const std::string& name) const {
        return {"cloud.storage.node.add", "-storage-name=Default", "-node-name=" + name, "-node-family=https",
                "-node-user=u1", "-node-password=Np-83c1", "-node-host=h1.example", "-node-path=/data",
                "-node-gateway-host=gw1"};
    }

    size_t NodesNamed(const std::string& name) {
        size_t count = 0;
        for (const FakeStorageNode& node : m_server->Cloud().StorageNodes(m_storageId)) count += node.name == name;
        return count;
    }

    const std::vector<std::string> m_stateUpdate = {"cloud.storage.node.state.update", "-node-name=sn-1",
                                                    "-node-state=Online"};
    int m_storageId = 0;
    int m_nodeId = 0;
};

}  // namespace

// Each change reaches the service once; the fake carried out every one
// whose reply it sent (all but the gateway statuses). An error status
// other than 503 without the service's own error (a fault with its
// operation result, a JSON-RPC error) comes once the request has arrived, from the service or
// a gateway in front of it.
TEST_F(ChangingCallTextsProgramTest, AChangeWhoseReplyCannotBeUsedSaysItMayHaveBeenMade) {
    struct Case {
        bool json;
        std::string action;
        std::string ended;
    };
    const std::string soapLine = "The service's reply was refused: its HTTP status line is longer than the 2047 bytes "
                                 "the SOAP runtime reads";
    const std::string curlLine = "The server's reply (HTTP 200) was refused: a line of its HTTP head is longer than "
                                 "the 102400 bytes the HTTP library takes";
    const Case cases[] = {
        {false, "refer:storageNodeId",
         "The service's reply was refused: it holds a SOAP-encoded reference ('href'='#shared' on element "
         "'storageNodeId'); the service's replies are document/literal and never use it"},
        {false, "replace:not XML at all", "Validation constraint violation: SOAP message expected"},
        {false, "long-head:status:3000", soapLine},
        {false, "answer:500:", "The service answered HTTP 500 (Internal Server Error)"},
        {false, "answer:505:", "The service answered HTTP 505"},
        {false, "answer:500:" + SoapFault("Server", "Object reference not set"), "Object reference not set"},
        {true, "http:502", "The service answered HTTP 502 (Bad Gateway)"},
        {true, "http:504", "The service answered HTTP 504 (Gateway Timeout)"},
        {true, "http:408", "The service answered HTTP 408 (Request Timeout)"},
        {true, "replace:not JSON", "Protocol error: Parse error: Unable to parse reply"},
        {true, "long-head:header:200000", curlLine},
        {true, "answer:500:", "The service answered HTTP 500 (Internal Server Error)"},
        {true, "answer:501:<html>Not here</html>", "The service answered HTTP 501 (Not Implemented)"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        StartCloud();
        const std::string name = "sn-new-" + std::to_string(++run);
        const std::string operation = c.json ? "UpdateStorageNodeState" : "AddStorageNode";
        m_server->Rules().Add(ParseFakeRule(operation + "*1=" + c.action));
        const testsupport::ProgramResult result = Run(LoggedIn(c.json ? m_stateUpdate : AddNode(name)));
        EXPECT_EQ(result.exitCode, 1);
        const std::string scope = c.json ? "JSON-RPC call UpdateStorageNodeState: "
                                         : "SoapManagementServiceSession::AddStorageNode: ";
        const std::string command = c.json ? "cloud.storage.node.state.update" : "cloud.storage.node.add";
        EXPECT_EQ(result.err, "Error: Command `" + command + "' failed: " + scope + c.ended + kMayHaveBeenMade + "\n");
        if (c.json) {
            EXPECT_EQ(NodesOfJsonMethod(operation).size(), 1u);
        } else {
            EXPECT_EQ(PortsOf(operation).size(), 1u);
            EXPECT_EQ(NodesNamed(name), 1u);
        }
    }
}

// The runtimes report a head line too long for them as HTTP 414 or as the
// reply's own status (SOAP), or as running out of memory (the HTTP library
// under JSON-RPC).
TEST_F(ChangingCallTextsProgramTest, AReadWhoseReplyHeadIsTooLongSaysSo) {
    struct Case {
        bool json;
        std::string action;
        std::string text;
    };
    const Case cases[] = {
        {false, "long-head:status:3000",
         "The service's reply was refused: its HTTP status line is longer than the 2047 bytes the SOAP runtime "
         "reads"},
        {false, "long-head:header:9000",
         "The service's reply (HTTP 200) was refused: a line of its HTTP head is longer than the 8191 bytes the "
         "SOAP runtime reads"},
        {true, "long-head:status:200000",
         "The server's reply was refused: its HTTP status line is longer than the 102400 bytes the HTTP library "
         "takes"},
        {true, "long-head:header:200000",
         "The server's reply (HTTP 200) was refused: a line of its HTTP head is longer than the 102400 bytes the "
         "HTTP library takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        StartCloud();
        const std::string operation = c.json ? "EnumerateStorageNodes" : "EnumerateStorages";
        m_server->Rules().Add(ParseFakeRule(operation + "*1=" + c.action));
        const std::vector<std::string> line =
            c.json ? m_stateUpdate : std::vector<std::string>{"cloud.storages.list"};
        const testsupport::ProgramResult result = Run(LoggedIn(line));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "Error: Command `" + line[0] + "' failed: " + c.text + "\n");
    }
}


// A change refused before it was processed (a 503 or a 4xx other than 408,
// a SOAP Client fault) or answered with the service's own error (a fault with its
// operation result, a JSON-RPC error, whatever the status) was not made:
// its text is the refusal's alone, and the change is not sent again.
TEST_F(ChangingCallTextsProgramTest, AChangeTheServiceRefusedSaysOnlyWhy) {
    struct Case {
        bool json;
        std::string action;
        std::string text;
    };
    const Case cases[] = {
        {false, "http:400", "The service answered HTTP 400 (Bad Request)"},
        {false, "http:503", "The service answered HTTP 503 (Service Unavailable)"},
        {false, "http:500:" + SoapFault("Client", "Bad request"), "Bad request"},
        {false, "server-fault:2001:Node exists", "Node exists"},
        {true, "http:400", "The service answered HTTP 400 (Bad Request)"},
        {true, R"(http:500:{"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"Busy","data":4000}})",
         "The service answered HTTP 500 (Internal Server Error)"},
        {true, "server-fault:2001:Node busy", "Node busy"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        StartCloud();
        const std::string name = "sn-refused-" + std::to_string(++run);
        const std::string operation = c.json ? "UpdateStorageNodeState" : "AddStorageNode";
        m_server->Rules().Add(ParseFakeRule(operation + "*1=" + c.action));
        const testsupport::ProgramResult result = Run(LoggedIn(c.json ? m_stateUpdate : AddNode(name)));
        EXPECT_EQ(result.exitCode, 1);
        const std::string command = c.json ? "cloud.storage.node.state.update" : "cloud.storage.node.add";
        EXPECT_EQ(result.err, "Error: Command `" + command + "' failed: " + c.text + "\n");
        if (c.json) {
            EXPECT_EQ(NodesOfJsonMethod(operation).size(), 1u);
        } else {
            EXPECT_EQ(PortsOf(operation).size(), 1u);
            EXPECT_EQ(NodesNamed(name), 0u);
        }
    }
}
