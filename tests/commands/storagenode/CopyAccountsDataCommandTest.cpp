// accounts.data.copy as the real program: the fake management service over
// TLS names the nodes, a private nginx serves their storage over WebDAV.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <zlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/Exception.h"
#include "commands/storagenode/AccountDataCopyParts.h"
#include "tests/commands/cloud/CloudProgramFixture.h"
#include "tests/storage/cabinets/CabinetFixtureWriter.h"
#include "tests/commands/storagenode/NodeStorageNginx.h"
#include "tests/model/LogCapture.h"
#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {

const char kCopyItems[] = "gen1_of_2_item001_of_400/gen2_of_2_item005_of_400";

std::string CopyCabinet(const std::string& account, bool good, size_t size = 100) {
    CabinetFixtureWriter writer("QCAB\r\nVersion=1\r\nUserName=" + account + "\r\n");
    const std::string data(size, 'c');
    if (good) return writer.Block(data).Bytes();
    return writer.RawBlock(data, 1, static_cast<uint32_t>(data.size()), 0x1A50).Bytes();
}

// A sound cabinet of the account with one block of `dataSize` zero bytes,
// written as a sparse file.
void PutSparseCopyCabinet(const std::string& path, const std::string& account, uint32_t dataSize) {
    std::vector<uint8_t> zeros(1 << 20, 0);
    uLong crc = crc32(0, nullptr, 0);
    for (uint32_t left = dataSize; left > 0;) {
        const uint32_t piece = std::min<uint32_t>(left, uint32_t(zeros.size()));
        crc = crc32(crc, zeros.data(), piece);
        left -= piece;
    }
    CabinetFixtureWriter writer("QCAB\r\nVersion=1\r\nUserName=" + account + "\r\n");
    const std::string start = writer.RawBlock("", uint32_t(crc), dataSize, 0x1A50).Bytes();
    fs::create_directories(fs::path(path).parent_path());
    WriteTestFile(path, start);
    fs::resize_file(path, start.size() + dataSize);
}

// The id of a process that has ended and been reaped.
std::string EndedProcessId() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return std::to_string(child);
}

class CopyAccountsDataTest : public CloudProgramFixture {
protected:
    void SetUp() override {
        CloudProgramFixture::SetUp();
        m_secrets = {"Acct-Pw-1", "s3cret"};
    }

    // A node that serves a storage folder of its own at its WebDAV root. Its
    // "path" is its folder on its own disk, which the address never holds.
    int AddNode(const std::string& name) {
        if (!m_nodes) m_nodes = std::make_unique<NodeStorageNginx>(3);
        const size_t index = m_nodeStorages.size();
        FakeStorageNode node;
        node.storageId = 1;
        node.name = name;
        node.family = "WEBDAV";
        node.user = "quindle";
        node.password = "s3cret";
        node.host = m_nodes->Host(index);
        node.path = "/var/lib/quindle/storage-" + name;
        const int id = m_server->Cloud().AddStorageNode(node);
        m_nodeStorages[id] = m_nodes->Storage(index);
        return id;
    }

    // The account's cabinet folder on a node's disk.
    std::string NodeFolder(int nodeId, const FakeAccount& account) const {
        return m_nodeStorages.at(nodeId) + "/" + AccountCabinetPath(account.name, account.token);
    }

    FakeAccount AddAccount(const std::string& name, std::vector<int> nodes) {
        FakeAccount account;
        account.name = name;
        account.password = "Acct-Pw-1";
        account.partnerId = 12;
        account.homeNodeId = nodes.front();
        account.dataNodeIds = nodes;
        return *m_server->Cloud().AccountById(m_server->Cloud().AddAccount(account));
    }

    static void Put(const std::string& path, const std::string& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        WriteTestFile(path, bytes);
    }

    std::vector<std::string> CopyLine(const std::string& provisioning, int threads = 2) const {
        return {"accounts.data.copy", "-server", Servers(), "-partner", kPartner, "-username", kUser,
                "-user-password", kPassword, "-provisioning", provisioning, "-nodeid", "node-7",
                "-storageroot", Target(), "-threadcount", std::to_string(threads),
                "-invalidCabinets", Invalid()};
    }

    // A node served by peers/hostile_node.py in the given mode (see there).
    int AddHostileNode(const std::string& name, const std::string& mode, const std::string& count = "0") {
        nettest::StartedPeer peer = nettest::StartPeerOnFreshPorts(1, [&](const std::vector<int>& ports) {
            return nettest::PeerCommand{{"/usr/bin/python3",
                                         QUINDLE_SOURCE_DIR "/tests/commands/storagenode/peers/hostile_node.py",
                                         mode, std::to_string(ports[0]), PeerState(), count},
                                        m_scratch / ("peer-" + mode + ".log")};
        });
        m_peers.push_back(std::move(peer.process));
        const int port = peer.ports[0];
        FakeStorageNode node;
        node.storageId = 1;
        node.name = name;
        node.family = "WEBDAV";
        node.user = "quindle";
        node.password = "s3cret";
        node.host = "127.0.0.1:" + std::to_string(port);
        return m_server->Cloud().AddStorageNode(node);
    }
    std::string PeerState() const { return m_scratch / "peer-state.txt"; }

