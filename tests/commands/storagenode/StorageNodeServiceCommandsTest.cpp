// "cloud.storage.node.add", "cloud.storage.node.info.update" (SOAP) and
// "cloud.storage.node.state.update", "cloud.storage.node.environment.report"
// (JSON-RPC), as the real program after "cloud", against the fake
// management service over TLS.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <regex>

#include "tests/commands/cloud/CloudProgramFixture.h"

namespace {

// Seeds the fake cloud with a storage "Default" holding node "sn-1", whose members all carry old-*
// values, and with a second partner that has no storage at all. The helpers stop the server before
// reading its request log, so they belong after the last Run of a test.
class StorageNodeServiceTest : public CloudProgramFixture {
protected:
    // The base setup runs first; only then are the storage, node, partner and user added to the
    // fake cloud.
    void SetUp() override {
        CloudProgramFixture::SetUp();
        FakeCloud& cloud = m_server->Cloud();
        // AddStorage's return value is kept as the storage id, not the 0 passed in. "Default"
        // joins partner 12 after "Main", which the tests treat as that partner's first storage, so
        // a missing storage name never resolves to "Default".
        m_defaultStorage = cloud.AddStorage(FakeStorage{0, "Default", 12, 1});
        FakeStorageNode node;
        node.storageId = m_defaultStorage;
        node.name = "sn-1";
        node.family = "https";
        node.user = "old-user";
        node.password = "old-password";
        node.host = "old.example";
        node.path = "/old";
        node.gatewayHost = "gw.old";
        node.httpGatewayHost = "hgw.old";
        // The returned id is what the JSON-RPC tests compare against "storageNodeId" and
        // "StorageNodeId".
        m_nodeId = cloud.AddStorageNode(node);
        // A partner of its own, in location 7, without any storage.
        cloud.AddPartner(FakePartner{13, 1, "Bare", 5, 7});
        // This user logs in as partner "Bare" in AddCreatesDefaultInThePartnersLocation, so that
        // test needs no storage of partner 12.
        cloud.AddUser(FakeUser{13, 31, 2, "Bare", "bare-op", "Pw-bare-5d1"});
    }

    // The body of the first logged request whose body holds `marker`.
    std::string RequestBody(const std::string& marker) {
        // Stopping first means no later Run in the same test can reach the server.
        m_server->Stop();
        for (const std::string& request : Requests()) {
            // The marker is searched for only from the header/body separator onward, so a match
            // inside the headers does not count. A request without the separator gives npos, the
            // search from npos fails, and the request is skipped. If nothing matches, the result
            // is an empty string.
            const size_t body = request.find("\r\n\r\n");
            if (request.find(marker, body) != std::string::npos) return request.substr(body + 4);
        }
        return std::string();
    }

    // The "params" of the logged JSON-RPC calls of that method, in the
    // order they were made.
    std::vector<Json::Value> JsonCalls(const std::string& method) {
        m_server->Stop();
        std::vector<Json::Value> calls;
        for (const std::string& request : Requests()) {
            const size_t body = request.find("\r\n\r\n");
            // The quotes make this match the JSON string of the method name only, not a longer
            // name that merely contains it.
            if (request.find("\"" + method + "\"", body) == std::string::npos) continue;
            Json::Value parsed;
            std::istringstream in(request.substr(body + 4));
            std::string errors;
            Json::CharReaderBuilder builder;
            // A body that does not parse is reported as a failure. Its entry is still pushed as a
            // null "params", so callers comparing counts still see the call.
            if (!Json::parseFromStream(builder, in, &parsed, &errors)) ADD_FAILURE() << request;
            calls.push_back(parsed["params"]);
        }
        return calls;
    }

    // With empty indentation jsoncpp writes one line, e.g. {"State":["Online"]}. jsoncpp writes
    // object keys in sorted order, which is why the expected strings below list their keys
    // alphabetically.
    static std::string Compact(const Json::Value& value) {
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        return Json::writeString(writer, value);
    }

    std::vector<FakeStorageNode> NodesOf(int storageId) { return m_server->Cloud().StorageNodes(storageId); }

