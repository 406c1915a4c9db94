// accounts.data.copy as the real program: the fake management service over
// TLS names the nodes, a private nginx serves their storage over WebDAV.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands/storagenode/AccountDataCopyParts.h"
#include "tests/commands/cloud/CloudProgramFixture.h"
#include "tests/storage/cabinets/CabinetFixtureWriter.h"
#include "tests/storage/webdav/WebDavTestSupport.h"

namespace fs = std::filesystem;

namespace {

const char kCopyItems[] = "gen1_of_2_item001_of_400/gen2_of_2_item005_of_400";

std::string CopyCabinet(const std::string& account, bool good, size_t size = 100) {
    CabinetFixtureWriter writer("QCAB\r\nVersion=1\r\nUserName=" + account + "\r\n");
    const std::string data(size, 'c');
    if (good) return writer.Block(data).Bytes();
    return writer.RawBlock(data, 1, static_cast<uint32_t>(data.size()), 0x1A50).Bytes();
}

class CopyAccountsDataTest : public CloudProgramFixture {
protected:
    void SetUp() override {
        CloudProgramFixture::SetUp();
        m_secrets = {"Acct-Pw-1", "s3cret"};
    }

    // A node whose storage is a fresh folder of the WebDAV server.
    int AddNode(const std::string& name) {
        FakeStorageNode node;
        node.storageId = 1;
        node.name = name;
        node.family = "WEBDAV";
        node.user = "quindle";
        node.password = "s3cret";
        node.host = "127.0.0.1:" + std::to_string(webdavtest::SharedNginx::Peer().http);
        node.path = webdavtest::SharedNginx::FreshFolder("secure");
        const int id = m_server->Cloud().AddStorageNode(node);
        m_nodePaths[id] = node.path;
        return id;
    }

    // The account's cabinet folder on a node's disk.
    std::string NodeFolder(int nodeId, const FakeAccount& account) const {
        return webdavtest::SharedNginx::Root() + m_nodePaths.at(nodeId) + "/" +
               AccountCabinetPath(account.name, account.token);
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

    std::string Target() const { return m_scratch / "target"; }
    std::string Invalid() const { return m_scratch / "invalid"; }
    std::string Provisioning(const std::string& text) {
        const std::string path = m_scratch / "provisioning.txt";
        WriteTestFile(path, text);
        return path;
    }

    std::map<int, std::string> m_nodePaths;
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

    const ProgramResult result = Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\nbeta pw node-8\n")));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");

    EXPECT_EQ(ReadTestFile(target + "/" + kCopyItems + "/00001388_01.qfs"), CopyCabinet("acme", true));
    EXPECT_EQ(ReadTestFile(target + "/" + kCopyItems + "/cleaned.txt"), "00000001\n");
    EXPECT_EQ(ReadTestFile(target + "/kept-at-target.txt"), "mine");
    for (const char* absent : {"/00001389_01.qfs", "/0000138A_01.qfs"}) {
        EXPECT_FALSE(fs::exists(target + "/" + kCopyItems + absent)) << absent;
    }
    EXPECT_FALSE(fs::exists(target + "/cleaned_1"));
    EXPECT_FALSE(fs::exists(target + "/missing_x"));
    const std::string pocket = Invalid() + "/" + cabinets + "/" + kCopyItems;
    EXPECT_EQ(ReadTestFile(pocket + "/00001389_01.qfs"), CopyCabinet("acme", false));
    EXPECT_EQ(ReadTestFile(pocket + "/0000138A_01.qfs"), CopyCabinet("other", true));

    const std::string logs = Logs();
    for (const std::string& line :
         {std::string("Start copying account acme from node N1"), std::string("Finish copying account acme from node N1"),
          std::string("Start copying account acme from node N2"), std::string("Finish copying account acme from node N2"),
          std::string("Finish copying account acme from all nodes"),
          std::string("Used storage size (by copying) for account acme is ")}) {
        EXPECT_NE(logs.find(line), std::string::npos) << line;
    }
    // A refused cabinet is that file's failure, reported for the node; the
    // other files are copied all the same.
    EXPECT_NE(logs.find("Copying account acme from node N1 completed with error"), std::string::npos);
    EXPECT_NE(logs.find("Invalid cabinet"), std::string::npos);
    EXPECT_EQ(logs.find("from node N2 completed with error"), std::string::npos);
    EXPECT_EQ(logs.find("beta"), std::string::npos);