    // Polls for the text in a file, up to a hang guard of 60 s.
    static bool WaitForText(const std::string& path, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(path) && testsupport::ReadTextFile(path).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string Target() const { return m_scratch / "target"; }
    std::string Invalid() const { return m_scratch / "invalid"; }
    std::string Provisioning(const std::string& text) {
        const std::string path = m_scratch / "provisioning.txt";
        WriteTestFile(path, text);
        return path;
    }

    std::unique_ptr<NodeStorageNginx> m_nodes;
    std::map<int, std::string> m_nodeStorages;
    std::vector<std::unique_ptr<nettest::PeerProcess>> m_peers;
};

TEST_F(CopyAccountsDataTest, CopiesEveryNodeKeepsBadCabinetsAsideAndDeletesNothing) {
    const int first = AddNode("N1");
    const int empty = AddNode("N2");  // holds nothing of the account
    const FakeAccount account = AddAccount("acme", {first, empty});
    const std::string source = NodeFolder(first, account);
    Put(source + "/" + kCopyItems + "/00001388_01.qfs", CopyCabinet("acme", true));
    Put(source + "/" + kCopyItems + "/00001389_01.qfs", CopyCabinet("acme", false));
    Put(source + "/" + kCopyItems + "/0000138A_01.qfs", CopyCabinet("other", true));  // not this account's
    Put(source + "/" + kCopyItems + "/cleaned.txt", "00000001\n");
    Put(source + "/cleaned_1/00000002_01.qfs", CopyCabinet("acme", true));
    Put(source + "/missing_x/00000003_01.qfs", CopyCabinet("acme", true));
    const std::string cabinets = AccountCabinetPath(account.name, account.token);
    const std::string target = Target() + "/" + cabinets;
    Put(target + "/kept-at-target.txt", "mine");
    // Temporaries of the copied cabinet: one left by a killed writer, one
    // of a writer that still runs.
    const std::string leftOver = target + "/" + kCopyItems + "/~00001388_01.qfs." + EndedProcessId() + "-1";
    const std::string running = target + "/" + kCopyItems + "/~00001388_01.qfs." + std::to_string(getpid()) + "-2";
    Put(leftOver, "half");
    Put(running, "in progress");

    // One copy thread: one count of the invalid cabinets.
    const testsupport::ProgramResult result =
        Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\nbeta pw node-8\n"), 1));
    // The cabinets kept aside were not copied: the run says so at its end.
    ASSERT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Not copied: account acme from node N1: 1 failure (Synchronization failed, "
                              "invalid cabinets count: 2)"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("node N2"), std::string::npos) << result.err;

    EXPECT_EQ(testsupport::ReadTextFile(target + "/" + kCopyItems + "/00001388_01.qfs"),
              CopyCabinet("acme", true));
    EXPECT_EQ(testsupport::ReadTextFile(target + "/" + kCopyItems + "/cleaned.txt"), "00000001\n");
    EXPECT_EQ(testsupport::ReadTextFile(target + "/kept-at-target.txt"), "mine");
    EXPECT_FALSE(fs::exists(leftOver));
    EXPECT_EQ(testsupport::ReadTextFile(running), "in progress");
    for (const char* absent : {"/00001389_01.qfs", "/0000138A_01.qfs"}) {
        EXPECT_FALSE(fs::exists(target + "/" + kCopyItems + absent)) << absent;
    }
    EXPECT_FALSE(fs::exists(target + "/cleaned_1"));
    EXPECT_FALSE(fs::exists(target + "/missing_x"));
    const std::string pocket = Invalid() + "/" + cabinets + "/" + kCopyItems;
    EXPECT_EQ(testsupport::ReadTextFile(pocket + "/00001389_01.qfs"), CopyCabinet("acme", false));
    EXPECT_EQ(testsupport::ReadTextFile(pocket + "/0000138A_01.qfs"), CopyCabinet("other", true));

    const std::string logs = Logs();
    for (const std::string& line :
         {std::string("Start copying account acme from node N1"), std::string("Finish copying account acme from node N1"),
          std::string("Start copying account acme from node N2"), std::string("Finish copying account acme from node N2"),
          std::string("Finish copying account acme from all nodes"),
          std::string("Used storage size (by copying) for account acme is ")}) {
        EXPECT_NE(logs.find(line), std::string::npos) << line;
    }
    // Each refused cabinet is named; the node's copy fails with their count
    // once the other files are copied.
    EXPECT_NE(logs.find("Copying account acme from node N1 completed with error Synchronization failed, "
                        "invalid cabinets count: 2"),
              std::string::npos);
    for (const char* refused : {"00001389_01.qfs", "0000138A_01.qfs"}) {
        EXPECT_NE(logs.find(std::string("Failed to process \"") + refused + "\":Invalid cabinet "), std::string::npos)
            << refused;
    }
    EXPECT_EQ(logs.find("from node N2 completed with error"), std::string::npos);
    EXPECT_EQ(logs.find("beta"), std::string::npos);

    // A second run finds everything in place and leaves it so.
    const testsupport::ProgramResult again = Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\n")));
    ASSERT_EQ(again.exitCode, 1) << again.err;
    EXPECT_EQ(testsupport::ReadTextFile(target + "/" + kCopyItems + "/00001388_01.qfs"),
              CopyCabinet("acme", true));
}

// Account names and tokens become folder names at the target: one that
// would lead out of it is refused, naming it, and nothing is written.
TEST_F(CopyAccountsDataTest, PeerNamesThatWouldLeaveTheTargetAreRefused) {
    struct Case {
        std::string name, token, reported;
    };
    const std::vector<Case> cases = {
        {"../escapeA", "", "Invalid account name '../escapeA' from the management service"},
        {"acme", "x/../../escapeT", "Invalid token 'x/../../escapeT' of account acme"},
        // A name that would not show as what it is is refused as a node's entries are.
        {"acme\xe2\x80\xae" "exe", "", "Invalid account name 'acme?exe' from the management service"},
    };
    const int node = AddNode("N1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.token);
        FakeAccount account;
        account.name = c.name;
        account.token = c.token;
        account.password = "Acct-Pw-1";
        account.partnerId = 12;
        account.homeNodeId = node;
        account.dataNodeIds = {node};
        account = *m_server->Cloud().AccountById(m_server->Cloud().AddAccount(account));
        // Where the folder would land, below the scratch folder and the node's storage.
        const std::string escape = c.token.empty() ? "escapeA_" + account.token : "escapeT";
        // What a copy that followed the name would read.
        Put(m_nodeStorages.at(node) + "/" + escape + "/storage/cabs/" + kCopyItems + "/00001388_01.qfs",
            CopyCabinet(c.name, true));

        const testsupport::ProgramResult result = Run(CopyLine(Provisioning(c.name + " Acct-Pw-1 node-7\n")));
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(c.reported), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(m_scratch / escape));
        EXPECT_FALSE(fs::exists(Invalid()));
    }
}

