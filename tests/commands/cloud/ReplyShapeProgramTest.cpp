// Replies an honest management node may send, and shapes the services never
// send, through the real program against the fake on TLS: elements that name
// their declared type by xsi:type are read (also a fault's operation result,
// which then leads to the re-login or the node switch), while a type that
// is not theirs, a SOAP 1.2 reference whose prefix its element declares, a
// second Body, and an element with attributes or namespace declarations by
// the hundred thousand end the command with the refusal after one request.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/commands/cloud/CloudProgramFixture.h"

namespace {

class ReplyShapeProgramTest : public CloudProgramFixture {
protected:
    void SetUp() override {
        CloudProgramFixture::SetUp();
        AddNode();
    }

    // A fresh service (an empty request log) for the next row of a table.
    void Restart() {
        RestartServer();
        AddNode();
    }

    // One storage with one node.
    void AddNode() {
        FakeCloud& cloud = m_server->Cloud();
        const int storage = cloud.AddStorage(FakeStorage{0, "Default", 12, 1});
        FakeStorageNode node;
        node.storageId = storage;
        node.name = "sn-1";
        node.family = node.user = node.password = node.path = "x";
        node.host = "10.0.0.1";
        node.httpGatewayHost = "gw-1.example.test";
        cloud.AddStorageNode(node);
    }

    size_t Count(const std::string& operation) {
        const std::vector<std::string> operations = Operations();
        return static_cast<size_t>(std::count(operations.begin(), operations.end(), operation));
    }