    // A second run finds everything in place and leaves it so.
    const ProgramResult again = Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\n")));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(ReadTestFile(target + "/" + kCopyItems + "/00001388_01.qfs"), CopyCabinet("acme", true));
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
        ProgramRunOptions guard;
        guard.timeLimitSeconds = 60;
        const ProgramResult result = Run(CopyLine(path), guard);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.text << result.err;
        const std::string where = c.exitCode == 0 ? Logs() : result.err;
        EXPECT_NE(where.find(c.reported), std::string::npos) << c.text << "\n" << where;
    }
    EXPECT_FALSE(fs::exists(Target()));
}

TEST_F(CopyAccountsDataTest, ServiceRefusalsEndTheCommand) {
    const FakeAccount account = AddAccount("acme", {AddNode("N1")});
    const ProgramResult wrongPassword = Run(CopyLine(Provisioning("acme Wrong-Pw node-7\n")));
    EXPECT_EQ(wrongPassword.exitCode, 1);
    EXPECT_NE(wrongPassword.err.find("Wrong account password."), std::string::npos) << wrongPassword.err;
    const ProgramResult unknown = Run(CopyLine(Provisioning("nobody Acct-Pw-1 node-7\n")));
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("Account not found."), std::string::npos) << unknown.err;
    // A management service that is not there.
    std::vector<std::string> deadService = CopyLine(Provisioning("acme Acct-Pw-1 node-7\n"));
    deadService[2] = "127.0.0.1:1";
    const ProgramResult dead = Run(deadService);
    EXPECT_EQ(dead.exitCode, 1);
    EXPECT_NE(dead.err.find("failed"), std::string::npos) << dead.err;
    std::vector<std::string> line = CopyLine(Provisioning("acme Acct-Pw-1 node-7\n"));
    line[line.size() - 3] = "0";  // no threads
    const ProgramResult noThreads = Run(line);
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
    const ProgramResult result = Run(CopyLine(Provisioning("acme Acct-Pw-1 node-7\n")));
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
    const pid_t pid = SpawnProgram(line, m_scratch / "term.out", m_scratch / "term.err");
    const std::string target = Target() + "/" + AccountCabinetPath(account.name, account.token) + "/" + kCopyItems;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           (!fs::exists(target) || std::distance(fs::directory_iterator(target), fs::directory_iterator()) < 3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const int exitCode = WaitForProgram(pid, 60);
    EXPECT_EQ(exitCode, 0) << ReadTextFile(m_scratch / "term.err");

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

TEST(AccountDataCopyPartsTest, PathsAndPercentages) {
    EXPECT_EQ(AccountCabinetPath("acme", "t1"), "acme_t1/storage/cabs");
    EXPECT_EQ(JoinAccountCopyPath("/root/", "a"), "/root/a");
    EXPECT_EQ(JoinAccountCopyPath("C:", "a"), "C:a");
    EXPECT_EQ(FormatCopyPercentage(0, 0), "0.0000");
    EXPECT_EQ(FormatCopyPercentage(1, 3), "33.3333");
    EXPECT_EQ(FormatCopyPercentage(5, 5), "100.0000");
}

TEST(AccountDataCopyPartsTest, PlainHttpCredentialsStayOnThisMachine) {
    struct Case {
        std::string family, host, user;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"WEBDAV", "127.0.0.1", "u", true},   {"WEBDAV", "localhost", "u", true},
        {"WEBDAV", "node.example", "", true}, {"WEBDAVS", "node.example", "u", true},
        {"WEBDAV", "node.example", "u", false}, {"WEBDAVN", "10.1.2.3", "u", false},
    };
    for (const Case& c : cases) {
        StorageNodeEndpoint endpoint;
        endpoint.Family = c.family;
        endpoint.Address.Host = c.host;
        endpoint.User = c.user;
        bool allowed = true;
        try {
            CheckNodeTransport(endpoint, "N");
        } catch (const Exception&) {
            allowed = false;
        }
        EXPECT_EQ(allowed, c.allowed) << c.family << " " << c.host;
    }
}

}  // namespace