// Every file of a node that always cuts its bodies short fails after a few
// attempts; the copy goes on with the next node and the run ends with
// exit code 1, naming what was not copied.
TEST_F(CopyAccountsDataTest, FailuresAreCountedAndTheCopyGoesOn) {
    const std::string downloads = m_scratch / "downloads.txt";
    const nettest::StartedPeer peer = nettest::StartPeerOnFreshPorts(1, [&](const std::vector<int>& ports) {
        return nettest::PeerCommand{{"/usr/bin/python3",
                                     QUINDLE_SOURCE_DIR "/tests/commands/cloud/peers/dropping_webdav.py",
                                     std::to_string(ports[0]), m_credentials.keyFile, "20000", downloads},
                                    m_scratch / "peer.log"};
    });
    const int port = peer.ports[0];
    FakeStorageNode dropping;
    dropping.storageId = 1;
    dropping.name = "Cutting";
    dropping.family = "WEBDAVS";
    dropping.user = "quindle";
    dropping.password = "s3cret";
    dropping.host = "127.0.0.1:" + std::to_string(port);
    const int cutting = m_server->Cloud().AddStorageNode(dropping);
    const int good = AddNode("N2");
    const FakeAccount account = AddAccount("acme", {cutting, good});
    const std::string copied = "/" + std::string(kCopyItems) + "/00001388_01.qfs";
    Put(NodeFolder(good, account) + copied, CopyCabinet("acme", true));

    testsupport::ProgramRunOptions bounded;
    bounded.timeLimitSeconds = 300;  // a hang guard: a copy kept in retries for ever passes it
    const testsupport::ProgramResult result = Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\n")), bounded);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("Not copied: account acme from node Cutting: 1 failure ("), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("cab_1.cab"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("node N2"), std::string::npos) << result.err;
    const std::string target = Target() + "/" + AccountCabinetPath(account.name, account.token);
    EXPECT_EQ(testsupport::ReadTextFile(target + copied), CopyCabinet("acme", true));
    EXPECT_FALSE(fs::exists(target + "/cab_1.cab"));
    const std::string requests = testsupport::ReadTextFile(downloads);
    const auto count = std::count(requests.begin(), requests.end(), '\n');
    EXPECT_GT(count, 1);
    EXPECT_LT(count, 30);

    // A target that cannot be a folder takes nothing; the run says so.
    const FakeAccount beta = AddAccount("beta", {good});
    Put(NodeFolder(good, beta) + copied, CopyCabinet("beta", true));
    Put(m_scratch / "plain-file", "x");
    std::vector<std::string> line = CopyLine(Provisioning("beta Acct-Pw-1 node-7\n"));
    line[line.size() - 5] = std::string(m_scratch / "plain-file");
    const testsupport::ProgramResult onFile = Run(line, bounded);
    EXPECT_EQ(onFile.exitCode, 1) << onFile.err;
    EXPECT_NE(onFile.err.find("Not copied: account beta from node N2: "), std::string::npos) << onFile.err;
}

// A connection lost once on the first listing of an account's folder (a
// reset, a close before the first byte, a listing cut half way) is tried
// again as the copy's other listings are: the run neither ends there nor
// leaves the later accounts of the provisioning file untried.
TEST_F(CopyAccountsDataTest, AConnectionLostOnTheFirstListingIsTriedAgain) {
    constexpr int kFilesEach = 6;
    for (const std::string mode : {"reset", "hangup", "cut"}) {
        SCOPED_TRACE(mode);
        fs::remove_all(Target());
        fs::remove(PeerState());
        const int node = AddHostileNode("Losing-" + mode, mode, std::to_string(kFilesEach));
        const std::vector<FakeAccount> accounts = {AddAccount("acme-" + mode, {node}),
                                                   AddAccount("beta-" + mode, {node})};
        const testsupport::ProgramResult result = Run(CopyLine(
            Provisioning(accounts[0].name + " Acct-Pw-1 node-7\n" + accounts[1].name + " Acct-Pw-1 node-7\n")));
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(testsupport::ReadTextFile(PeerState()), "lost " + mode + "\n");
        int copied = 0;
        for (const FakeAccount& account : accounts) {
            const std::string target = Target() + "/" + AccountCabinetPath(account.name, account.token);
            for (int i = 1; i <= kFilesEach; ++i) {
                const std::string file = target + "/f0" + std::to_string(i) + ".dat";
                if (fs::exists(file) && testsupport::ReadTextFile(file) == std::string(100, 'd')) ++copied;
            }
        }
        EXPECT_EQ(copied, 2 * kFilesEach);
    }
}

// A service that describes a node as a local folder does not make the
// copy read that folder; and its replies in another namespace are read.
TEST_F(CopyAccountsDataTest, OnlyWebDavNodesAreReadWhateverTheReplyNamespace) {
    const std::string local = m_scratch / "local-node";
    FakeStorageNode folder;
    folder.storageId = 1;
    folder.name = "Folder";
    folder.family = "FS";
    folder.host = local;
    folder.user = "quindle";
    folder.password = "s3cret";
    const int folderNode = m_server->Cloud().AddStorageNode(folder);
    const FakeAccount refused = AddAccount("acme", {folderNode});
    const std::string cabinet = "/" + std::string(kCopyItems) + "/00001388_01.qfs";
    Put(local + "/" + AccountCabinetPath(refused.name, refused.token) + cabinet, CopyCabinet("acme", true));
    const testsupport::ProgramResult onFolder = Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\n")));
    EXPECT_EQ(onFolder.exitCode, 1) << onFolder.err;
    EXPECT_NE(onFolder.err.find("Storage node Folder has family 'FS'"), std::string::npos) << onFolder.err;
    EXPECT_FALSE(fs::exists(Target() + "/" + AccountCabinetPath(refused.name, refused.token) + cabinet));

    const FakeAccount account = AddAccount("beta", {AddNode("N1")});
    Put(NodeFolder(account.dataNodeIds.front(), account) + cabinet, CopyCabinet("beta", true));
    for (const char* operation : {"Authenticate", "GetAccountInfo", "EnumerateStorageNodesByAccountId"}) {
        m_server->Rules().Add(ParseFakeRule(std::string(operation) + "=wrong-namespace"));
    }
    const testsupport::ProgramResult result = Run(CopyLine(Provisioning("beta Acct-Pw-1 node-7\n")));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(
        testsupport::ReadTextFile(Target() + "/" + AccountCabinetPath(account.name, account.token) + cabinet),
        CopyCabinet("beta", true));
}

// A node the service names with the plain-http family and a user, at an
// address that is no loopback name, is read all the same; the log warns
// once that its credentials travel unencrypted, whatever the account count.
TEST_F(CopyAccountsDataTest, PlainHttpNodeWithAUserIsReadWithOneWarning) {
    AddNode("unused");  // starts the nginx
    FakeStorageNode plain;
    plain.storageId = 1;
    plain.name = "Plain";
    plain.family = "WEBDAVN";
    plain.user = "quindle";
    plain.password = "s3cret";
    // 0.0.0.0 reaches this machine's listeners without a loopback name.
    plain.host = "0.0.0.0:" + m_nodes->Host(0).substr(m_nodes->Host(0).find(':') + 1);
    plain.path = "/var/lib/quindle/storage-plain";
    const int node = m_server->Cloud().AddStorageNode(plain);
    m_nodeStorages[node] = m_nodes->Storage(0);
    const std::string cabinet = "/" + std::string(kCopyItems) + "/00001388_01.qfs";
    std::vector<FakeAccount> accounts;
    for (const char* name : {"acme", "beta"}) {
        accounts.push_back(AddAccount(name, {node}));
        Put(NodeFolder(node, accounts.back()) + cabinet, CopyCabinet(name, true));
    }

    const testsupport::ProgramResult result =
        Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\nbeta Acct-Pw-1 node-7\n")));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    for (const FakeAccount& account : accounts) {
        EXPECT_EQ(testsupport::ReadTextFile(Target() + "/" + AccountCabinetPath(account.name, account.token) +
                                            cabinet),
                  CopyCabinet(account.name, true))
            << account.name;
    }
    const std::string logs = Logs();
    const std::string warning = "Storage node Plain is reached over plain http (family WEBDAVN): its credentials "
                                "travel unencrypted";
    const size_t first = logs.find(warning);
    EXPECT_NE(first, std::string::npos) << logs;
    EXPECT_EQ(logs.find(warning, first + 1), std::string::npos) << logs;
    // The catalogs that reach the node add no warning of their own.
    EXPECT_EQ(logs.find("sent without encryption"), std::string::npos) << logs;
}