    int m_defaultStorage = 0;
    int m_nodeId = 0;
};

// --- cloud.storage.node.add

std::vector<std::string> AddNodeLine(const std::string& name, std::vector<std::string> extra = {}) {
    // These are the arguments that every add command needs. The extra arguments, such as
    // "-storage-name=...", go after them.
    std::vector<std::string> line = {"cloud.storage.node.add", "-node-name=" + name, "-node-family=https",
                                     "-node-user=u1", "-node-password=Np-83c1", "-node-host=h1.example",
                                     "-node-path=/data", "-node-gateway-host=gw1"};
    line.insert(line.end(), extra.begin(), extra.end());
    return line;
}

// An empty storage name resolves to the partner's first storage. A name that matches exactly
// reuses that storage, and any other name creates a new one.
TEST_F(StorageNodeServiceTest, AddFindsOrCreatesTheStorage) {
    struct Case {
        std::string argument;  // empty: no "storage-name"
        std::string storage;   // where the node lands
        bool created;
    };
    // Two of the four cases create a storage, so partner 12 should end with two more storages than
    // before.
    const Case cases[] = {
        // The partner's first storage.
        {"", "Main", false},
        {"-storage-name=Default", "Default", false},
        // Names are compared exactly: a new storage of that name.
        {"-storage-name=default", "default", true},
        {"-storage-name=Fresh", "Fresh", true},
    };
    // One run adds them all, one command each.
    const size_t before = m_server->Cloud().Storages(12).size();
    // All commands are concatenated into one argument list, so every add happens in a single
    // program run and single log-in.
    std::vector<std::string> commands;
    size_t created = 0;
    for (size_t index = 0; index < std::size(cases); ++index) {
        std::vector<std::string> extra;
        if (!cases[index].argument.empty()) extra.push_back(cases[index].argument);
        // The names new-0 to new-3 are unique, so each node can be found in exactly one storage
        // afterwards.
        const std::vector<std::string> line = AddNodeLine("new-" + std::to_string(index), extra);
        commands.insert(commands.end(), line.begin(), line.end());
        created += cases[index].created ? 1 : 0;
    }
    // The command prints nothing on success, which is why out is compared with "".
    const testsupport::ProgramResult result = Run(LoggedIn(commands));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const std::vector<FakeStorage> storages = m_server->Cloud().Storages(12);
    EXPECT_EQ(storages.size(), before + created);
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].argument);
        const std::string name = "new-" + std::to_string(index);
        // Nodes are counted across every storage of partner 12, so a node that landed twice, or
        // nowhere, fails the found == 1 check.
        int found = 0;
        for (const FakeStorage& storage : storages) {
            for (const FakeStorageNode& node : NodesOf(storage.id)) {
                if (node.name == name) {
                    ++found;
                    EXPECT_EQ(storage.name, cases[index].storage);
                }
            }
        }
        EXPECT_EQ(found, 1);
    }
}

// The run logs in as partner "Bare", which has no storage. The add must then create "Default" in
// the partner's location 7, the last value given to AddPartner in SetUp.
TEST_F(StorageNodeServiceTest, AddCreatesDefaultInThePartnersLocation) {
    const testsupport::ProgramResult result =
        Run({"cloud", "-server", Servers(), "-partner", "Bare", "-user", "bare-op", "-password",
             "Pw-bare-5d1", "cloud.storage.node.add", "-node-name=b1", "-node-family=http", "-node-user=u",
             "-node-password=p-2", "-node-host=h", "-node-path=", "-node-gateway-host="});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    m_secrets.push_back("Pw-bare-5d1");
    const std::vector<FakeStorage> storages = m_server->Cloud().Storages(13);
    ASSERT_EQ(storages.size(), 1u);
    EXPECT_EQ(storages[0].name, "Default");
    EXPECT_EQ(storages[0].locationId, 7);
    const std::vector<FakeStorageNode> nodes = NodesOf(storages[0].id);
    ASSERT_EQ(nodes.size(), 1u);
    // Empty texts and a left-out HTTP gateway are sent empty.
    EXPECT_EQ(nodes[0].path, "");
    EXPECT_EQ(nodes[0].gatewayHost, "");
    EXPECT_EQ(nodes[0].httpGatewayHost, "");
}