    void ExpectRefused(const testsupport::ProgramResult& result, const std::string& command,
                       const std::string& named) {
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(
            result.err.find("Error: Command `" + command + "' failed: The service's reply was refused: "),
            std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(named), std::string::npos) << result.err;
    }
};

TEST_F(ReplyShapeProgramTest, AMemberNamingItsDeclaredTypeIsRead) {
    struct Case {
        const char* annotation;  // of the storage-node list
        const char* refusal;     // empty: read
    };
    const Case cases[] = {
        {"httpGatewayHost xsi:type=\"common:String\"", ""},
        // The printed host, by a prefix of the reply's own for the service's
        // namespace.
        {"host xmlns:c=\"urn:zorv-com:cloud:common\" xsi:type=\"c:NonEmptyString\"", ""},
        {"host xsi:type=\"xsd:string\"", ""},
        {"httpGatewayHost xsi:type=\"mansvc:StorageInfo\"",
         "it gives element 'httpGatewayHost' of type 'common:String' the type 'mansvc:StorageInfo' by "
         "xsi:type"},
        {"host xsi:type=\"common:String\"",
         "it gives element 'host' of type 'common:NonEmptyString' the type 'common:String' by xsi:type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.annotation);
        Restart();
        m_server->Rules().Add(ParseFakeRule(std::string("EnumerateStorageNodes=annotate:") + c.annotation));
        const testsupport::ProgramResult result = Run(LoggedIn({"cloud.storage.nodes.list"}));
        if (*c.refusal == '\0') {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(result.out, "sn-1 (10.0.0.1)\n");
        } else {
            ExpectRefused(result, "cloud.storage.nodes.list", c.refusal);
        }
        EXPECT_EQ(Count("EnumerateStorageNodes"), 1u);
    }
}

// The service's account of a failed operation, named by its declared type:
// the expired visa leads to the re-login and the listing's second try on
// the node succeeds; the node switch (answered to the node's first try and
// to the new session's on it) moves the listing to the other node.
TEST_F(ReplyShapeProgramTest, AFaultWhoseResultNamesItsTypeIsActedOn) {
    struct Case {
        const char* fault;
        int answers;
        size_t listings;
        bool switched;
        size_t logins;  // "cloud", then each session's, and the re-login
    };
    const Case cases[] = {
        {"server-fault:1701:Visa is expired or unknown.", 1, 2, false, 3},
        {"server-fault:6305:Database revision does not fit", 2, 3, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Restart();
        const std::string count = "*" + std::to_string(c.answers);
        m_server->Rules().Add(ParseFakeRule("EnumerateStorageNodes" + count + "=" + c.fault));
        m_server->Rules().Add(ParseFakeRule("EnumerateStorageNodes" + count +
                                            "=annotate:operationResult xsi:type=\"common:OperationResult\""));
        const testsupport::ProgramResult result = Run(LoggedIn({"cloud.storage.nodes.list"}));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "sn-1 (10.0.0.1)\n");
        const std::vector<int> ports = PortsOf("EnumerateStorageNodes");
        EXPECT_EQ(ports.size(), c.listings);
        if (!ports.empty()) {
            EXPECT_EQ(ports.front() != ports.back(), c.switched);
        }
        EXPECT_EQ(Count("Authenticate"), c.logins);
    }
}

// A storage listing whose names refer to another element by the SOAP 1.2
// encoding's ref or id, the prefix declared on the element itself, in
// either envelope: in a SOAP 1.1 envelope the runtime leaves that encoding
// outside its namespace table.
TEST_F(ReplyShapeProgramTest, AReferenceWhosePrefixItsElementDeclaresIsRefused) {
    struct Case {
        bool soap12;
        const char* attribute;
        const char* refusal;
    };
    const Case cases[] = {
        {true, "e:ref=\"n\"", "it holds a SOAP-encoded reference ('e:ref'='n' on element 'name')"},
        {false, "e:ref=\"n\"", "it holds a SOAP-encoded reference ('e:ref'='n' on element 'name')"},
        {false, "e:id=\"n\"", "it holds a SOAP-encoded reference ('e:id'='n' on element 'name')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.soap12 ? "SOAP 1.2 " : "SOAP 1.1 ") + c.attribute);
        Restart();
        if (c.soap12) m_server->Rules().Add(ParseFakeRule("EnumerateStorages=soap12"));
        m_server->Rules().Add(ParseFakeRule(
            std::string("EnumerateStorages=annotate:name xmlns:e=\"http://www.w3.org/2003/05/soap-encoding\" ") +
            c.attribute));
        ExpectRefused(Run(LoggedIn({"cloud.storages.list"})), "cloud.storages.list", c.refusal);
        EXPECT_EQ(Count("EnumerateStorages"), 1u);
    }
}

// A log-in reply of 2.3 MB whose response element holds 200,000 attributes
// or namespace declarations: the runtime would search its growing list of
// them once for each, minutes of processor time that end at the stall with
// the reply long arrived. The stall is set far beyond the hang guard, so
// that only the bound can end the run in time.
TEST_F(ReplyShapeProgramTest, AnElementWithAttributesByTheHundredThousandIsRefused) {
    struct Case {
        const char* name;
        std::string (*attribute)(int);
        const char* refusal;
    };
    const Case cases[] = {
        {"attributes", [](int i) { return "a" + std::to_string(i) + "=\"x\""; },
         "element 'mansvc:AuthenticateResponse' holds more than 256 attributes"},
        {"namespace declarations",
         [](int i) { return "xmlns:n" + std::to_string(i) + "=\"urn:n" + std::to_string(i) + "\""; },
         "more than 256 namespace declarations are in scope at element 'mansvc:AuthenticateResponse'"},
    };
    WriteTestFile(Config(),
                  "[General]\nRootStoragePath=" + m_storage.Path() + "\n[Network]\nStallSeconds=3600\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        std::string annotation;
        for (int i = 0; i < 200000; ++i) annotation += " " + c.attribute(i);
        m_server->Rules().Add(
            ParseFakeRule("Authenticate=annotate:mansvc:AuthenticateResponse" + annotation));
        testsupport::ProgramRunOptions guard;
        guard.timeLimitSeconds = 120;
        const testsupport::ProgramResult result = Run(LoggedIn({"cloud.storages.list"}), guard);
        ExpectRefused(result, "cloud", c.refusal);
        EXPECT_EQ(result.err.find("stopped answering"), std::string::npos) << result.err;
        EXPECT_EQ(Count("Authenticate"), 1u);
    }
}

// A log-in reply whose authId carries one attribute value of 150 MB or
// 200 MB, under the 256 MiB cap, with its length and in chunks: the runtime
// would gather it whole in a buffer it doubles, and the memory bound's
// give-up once ran its doubling on to gigabytes. Refused at its first
// 64 KiB with the shape error after one request, the whole process staying
// below 400 MB.
TEST_F(ReplyShapeProgramTest, AnAttributeValueOfHundredsOfMegabytesIsRefused) {
    constexpr long kMostPeakBytes = 400L * 1000 * 1000;
    struct Case {
        int64_t bytes;
        FakeAction framing;
    };
    const Case cases[] = {
        {150 * 1000 * 1000, FakeAction::RunOn},
        {150 * 1000 * 1000, FakeAction::RunOnChunked},
        {200 * 1000 * 1000, FakeAction::RunOn},
        {200 * 1000 * 1000, FakeAction::RunOnChunked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) +
                     (c.framing == FakeAction::RunOn ? " bytes, with its length" : " bytes, chunked"));
        Restart();
        FakeRule rule;
        rule.operation = "Authenticate";
        rule.action = c.framing;
        rule.number = static_cast<int>(c.bytes);
        rule.text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                    "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\">"
                    "<SOAP-ENV:Header><common:visa>12-4-2-0-1-a-b-c-d-e</common:visa></SOAP-ENV:Header>"
                    "<SOAP-ENV:Body><mansvc:AuthenticateResponse>"
                    "<authenticationStage>NotStarted</authenticationStage><authId a=\"|" +
                    std::string(1000, 'x') +
                    "|\">id</authId></mansvc:AuthenticateResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
        m_server->Rules().Add(rule);
        std::vector<std::string> line = LoggedIn({"cloud.storages.list"});
        line.insert(line.begin(), Binary());
        testsupport::ProgramResult result;
        const testsupport::PeakMemoryRun run = testsupport::RunMeasuringPeakMemory(
            line, m_scratch / "storages.out", m_scratch / "storages.err", 300);
        result.exitCode = run.exitCode;
        result.out = testsupport::ReadTextFile(m_scratch / "storages.out");
        result.err = testsupport::ReadTextFile(m_scratch / "storages.err");
        ExpectRefused(result, "cloud",
                      "element 'authId' holds attribute 'a' with a value of more than 65536 bytes");
        EXPECT_LT(run.peakKiB * 1024, kMostPeakBytes);
        EXPECT_EQ(Count("Authenticate"), 1u);
    }
}

}  // namespace