TEST_F(CopyAccountsDataTest, ProvisioningFileProblems) {
    struct Case {
        std::string text;  // empty: no file at all
        int exitCode;
        std::string reported;  // on standard error, or in the log for exit 0
        std::string special = "";  // a path to read instead of a written file
    };
    const std::string pipe = m_scratch / "provisioning.fifo";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::vector<Case> cases = {
        {"", 1, "Can't open file"},
        {"", 1, "Can't open file \"" + pipe + "\": it is not a regular file", pipe},
        {"", 1, "Can't open file \"/dev/zero\": it is not a regular file", "/dev/zero"},
        {std::string("acme pw node-7\nac\0me pw node-7\n", 31), 1,
         "line 2 of \"" + m_scratch / "provisioning.txt" + "\" holds a NUL byte"},
        {"acme pw node-8\nbeta pw node-9\n\n", 0, "Accounts list is empty."},
        {"acme pw node-7 extra\n", 1, "Invalid file format"},
        {"acme pw node-8 \n", 1, "Invalid file format"},
        {" acme pw node-8\n", 1, "Invalid file format"},
        {"acme pw\n", 1, "Invalid file format"},
    };
    for (const Case& c : cases) {
        std::string path = c.special.empty() ? m_scratch / "absent.txt" : c.special;
        if (!c.text.empty()) path = Provisioning(c.text);
        testsupport::ProgramRunOptions guard;
        guard.timeLimitSeconds = 60;
        const testsupport::ProgramResult result = Run(CopyLine(path), guard);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.text << result.err;
        const std::string where = c.exitCode == 0 ? Logs() : result.err;
        EXPECT_NE(where.find(c.reported), std::string::npos) << c.text << "\n" << where;
    }
    EXPECT_FALSE(fs::exists(Target()));
}