TEST_F(StorageNodeServiceTest, AddSendsAScrambledPasswordPlain) {
    // What "scramble -data" prints, with the same default key material.
    const std::string value = ScrambleValue("Np-7f0e-plain");
    // The scrambled value must differ from the plain text; otherwise the check that the stored
    // password is plain would prove nothing.
    ASSERT_NE(value, "Np-7f0e-plain");
    const testsupport::ProgramResult result =
        Run(LoggedIn({"cloud.storage.node.add", "-node-name=s1", "-node-family=https", "-node-user=u",
                      "-node-password=" + value, "-node-host=h", "-node-path=/p", "-node-gateway-host=g",
                      "-node-http-gateway-host=hg"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Storage 1 is the partner's first storage, where an add without a storage name lands. A size
    // of one shows that it held no node before this run.
    const std::vector<FakeStorageNode> nodes = NodesOf(1);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].password, "Np-7f0e-plain");
    EXPECT_EQ(nodes[0].httpGatewayHost, "hg");
    m_secrets.push_back("Np-7f0e-plain");
}

// The refusals, a run each, as a suite of their own so that the two halves
// run side by side.
class StorageNodeServiceRefusalTest : public StorageNodeServiceTest {};

// Each case is its own run. The first is refused while its arguments are parsed. The second
// reaches the service and collides with the existing "sn-1".
TEST_F(StorageNodeServiceRefusalTest, AddRefusals) {
    struct Case {
        std::vector<std::string> line;
        std::string err;
        bool contacted;  // whether the service saw more than the log-in
    };
    const Case cases[] = {
        {{"cloud.storage.node.add", "-node-name=x", "-node-family=", "-node-user=u", "-node-password=p",
          "-node-host=h", "-node-path=", "-node-gateway-host="},
         "Error: Command `cloud.storage.node.add' failed: Unable to assign an empty value to NonEmptyString\n",
         false},
        {AddNodeLine("sn-1", {"-storage-name=Default"}),
         "Error: Command `cloud.storage.node.add' failed: Storage Node name is not unique.\n", true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.err);
        const testsupport::ProgramResult result = Run(LoggedIn(testCase.line));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, testCase.err);
    }
    std::vector<std::string> operations = Operations();
    // "cloud" logs in once a run, the command's session once more; the
    // empty family fails before its session is opened.
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "Authenticate"), 2 + 1);
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "AddStorageNode"), 1);
    // "Default" still holds only the node added in SetUp, so neither refused add left a node
    // behind.
    EXPECT_EQ(NodesOf(m_defaultStorage).size(), 1u);
}

// The rule makes the fake fail AddStorageNode with fault 3000. The storage "Orphan", created
// before the node is added, must survive, and the log must name it together with its id.
TEST_F(StorageNodeServiceTest, AStorageCreatedForAFailedNodeIsLogged) {
    m_server->Rules().Add(ParseFakeRule("AddStorageNode=server-fault:3000:Node refused"));
    const testsupport::ProgramResult result = Run(LoggedIn(AddNodeLine("n9", {"-storage-name=Orphan"})));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Node refused"), std::string::npos) << result.err;
    bool created = false;
    for (const FakeStorage& storage : m_server->Cloud().Storages(12)) created |= storage.name == "Orphan";
    EXPECT_TRUE(created);
    const std::string logs = Logs();
    EXPECT_NE(logs.find("Storage \"Orphan\" (id "), std::string::npos) << logs;
    EXPECT_NE(logs.find("was created, but the storage node could not be added to it"), std::string::npos);
}

// --- cloud.storage.node.info.update