TEST_F(CopyAccountsDataTest, ServiceRefusalsEndTheCommand) {
    const FakeAccount account = AddAccount("acme", {AddNode("N1")});
    const testsupport::ProgramResult wrongPassword = Run(CopyLine(Provisioning("acme Wrong-Pw node-7\n")));
    EXPECT_EQ(wrongPassword.exitCode, 1);
    EXPECT_NE(wrongPassword.err.find("Wrong account password."), std::string::npos) << wrongPassword.err;
    const testsupport::ProgramResult unknown = Run(CopyLine(Provisioning("nobody Acct-Pw-1 node-7\n")));
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("Account not found."), std::string::npos) << unknown.err;
    // A management service that is not there: the log-in tries again after
    // a short pause.
    WriteNetworkSettings(kShortReconnectPause);
    std::vector<std::string> deadService = CopyLine(Provisioning("acme Acct-Pw-1 node-7\n"));
    deadService[2] = "127.0.0.1:1";
    const testsupport::ProgramResult dead = Run(deadService);
    EXPECT_EQ(dead.exitCode, 1);
    EXPECT_NE(dead.err.find("failed"), std::string::npos) << dead.err;
    std::vector<std::string> line = CopyLine(Provisioning("acme Acct-Pw-1 node-7\n"));
    line[line.size() - 3] = "0";  // no threads
    const testsupport::ProgramResult noThreads = Run(line);
    EXPECT_EQ(noThreads.exitCode, 1);
    EXPECT_NE(noThreads.err.find("threadcount"), std::string::npos) << noThreads.err;
}

// TERM stops the copy in progress; no further account is taken and no
// file stands at the target under its name unless it is complete.
// A node that refuses the credentials fails the command, naming the node's answer.
TEST_F(CopyAccountsDataTest, RefusedNodeCredentialsEndTheCommand) {
    const int node = AddNode("N1");
    FakeStorageNode changed = *m_server->Cloud().StorageNode(node);
    changed.password = "Wrong-Node-Pw";
    m_server->Cloud().UpdateStorageNode(changed);
    m_secrets.push_back("Wrong-Node-Pw");
    const FakeAccount account = AddAccount("acme", {node});
    Put(NodeFolder(node, account) + "/" + kCopyItems + "/00001388_01.qfs", CopyCabinet("acme", true));
    const testsupport::ProgramResult result = Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\n")));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("401"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(Target() + "/" + AccountCabinetPath(account.name, account.token) + "/" + kCopyItems));
}

TEST_F(CopyAccountsDataTest, TermStopsTheCopy) {
    const int node = AddNode("N1");
    const FakeAccount account = AddAccount("acme", {node});
    const FakeAccount later = AddAccount("later", {node});
    const std::string source = NodeFolder(node, account);
    const std::string big = CopyCabinet("acme", true, 1 << 20);
    for (int i = 0; i < 400; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%08X_01.qfs", 0x1000 + i);
        Put(source + "/" + kCopyItems + name, big);
    }
    Put(NodeFolder(node, later) + "/" + kCopyItems + "/00000001_01.qfs", CopyCabinet("later", true));

    std::vector<std::string> line = CopyLine(Provisioning("acme Acct-Pw-1 node-7\nlater Acct-Pw-1 node-7\n"), 1);
    line.insert(line.begin(), Binary());
    const pid_t pid = testsupport::SpawnProgram(line, m_scratch / "term.out", m_scratch / "term.err");
    const std::string target = Target() + "/" + AccountCabinetPath(account.name, account.token) + "/" + kCopyItems;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           (!fs::exists(target) || std::distance(fs::directory_iterator(target), fs::directory_iterator()) < 3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const int exitCode = testsupport::WaitForProgram(pid, 60);
    const std::string err = testsupport::ReadTextFile(m_scratch / "term.err");
    EXPECT_EQ(exitCode, 1) << err;
    EXPECT_NE(err.find("Not copied: account acme from node N1: interrupted, "), std::string::npos) << err;
    EXPECT_NE(err.find("1 account not started (later)"), std::string::npos) << err;

    const std::string logs = Logs();
    EXPECT_NE(logs.find("Copy operation interrupted"), std::string::npos);
    EXPECT_EQ(logs.find("Start copying account later"), std::string::npos);
    size_t copied = 0;
    for (const auto& entry : fs::directory_iterator(target)) {
        const std::string name = entry.path().filename().string();
        if (name.find('~') != std::string::npos) continue;  // an unfinished copy under its temporary name
        EXPECT_EQ(fs::file_size(entry.path()), big.size()) << name;
        ++copied;
    }
    EXPECT_GE(copied, 1u);
    EXPECT_LT(copied, 400u);
}

// A copy killed at any moment (SIGKILL: nothing of the program runs after
// it) leaves every file under its final name whole; temporaries may stay
// and go when a later run writes their targets, which then completes the copy.
TEST_F(CopyAccountsDataTest, AKilledCopyLeavesOnlyWholeFilesUnderTheirNames) {
    const int node = AddNode("N1");
    const FakeAccount account = AddAccount("acme", {node});
    const std::string source = NodeFolder(node, account);
    constexpr int kCabinets = 120;
    for (int i = 0; i < kCabinets; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%08X_01.qfs", 0x1000 + i);
        Put(source + "/" + kCopyItems + name, CopyCabinet("acme", true, size_t(256 << 10) + size_t(i)));
    }
    std::vector<std::string> line = CopyLine(Provisioning("acme Acct-Pw-1 node-7\n"), 1);
    line.insert(line.begin(), Binary());
    const std::string target = Target() + "/" + AccountCabinetPath(account.name, account.token) + "/" + kCopyItems;
    const auto finalNames = [&] {
        std::vector<std::string> names;
        if (!fs::exists(target)) return names;
        for (const auto& entry : fs::directory_iterator(target)) {
            const std::string name = entry.path().filename().string();
            if (name[0] != '~') names.push_back(name);
        }
        return names;
    };
    for (const size_t killAt : {size_t(0), size_t(1), size_t(25), size_t(80)}) {
        SCOPED_TRACE(killAt);
        const pid_t pid = testsupport::SpawnProgram(line, m_scratch / "kill.out", m_scratch / "kill.err");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline && finalNames().size() < killAt &&
               waitpid(pid, &status, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        for (const std::string& name : finalNames()) {
            const int index = std::stoi(name.substr(0, 8), nullptr, 16) - 0x1000;
            EXPECT_TRUE(testsupport::ReadTextFile(target + "/" + name) ==
                        CopyCabinet("acme", true, size_t(256 << 10) + size_t(index)))
                << name << " is not whole";
        }
    }
    const testsupport::ProgramResult rest = Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\n"), 1));
    EXPECT_EQ(rest.exitCode, 0) << rest.err;
    EXPECT_EQ(finalNames().size(), size_t(kCabinets));
    for (const auto& entry : fs::directory_iterator(target)) {
        EXPECT_NE(entry.path().filename().string()[0], '~') << entry.path();
    }
}

// A write the target's disk refuses (here past the file-size limit the
// program runs under) fails that file, naming the file being copied, not
// its temporary, and the system's cause, on the screen and in the log; the
// other files are copied.
TEST_F(CopyAccountsDataTest, ARefusedWriteNamesTheFileAndTheCause) {
    const int node = AddNode("N1");
    const FakeAccount account = AddAccount("acme", {node});
    const std::string source = NodeFolder(node, account);
    Put(source + "/" + kCopyItems + "/00003002_01.qfs", CopyCabinet("acme", true, 2 << 20));
    Put(source + "/" + kCopyItems + "/00001388_01.qfs", CopyCabinet("acme", true));
    std::vector<std::string> line = CopyLine(Provisioning("acme Acct-Pw-1 node-7\n"), 1);
    line.insert(line.begin(), Binary());
    // SIGXFSZ at its default: the program itself must keep a write past the
    // limit from ending it.
    testsupport::ProgramRunOptions limited;
    limited.timeLimitSeconds = 180;
    limited.fileSizeLimitBytes = 1048576;
    const testsupport::ProgramResult result = testsupport::RunProgram(line, limited);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string copied = Target() + "/" + AccountCabinetPath(account.name, account.token) + "/" + kCopyItems;
    const std::string reported =
        "write operation failed on file \"" + copied + "/00003002_01.qfs\": File too large.";
    EXPECT_NE(result.err.find(reported), std::string::npos) << result.err;
    EXPECT_NE(Logs().find(reported), std::string::npos);
    EXPECT_EQ(result.err.find("~00003002_01.qfs"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(copied + "/00003002_01.qfs"));
    EXPECT_EQ(testsupport::ReadTextFile(copied + "/00001388_01.qfs"), CopyCabinet("acme", true));
}

// A stop while a download is in flight ends the run without waiting for the
// node's answer: the partial file is gone and the run says what it did not
// copy, here and on the nodes and accounts it did not reach.
TEST_F(CopyAccountsDataTest, StoppedCopyEndsWithWhatWasNotCopied) {
    const int holding = AddHostileNode("Holding", "hold", "10");
    const int later = AddNode("N2");
    const FakeAccount account = AddAccount("acme", {holding, later});
    AddAccount("beta", {later});
    const std::string target = Target() + "/" + AccountCabinetPath(account.name, account.token);
    std::vector<std::string> line = CopyLine(Provisioning("acme Acct-Pw-1 node-7\nbeta Acct-Pw-1 node-7\n"), 1);
    line.insert(line.begin(), Binary());
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        fs::remove_all(Target());
        fs::remove(PeerState());
        const pid_t pid = testsupport::SpawnProgram(line, m_scratch / "stop.out", m_scratch / "stop.err");
        ASSERT_TRUE(WaitForText(PeerState(), "holding f03.dat"));
        ASSERT_EQ(::kill(pid, signal), 0);
        const int exitCode = testsupport::WaitForProgram(pid, 60);
        const std::string err = testsupport::ReadTextFile(m_scratch / "stop.err");
        EXPECT_EQ(exitCode, 1) << err;
        EXPECT_NE(err.find("Not copied: account acme from node Holding: interrupted, 8 of 10 files not copied; "
                           "account acme from node N2: not started; 1 account not started (beta)"),
                  std::string::npos)
            << err;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(target)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"f01.dat", "f02.dat"}));
        EXPECT_NE(Logs().find("Copy operation interrupted"), std::string::npos);
    }
}

// Names a node lists with control bytes, invalid UTF-8 or reordering marks,
// or that would leave their folder, never reach the target: each such entry
// fails alone, named in printable form, and counts as not copied; its honest
// sibling is copied. No raw control byte reaches the log or the screen.
TEST_F(CopyAccountsDataTest, NodeNamesThatDoNotShowAsTheyAreFailAlone) {
    const FakeAccount account = AddAccount("acme", {AddHostileNode("Naming", "names")});
    const testsupport::ProgramResult result = Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\n")));
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("Not copied: account acme from node Naming: 14 failures ("), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("refused entry name \"esc?[31mred.dat\""), std::string::npos) << result.err;
    const std::string target = Target() + "/" + AccountCabinetPath(account.name, account.token);
    std::vector<std::string> names;
    if (fs::exists(target)) {
        for (const auto& entry : fs::directory_iterator(target)) names.push_back(entry.path().filename());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"good.dat"}));
    EXPECT_EQ(testsupport::ReadTextFile(target + "/good.dat"), "ok");
    const std::string logs = Logs();
    for (const std::string shown : {"lf?x.dat", "lone?x.dat", "txt?exe.dat", "csi?x.dat", ".."}) {
        EXPECT_NE(logs.find("refused entry name \"" + shown + "\""), std::string::npos) << shown;
    }
    for (const std::string& shown : {result.err, logs}) {
        const auto raw = std::find_if(shown.begin(), shown.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f;
        });
        EXPECT_EQ(raw, shown.end()) << shown;
    }
}

// A folder whose listing is longer than 64 MiB (7,000 entries of some 10 kB,
// folders the copy does not enter) is read entry by entry and copied.
TEST_F(CopyAccountsDataTest, AListingOfManyMegabytesIsCopied) {
    const FakeAccount account = AddAccount("acme", {AddHostileNode("Wide", "wide", "7000")});
    testsupport::ProgramRunOptions guard;
    guard.timeLimitSeconds = 300;
    const testsupport::ProgramResult result = Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\n")), guard);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string target = Target() + "/" + AccountCabinetPath(account.name, account.token);
    EXPECT_EQ(testsupport::ReadTextFile(target + "/good.dat"), "ok");
}