TEST_F(StorageNodeServiceTest, UpdateSendsOnlyTheMembersGiven) {
    // Only user, path and HTTP gateway host are given. An empty path is a value to send, not an
    // omission.
    const testsupport::ProgramResult result =
        Run(LoggedIn({"cloud.storage.node.info.update", "-node-name=sn-1", "-node-user=new-user",
                      "-node-path=", "-node-http-gateway-host=hgw.new"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // StorageNode is dereferenced without a check, so a missing node would crash rather than fail
    // an expectation.
    const FakeStorageNode node = *m_server->Cloud().StorageNode(m_nodeId);
    EXPECT_EQ(node.user, "new-user");
    EXPECT_EQ(node.path, "");
    EXPECT_EQ(node.httpGatewayHost, "hgw.new");
    // Not given: kept by the service, not overwritten with empty values.
    EXPECT_EQ(node.family, "https");
    EXPECT_EQ(node.password, "old-password");
    EXPECT_EQ(node.host, "old.example");
    EXPECT_EQ(node.gatewayHost, "gw.old");
    const std::string body = RequestBody("UpdateStorageNode");
    // The search is case-sensitive, so the "httpGatewayHost>" element that was sent does not match
    // "gatewayHost>".
    EXPECT_EQ(body.find("family>"), std::string::npos) << body;
    EXPECT_EQ(body.find("password>"), std::string::npos) << body;
    EXPECT_EQ(body.find("gatewayHost>"), std::string::npos) << body;
}

// The lowercase "default" is not created by an update, and it does not match "Default". The node
// name "SN-1" does not match "sn-1" either.
TEST_F(StorageNodeServiceRefusalTest, UpdateRefusals) {
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::string prefix = "Error: Command `cloud.storage.node.info.update' failed: ";
    const Case cases[] = {
        {{"-node-name=sn-1", "-storage-name=default"}, prefix + "Storage \"default\" not found\n"},
        {{"-node-name=SN-1"}, prefix + "Storage node \"SN-1\" not found\n"},
        // Given empty: refused before the log-in, nothing is changed.
        {{"-node-name=sn-1", "-node-host="}, prefix + "Unable to assign an empty value to NonEmptyString\n"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.err);
        std::vector<std::string> line = {"cloud.storage.node.info.update"};
        line.insert(line.end(), testCase.arguments.begin(), testCase.arguments.end());
        const testsupport::ProgramResult result = Run(LoggedIn(line));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, testCase.err);
    }
    std::vector<std::string> operations = Operations();
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "UpdateStorageNode"), 0);
    // "cloud" logs in once a run; the empty host fails before the command's own session.
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "Authenticate"), 3 + 2);
}