// With the stall limit at 5 s, a folder listing that keeps flowing at some
// 1 MB a second for longer than that (800 entries of some 10 kB) is read to
// its end, while one that goes silent, or trickles 2 kB a second (above the
// low-speed floor), is given up after about one stall (1 s here: each of
// the listing's attempts costs one): the listings follow the setting.
TEST_F(CopyAccountsDataTest, AListingMayOutlastAStallOnlyWhileItKeepsFlowing) {
    WriteTestFile(Config(), "[General]\nRootStoragePath=" + m_storage.Path() + "\n[Network]\nStallSeconds=5\n");
    const FakeAccount flowing = AddAccount("acme", {AddHostileNode("Flowing", "flowing", "800")});
    testsupport::ProgramRunOptions guard;
    guard.timeLimitSeconds = 120;
    const testsupport::ProgramResult result = Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\n")), guard);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(testsupport::ReadTextFile(Target() + "/" + AccountCabinetPath(flowing.name, flowing.token) + "/good.dat"),
              "ok");

    const std::vector<std::pair<std::string, std::string>> stalling = {
        {"silent", "Timeout was reached"},
        {"trickling", "The reply came too slowly"},
    };
    WriteTestFile(Config(), "[General]\nRootStoragePath=" + m_storage.Path() + "\n[Network]\nStallSeconds=1\n");
    for (const auto& [mode, error] : stalling) {
        SCOPED_TRACE(mode);
        const FakeAccount account = AddAccount(mode, {AddHostileNode(mode, mode)});
        // Far below the peer's own 120 s and the 300 s of a default stall.
        guard.timeLimitSeconds = 100;
        const testsupport::ProgramResult stalled = Run(CopyLine(Provisioning(mode + " Acct-Pw-1 node-7\n")), guard);
        EXPECT_EQ(stalled.exitCode, 1) << stalled.err;
        EXPECT_NE(stalled.err.find(error), std::string::npos) << stalled.err;
        EXPECT_FALSE(fs::exists(Target() + "/" + AccountCabinetPath(account.name, account.token) + "/good.dat"));
    }
}

// A node that answers a cabinet listed with 100 bytes with 64 MiB is not
// believed: the download stops past the listed size, that file fails, and
// nothing of it lands at the target or among the invalid cabinets.
TEST_F(CopyAccountsDataTest, ADownloadLongerThanListedFailsThatFile) {
    constexpr uint64_t kFlood = 64ull << 20;
    const FakeAccount account = AddAccount("acme", {AddHostileNode("Flooding", "oversize", std::to_string(kFlood))});
    testsupport::ProgramRunOptions guard;
    guard.timeLimitSeconds = 300;
    const testsupport::ProgramResult result = Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\n")), guard);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("Not copied: account acme from node Flooding: 1 failure ("), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("00001388_01.qfs brings more than the 100 bytes listed for it"), std::string::npos)
        << result.err;
    const std::string cabinets = AccountCabinetPath(account.name, account.token);
    EXPECT_FALSE(fs::exists(Target() + "/" + cabinets + "/00001388_01.qfs"));
    EXPECT_FALSE(fs::exists(Invalid() + "/" + cabinets + "/00001388_01.qfs"));
    ASSERT_TRUE(WaitForText(PeerState(), "\n"));
    EXPECT_LT(std::stoull(testsupport::ReadTextFile(PeerState())), kFlood);
}

// A node whose listing does not match what it serves fails the files
// concerned, and nothing of them lands at the target or among the invalid
// cabinets: a body shorter than listed, a size listed beyond the target
// disk's free space (never fetched at all), a listing naming a file twice.
TEST_F(CopyAccountsDataTest, ANodeWhoseListingMisstatesItsFilesFailsThem) {
    struct Case {
        std::string mode;
        std::vector<std::string> reported;
        bool goodCopied;
    };
    const std::vector<Case> cases = {
        {"short",
         {"short.dat brings only 6 of the 1006 bytes listed for it",
          "00001388_01.qfs brings only 6 of the 1006 bytes listed for it"},
         true},
        {"huge", {"00001388_01.qfs is listed with 4611686018427387904 bytes, more than the "}, true},
        {"twice", {"Bad listing: it names \"00001388_01.qfs\" twice"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove_all(Target());
        fs::remove_all(Invalid());
        fs::remove(PeerState());
        const FakeAccount account =
            AddAccount("acme" + c.mode, {AddHostileNode("Misstating-" + c.mode, c.mode, std::to_string(64 << 20))});
        testsupport::ProgramRunOptions guard;
        guard.timeLimitSeconds = 300;
        const testsupport::ProgramResult result =
            Run(CopyLine(Provisioning(account.name + " Acct-Pw-1 node-7\n")), guard);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        for (const std::string& reported : c.reported) {
            EXPECT_NE(result.err.find(reported), std::string::npos) << result.err;
        }
        EXPECT_EQ(result.err.find("invalid cabinets count"), std::string::npos) << result.err;
        const std::string cabinets = AccountCabinetPath(account.name, account.token);
        EXPECT_FALSE(fs::exists(Target() + "/" + cabinets + "/00001388_01.qfs"));
        EXPECT_FALSE(fs::exists(Target() + "/" + cabinets + "/short.dat"));
        EXPECT_TRUE(!fs::exists(Invalid()) || fs::is_empty(Invalid()));
        EXPECT_EQ(fs::exists(Target() + "/" + cabinets + "/good.dat"), c.goodCopied);
        if (c.mode != "short") {
            EXPECT_TRUE(!fs::exists(PeerState()) || testsupport::ReadTextFile(PeerState()).empty())
                << testsupport::ReadTextFile(PeerState());
        }
    }
}

// An honest cabinet of 1 GiB waits for its check on disk, not in memory:
// the program's peak stays below the cabinet's size.
TEST_F(CopyAccountsDataTest, ALargeCabinetIsCopiedInBoundedMemory) {
    constexpr uint32_t kLarge = 1u << 30;
    const int node = AddNode("N1");
    const FakeAccount account = AddAccount("acme", {node});
    const std::string relative = "/" + std::string(kCopyItems) + "/00001388_01.qfs";
    PutSparseCopyCabinet(NodeFolder(node, account) + relative, "acme", kLarge);
    std::vector<std::string> line = CopyLine(Provisioning("acme Acct-Pw-1 node-7\n"), 1);
    line.insert(line.begin(), Binary());
    const testsupport::PeakMemoryRun run =
        testsupport::RunMeasuringPeakMemory(line, m_scratch / "large.out", m_scratch / "large.err", 300);
    ASSERT_NE(run.exitCode, -2) << "hang guard: still running after 300 s";
    ASSERT_EQ(run.exitCode, 0) << testsupport::ReadTextFile(m_scratch / "large.err");
    const std::string copied = Target() + "/" + AccountCabinetPath(account.name, account.token) + relative;
    EXPECT_EQ(fs::file_size(copied), fs::file_size(NodeFolder(node, account) + relative));
    // ru_maxrss is in KiB. The sanitized program itself takes some 80 MB
    // here (up to 500 MB elsewhere); the cabinet held whole adds 1 GiB.
    EXPECT_LT(run.peakKiB, 600L * 1024) << "peak resident KiB";
}

TEST(AccountDataCopyPartsTest, PathsAndPercentages) {
    EXPECT_EQ(AccountCabinetPath("acme", "t1"), "acme_t1/storage/cabs");
    EXPECT_EQ(JoinAccountCopyPath("/root/", "a"), "/root/a");
    EXPECT_EQ(JoinAccountCopyPath("C:", "a"), "C:a");
    EXPECT_EQ(FormatCopyPercentage(0, 0), "0.0000");
    EXPECT_EQ(FormatCopyPercentage(1, 3), "33.3333");
    EXPECT_EQ(FormatCopyPercentage(5, 5), "100.0000");
}

TEST(AccountDataCopyPartsTest, NameAndTokenMustEachBeOneFolderName) {
    struct Case {
        std::string name, token, named;
    };
    const std::vector<Case> cases = {
        {"..", "t", "account name '..'"}, {"a/b", "t", "account name 'a/b'"},
        {"", "t", "account name ''"},     {"a", "..", "token '..' of account a"},
        {"a", "x\\y", "token 'x\\y'"},   {"a", "t\n", "token 't?'"},
        {"a\xe2\x80\xae" "b", "t", "account name 'a?b'"}, {"a", "t\xff", "token 't?'"},
    };
    for (const Case& c : cases) {
        try {
            AccountCabinetPath(c.name, c.token);
            ADD_FAILURE() << c.name << " " << c.token;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(AccountCabinetPath("a..b", ".t"), "a..b_.t/storage/cabs");
}

TEST(AccountDataCopyPartsTest, ShortfallIsOneLineWithAFewFailuresEach) {
    CopyShortfall shortfall;
    EXPECT_TRUE(shortfall.Empty());
    shortfall.Add("acme", "N1", 0, {});
    EXPECT_TRUE(shortfall.Empty());
    shortfall.Add("acme", "N1", 5, {"a\nb", "c\x1b[2J", "d", "e", "f"});
    shortfall.Add("beta", "N2", 1, {"g"});
    shortfall.AddInterrupted("beta", "N3", true, 8, 10);
    shortfall.AddInterrupted("beta", "N4", false, 0, 0);
    shortfall.AddNotStarted("beta", "N5");
    shortfall.AddAccountsNotStarted({"c1", "c\x01", "c3", "c4"});
    EXPECT_EQ(shortfall.Summary(),
              "Not copied: account acme from node N1: 5 failures (a b; c?[2J; d; and 2 more); "
              "account beta from node N2: 1 failure (g); "
              "account beta from node N3: interrupted, 8 of 10 files not copied; "
              "account beta from node N4: interrupted before its files were listed; "
              "account beta from node N5: not started; "
              "4 accounts not started (c1, c?, c3 and 1 more)");
}

// Plain http with a user beyond this machine is reached with a Warning,
// once per node; nothing is refused.
TEST(AccountDataCopyPartsTest, PlainHttpCredentialsAreWarnedOfOncePerNode) {
    struct Case {
        std::string family, host, user, node;
        bool warned;
    };
    const std::vector<Case> cases = {
        {"WEBDAV", "127.0.0.1", "u", "A", false},    {"WEBDAV", "localhost", "u", "A", false},
        {"WEBDAV", "node.example", "", "A", false},  {"WEBDAVS", "node.example", "u", "A", false},
        {"WEBDAV", "node.example", "u", "B", true},  {"WEBDAVN", "10.1.2.3", "u", "C", true},
        {"WEBDAVN", "10.1.2.3", "u", "C", false},  // the same node again
    };
    for (const Case& c : cases) {
        StorageNodeEndpoint endpoint;
        endpoint.Family = c.family;
        endpoint.Address.Host = c.host;
        endpoint.User = c.user;
        LogCapture log;
        EXPECT_NO_THROW(CheckNodeTransport(endpoint, c.node));
        std::vector<std::pair<int32_t, std::string>> expected;
        if (c.warned) {
            expected.emplace_back(LogLevel::Warning, "Storage node " + c.node + " is reached over plain http (family " +
                                                         c.family + "): its credentials travel unencrypted");
        }
        EXPECT_EQ(log.Records(), expected) << c.family << " " << c.host;
    }
}

}  // namespace