// An empty "-storage-name=" is treated like a missing one: the node "in-main" is looked up in
// storage 1, the first storage.
TEST_F(StorageNodeServiceTest, UpdateWithAnEmptyStorageNameTakesTheFirstStorage) {
    FakeStorageNode node;
    node.storageId = 1;
    node.name = "in-main";
    node.host = "a";
    const int id = m_server->Cloud().AddStorageNode(node);
    const testsupport::ProgramResult result = Run(
        LoggedIn({"cloud.storage.node.info.update", "-storage-name=", "-node-name=in-main", "-node-host=b"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(m_server->Cloud().StorageNode(id)->host, "b");
}

// --- cloud.storage.node.state.update

TEST_F(StorageNodeServiceTest, StateRecordFollowsTheArguments) {
    struct Case {
        std::vector<std::string> arguments;
        std::string stateInfo;
    };
    // With no state arguments the record is null. "Online" is sent as a one-element array and
    // "Offline" as a null State. Sizes pass through as given, including the negative -5 and the
    // zero.
    const Case cases[] = {
        {{}, "null"},
        {{"-node-state=Online"}, R"({"State":["Online"]})"},
        {{"-node-state=Offline"}, R"({"State":null})"},
        {{"-node-used-storage=-5", "-node-total-storage=500", "-node-privileged-storage=0"},
         R"({"PrivilegedStorage":0,"TotalStorage":500,"UsedStorage":-5})"},
    };
    // One run, one command a case.
    std::vector<std::string> line;
    // Every command repeats the node name, since each command stands on its own even within one
    // run.
    for (const Case& testCase : cases) {
        line.insert(line.end(), {"cloud.storage.node.state.update", "-node-name=sn-1"});
        line.insert(line.end(), testCase.arguments.begin(), testCase.arguments.end());
    }
    const testsupport::ProgramResult result = Run(LoggedIn(line));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const std::vector<Json::Value> calls = JsonCalls("UpdateStorageNodeState");
    // There is one logged call per command, in command order, so calls[i] belongs to cases[i].
    ASSERT_EQ(calls.size(), std::size(cases));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(Compact(calls[i]["storageNodeStateInfo"]), cases[i].stateInfo);
        EXPECT_EQ(calls[i]["storageNodeId"].asInt(), m_nodeId);
    }
}

TEST_F(StorageNodeServiceTest, StateMeasuresTheLocalStorage) {
    // What df -B1 shows: size = blocks, used = blocks - free, in whole MiB.
    const auto usedMiB = [](const struct statvfs& volume) {
        // The free count f_bfree includes root-reserved blocks, and integer division truncates.
        // For example, 1,000,000 blocks with 400,000 free at 4096 bytes per block gives
        // 2,457,600,000 bytes, or 2343 MiB.
        return static_cast<int64_t>((volume.f_blocks - volume.f_bfree) * volume.f_frsize / 1048576);
    };
    struct statvfs before {};
    ASSERT_EQ(statvfs(m_storage.Path().c_str(), &before), 0);
    const testsupport::ProgramResult result =
        Run(LoggedIn({"cloud.storage.node.state.update", "-node-name=sn-1",
                      "-path-to-local-storage=" + m_storage.Path(), "-node-privileged-storage=9"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    struct statvfs after {};
    ASSERT_EQ(statvfs(m_storage.Path().c_str(), &after), 0);
    const std::vector<Json::Value> calls = JsonCalls("UpdateStorageNodeState");
    ASSERT_EQ(calls.size(), 1u);
    const Json::Value state = calls[0]["storageNodeStateInfo"];
    // The total is taken from the first measurement only; the volume's size is expected not to
    // change during the run.
    const int64_t total = static_cast<int64_t>(before.f_blocks * before.f_frsize / 1048576);
    EXPECT_EQ(state["TotalStorage"].asInt64(), total);
    // Other writers share the volume, so the figure lies between the two
    // measurements taken around the run, give or take 1% of the volume:
    // still far closer than a wrong unit or the root-reserved blocks.
    const int64_t drift = std::max<int64_t>(256, total / 100);
    const int64_t reported = state["UsedStorage"].asInt64();
    EXPECT_GE(reported, std::min(usedMiB(before), usedMiB(after)) - drift);
    EXPECT_LE(reported, std::max(usedMiB(before), usedMiB(after)) + drift);
    EXPECT_EQ(state["PrivilegedStorage"].asInt64(), 9);
}

// JSON calls go to each server address's own path and fail over between the
// addresses: a node that answers 6305 is left for the next one.
TEST_F(StorageNodeServiceTest, StateUpdateFailsOverToTheNextAddressKeepingItsPath) {
    // The rule names the first TLS port, so only the first address answers UpdateStorageNodeState
    // with fault 6305.
    const std::string firstPort = std::to_string(m_server->TlsPorts()[0]);
    m_server->Rules().Add(
        ParseFakeRule("UpdateStorageNodeState@" + firstPort + "*1=server-fault:6305:Database revision does not fit"));
    // The first address has no trailing slash and the second has one. Both must still lead to
    // "/mgmt/jsonapi", which the request check below confirms.
    const std::string servers = "https://" + Node(0) + "/mgmt;https://" + Node(1) + "/mgmt/";
    const testsupport::ProgramResult result =
        Run({"cloud", "-server", servers, "-partner", kPartner, "-user", kUser, "-password", kPassword,
             "cloud.storage.node.state.update", "-node-name=sn-1", "-node-state=Online"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(m_server->Cloud().StorageNode(m_nodeId)->state, "Online");
    EXPECT_NE(Logs().find("Operation [UpdateStorageNodeState] failed for node https://" + Node(0) +
                          "/mgmt/jsonapi. Error: Database revision does not fit"),
              std::string::npos)
        << Logs();
    m_server->Stop();
    size_t updates = 0;
    for (const std::string& request : Requests()) {
        if (request.find("\"jsonrpc\"") == std::string::npos) continue;
        // rfind with position 0 tests whether the request starts with that request line.
        EXPECT_EQ(request.rfind("POST /mgmt/jsonapi HTTP/1.1\r\n", 0), 0u) << request;
        if (request.find("\"UpdateStorageNodeState\"") != std::string::npos) ++updates;
    }
    // There are two updates: the one refused at the first address and the retry at the second.
    EXPECT_EQ(updates, 2u);
}

// Each case fails before any UpdateStorageNodeState call. The cases are a lowercase state, a
// fractional size, a missing local path and an unknown storage.
TEST_F(StorageNodeServiceRefusalTest, StateRefusals) {
    struct Case {
        std::vector<std::string> arguments;
        std::string errPart;
    };
    const Case cases[] = {
        {{"-node-state=online"}, "Cannot convert storage node state from string 'online'"},
        {{"-node-used-storage=1.5"}, "node-used-storage"},
        {{"-path-to-local-storage=" + m_scratch.Path() + "/missing"}, "missing"},
        {{"-storage-name=Nowhere"}, "Storage \"Nowhere\" not found"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.errPart);
        std::vector<std::string> line = {"cloud.storage.node.state.update", "-node-name=sn-1"};
        line.insert(line.end(), testCase.arguments.begin(), testCase.arguments.end());
        const testsupport::ProgramResult result = Run(LoggedIn(line));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(testCase.errPart), std::string::npos) << result.err;
    }
    // The missing path case must leave this line in the log, in addition to its error on err.
    EXPECT_NE(Logs().find("Failed to get free disk space: "), std::string::npos);
    EXPECT_TRUE(JsonCalls("UpdateStorageNodeState").empty());
}

// --- cloud.storage.node.environment.report

TEST_F(StorageNodeServiceTest, EnvironmentReportCarriesIdVersionAndIntention) {
    const std::string privateConfig = m_scratch / "storage_node_config.ini";
    // The file identifies both the storage and the node, so the second case needs no storage or
    // node arguments.
    WriteTestFile(privateConfig,
                  "[General]\n%40%40STORAGE_NAME%40%40=Default\n%40%40STORAGE_NODE_NAME%40%40=sn-1\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string intention;
    };
    // Intentions are read without regard to case and reported in their canonical spelling:
    // "installstarted" becomes "InstallStarted", and "AUTOUPDATEFAILED" becomes
    // "AutoupdateFailed".
    const Case cases[] = {
        {{"-storage-name=Default", "-storage-node-name=sn-1", "-intention=installstarted"}, "InstallStarted"},
        {{"-storage-node-private-config-path=" + privateConfig, "-intention=AUTOUPDATEFAILED"}, "AutoupdateFailed"},
    };
    // One run, one command a case.
    std::vector<std::string> line;
    for (const Case& testCase : cases) {
        line.push_back("cloud.storage.node.environment.report");
        line.insert(line.end(), testCase.arguments.begin(), testCase.arguments.end());
    }
    const testsupport::ProgramResult result = Run(LoggedIn(line));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    std::vector<Json::Value> reports;
    for (const Json::Value& call : JsonCalls("ReportStorageNodeEnvironment")) {
        reports.push_back(call["storageNodeEnvironmentInfo"]);
    }
    ASSERT_EQ(reports.size(), 2u);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i]["StorageNodeId"].asInt(), m_nodeId);
        EXPECT_EQ(reports[i]["Intention"].asString(), cases[i].intention);
        // The reported version must be four dot-separated numbers, and no timestamp may be sent.
        EXPECT_TRUE(std::regex_match(reports[i]["StorageNodeVersion"].asString(),
                                     std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
            << reports[i]["StorageNodeVersion"].asString();
        EXPECT_FALSE(reports[i].isMember("Timestamp"));
    }
}

// The cases are a missing storage name, an intention that is not accepted, a config path combined
// with a storage name, a config file without a section, and an unknown node. None may produce a
// report.
TEST_F(StorageNodeServiceRefusalTest, EnvironmentReportRefusals) {
    const std::string prefix = "Error: Command `cloud.storage.node.environment.report' failed: ";
    const std::string badConfig = m_scratch / "no_section.ini";
    WriteTestFile(badConfig, "no section here\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string errPart;
    };
    const Case cases[] = {
        {{"-intention=InstallStarted"}, "storageName"},
        {{"-storage-name=Default", "-storage-node-name=sn-1", "-intention=Installed"},
         prefix + "Unknown storage node intention: Installed\n"},
        {{"-storage-node-private-config-path=" + badConfig, "-storage-name=Default", "-intention=InstallStarted"},
         "You should specify either "},
        {{"-storage-node-private-config-path=" + badConfig, "-intention=InstallStarted"},
         prefix + "Failed to read file: " + badConfig + "\n"},
        {{"-storage-name=Default", "-storage-node-name=sn-9", "-intention=UpdateFailed"},
         prefix + "Storage node \"sn-9\" not found\n"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.errPart);
        std::vector<std::string> line = {"cloud.storage.node.environment.report"};
        line.insert(line.end(), testCase.arguments.begin(), testCase.arguments.end());
        const testsupport::ProgramResult result = Run(LoggedIn(line));
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find(testCase.errPart), std::string::npos) << result.err;
    }
    // This also stops the server, so it comes after every run in this test.
    EXPECT_TRUE(JsonCalls("ReportStorageNodeEnvironment").empty());
}

}  // namespace
