// "seed.download" end to end: the real program against nginx with WebDAV
// as home and cabinet node, the fake management nodes and the fake
// restore service.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "core/config/ConfigFile.h"
#include "core/config/LocalSettings.h"
#include "core/config/client/ClientConfigFile.h"
#include "tests/commands/cloud/SeedingPeers.h"
#include "tests/storage/backupregister/changelog/ChangeLogTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

using seedtest::SeedCabinet;

// The account every seed in these tests is downloaded for; the remote paths below begin with it.
constexpr const char* kAccount = "acct-7";
constexpr const char* kAccountPassword = "Seed-9f3b-pw";

// Builds a scripted reply for the fake node HTTP service; the error fields default to empty for
// replies that succeed.
FakeNodeReply NodeReply(int status, const std::string& body, const std::string& errorCode = "",
                        const std::string& errorMessage = "") {
    FakeNodeReply reply;
    reply.status = status;
    reply.body = body;
    reply.errorCode = errorCode;
    reply.errorMessage = errorMessage;
    return reply;
}

class SeedDownloadTest : public CloudProgramFixture {
protected:
    // Skips the whole suite when nginx or its WebDAV module is missing, before the base fixture
    // starts anything.
    void SetUp() override {
        if (!SeedNginx::Installed()) GTEST_SKIP() << "nginx with the WebDAV module is not installed";
        CloudProgramFixture::SetUp();
        // Adds the account password to the fixture's secret list.
        m_secrets.push_back(kAccountPassword);
        // The nginx instance gets a second key from a CA that is not trusted, which the unknown CA
        // failure cases use.
        m_nginx = std::make_unique<SeedNginx>(m_credentials.keyFile, m_unknownCa.keyFile, m_server->TlsPorts()[0]);
        WriteBrandingFile({{8, Servers()}, {9, ScrambleValue("node-user")}, {10, ScrambleValue("node-pass")}});
        // Node authentication answers with the token "tok"; the remote folders used below join the
        // account and this token, as in "home/acct-7_tok".
        m_server->NodeHttp().AddReply("auth", NodeReply(200, "tok\n"));
        SetHome(m_nginx->port);
        SetCabinetNode(m_nginx->port, "files/cabs");
        m_server->Restore().SetDevice(kAccount, kAccountPassword);
        // Each test downloads into a fresh folder under its scratch space.
        m_target = m_scratch / "target";
        std::filesystem::create_directories(m_target);
    }

    // The home node and the cabinet node of the register: both on one port
    // unless the cabinets are served from another.
    void SetHome(int port, int cabinetPort = 0) {
        const std::string host = "127.0.0.1:" + std::to_string(port);
        const std::string cabinetHost = "127.0.0.1:" + std::to_string(cabinetPort != 0 ? cabinetPort : port);
        m_server->NodeHttp().AddReply(
            "storage_batch",
            NodeReply(200, R"({"home": {"Host": ")" + host + R"(", "AddressList": ")" + host +
                                   R"(", "Path": "files/home", "Family": "WEBDAVS", "Guid": "HG"},
                "cabs": {"Host": ")" + cabinetHost + R"(", "AddressList": ")" + cabinetHost +
                                   R"(", "Path": "files/cabs", "Family": "WEBDAVS", "Guid": "CG"}})"));
    }
    // Every later run takes its cabinets from the node on `port`.
    void ServeCabinetsFrom(int port) {
        // Clearing drops every scripted node reply, the auth reply included, so auth is added back
        // before the node replies.
        m_server->NodeHttp().Clear();
        m_server->NodeHttp().AddReply("auth", NodeReply(200, "tok\n"));
        SetHome(m_nginx->port, port);
        SetCabinetNode(port, "files/cabs");
    }
    void SetCabinetNode(int port, const std::string& path, int count = -1) {
        m_server->NodeHttp().AddReply(
            "storage",
            NodeReply(200, "Family=WEBDAVS\nHost=127.0.0.1:" + std::to_string(port) + "\nPath=" + path +
                                   "\nGuid=CG\n"),
            0, count);
    }

    // The register and cabinet folders that nginx serves for the account, where tests place what
    // the program should download.
    std::string RemoteRegister() const { return m_nginx->Files("home/acct-7_tok/storage/reg"); }
    std::string RemoteCabinets() const { return m_nginx->Files("cabs/acct-7_tok/storage/cabs"); }
    // The finished seed sits directly under the target and is named after the account in legacy
    // mode.
    std::string Seed() const { return m_target + "/" + kAccount; }
    // Work in progress sits beside the seed under a prefixed name; its ".lock" sibling marks a run
    // in progress.
    std::string Temporary() const { return m_target + "/_TEMPORARY_" + kAccount; }

    // A CodeBase register with cabinets in two locations, at revision 5.
    void PublishCodeBaseRegister(const std::vector<std::string>& locations = {"LOC-A", "LOC-B"}) {
        std::vector<SeedCabinet> cabinets;
        // Ids start at 1, so the first location's cabinet matches the file "cab_1.cab" that the
        // tests put.
        int32_t id = 1;
        for (const std::string& location : locations) cabinets.push_back({id++, location, 3000, true});
        seedtest::WriteCabinetTables(m_scratch / "tables", cabinets);
        seedtest::CommitRegister(m_scratch / "tables", RemoteRegister());
        // The revision is set after the commit, so it ends up at 5 whatever value the commit
        // wrote.
        seedtest::SetRevision(RemoteRegister() + "/revision", 5);
    }
    void PutRemoteCabinet(const std::string& name, size_t size, char fill = 'c') {
        std::filesystem::create_directories(RemoteCabinets());
        WriteTestFile(RemoteCabinets() + "/" + name, std::string(size, fill));
    }

    std::vector<std::string> Download(std::vector<std::string> extra = {}) const {
        // "-legacy-mode" stays last so tests can drop it with pop_back; tests also replace the
        // account at index 2 and the path at index 6 by position.
        std::vector<std::string> line = {"seed.download", "-account", kAccount, "-password", kAccountPassword,
                                         "-path",         m_target,  "-legacy-mode"};
        // Extra arguments come after "-legacy-mode", which is why tests that drop the flag build
        // their line without extras.
        line.insert(line.end(), extra.begin(), extra.end());
        return line;
    }

    FakeServiceTestCredentials m_unknownCa;
    std::unique_ptr<SeedNginx> m_nginx;
    std::string m_target;
};

// Reads the revision through the program's own revision manager, rooted at the given folder; the
// tests pass the revision path itself.
uint64_t SeedRevisionOf(const std::string& folder) {
    RevisionManager manager(std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(folder),
                            "check", 3);
    return manager.GetRevision();
}

// Digests a copy of the folder with the revision marker removed, so a seed and its source compare
// equal even when only their markers differ; the copy is removed before and after.
std::string WithoutRevision(const std::string& folder) {
    const std::string copy = folder + ".norev";
    std::filesystem::remove_all(copy);
    std::filesystem::copy(folder, copy, std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(copy + "/revision");
    const std::string digest = seedtest::TreeDigest(copy);
    std::filesystem::remove_all(copy);
    return digest;
}

TEST_F(SeedDownloadTest, CodeBaseRegisterAndEveryLocationArriveWithAnOwnerOnlyConfig) {
    PublishCodeBaseRegister();
    PutRemoteCabinet("cab_1.cab", 3000, 'a');
    PutRemoteCabinet("cab_2.cab", 3000, 'b');
    const testsupport::ProgramResult result = Run(Download({"-thread-count", "3"}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // The output must end with exactly this 27-character line, with no newline after it.
    EXPECT_EQ(result.out.substr(result.out.size() - 27), "Seed downloading succeeded.");
    EXPECT_NE(result.out.find("Processing Home node\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Processing Storage node LOC-A\n"), std::string::npos);
    EXPECT_NE(result.out.find("Storage node synchronization successful.\n"), std::string::npos);

    EXPECT_EQ(WithoutRevision(Seed() + "/storage/reg"), WithoutRevision(RemoteRegister()));
    // The seed keeps the home node's revision of 5 from PublishCodeBaseRegister.
    EXPECT_EQ(SeedRevisionOf(Seed() + "/storage/reg/revision"), 5u);
    // Both locations resolve to one node: each gets its own copy.
    for (const char* location : {"LOC-A", "LOC-B"}) {
        EXPECT_EQ(seedtest::TreeDigest(Seed() + "/" + location + "/storage/cabs"),
                  seedtest::TreeDigest(RemoteCabinets()))
            << location;
    }
    // A successful run leaves no temporary folder, no work folder inside the seed and no lock
    // file.
    EXPECT_FALSE(std::filesystem::exists(Temporary()));
    EXPECT_FALSE(std::filesystem::exists(Seed() + "/temp"));
    EXPECT_FALSE(std::filesystem::exists(Temporary() + ".lock"));

    struct stat status {};
    ASSERT_EQ(::stat((Seed() + "/config.ini").c_str(), &status), 0);
    // The config holds the account's credentials, so only its owner may read or write it.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::string config = testsupport::ReadTextFile(Seed() + "/config.ini");
    EXPECT_EQ(config.rfind("[General]", 0), 0u) << config;
    // The password must not appear as plain text in the file, yet it reads back unchanged through
    // the client reader below.
    EXPECT_EQ(config.find(kAccountPassword), std::string::npos) << config;
    // Read back through the client configuration: the values as given.
    ClientConfigReader reader(Seed() + "/config.ini", false);
    const Settings stored = reader.ReadAll();
    EXPECT_EQ(stored.GetEntry("User").GetString(""), kAccount);
    EXPECT_EQ(stored.GetEntry("Password").GetString(""), kAccountPassword);
}

TEST_F(SeedDownloadTest, WithoutLegacyModeTheSeedIsNamedAfterTheAccountFolder) {
    PublishCodeBaseRegister({"LOC-A"});
    PutRemoteCabinet("cab_1.cab", 10);
    std::vector<std::string> line = Download();
    // Without "-legacy-mode" the seed folder is named by LocalSettings from the same user and
    // password, not after the account.
    line.pop_back();  // no "-legacy-mode"
    const testsupport::ProgramResult result = Run(line);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Settings settings;
    settings.GetMutableEntry("User").Set(kAccount);
    settings.GetMutableEntry("Password").Set(kAccountPassword);
    const std::string folder = m_target + "/" + LocalSettings(settings).GetAccountFolderName();
    EXPECT_TRUE(std::filesystem::exists(folder + "/LOC-A/storage/cabs/cab_1.cab")) << folder;
    EXPECT_FALSE(std::filesystem::exists(Seed()));
}

TEST_F(SeedDownloadTest, AHomeNodeWithoutRevisionGivesASeedWithoutMarker) {
    PublishCodeBaseRegister({"LOC-A"});
    // Removing the home node's marker leaves the download to go ahead without writing one, as the
    // log line checked below records.
    std::filesystem::remove_all(RemoteRegister() + "/revision");
    PutRemoteCabinet("cab_1.cab", 10);
    const testsupport::ProgramResult result = Run(Download());
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(std::filesystem::exists(Seed() + "/LOC-A/storage/cabs/cab_1.cab"));
    EXPECT_EQ(seedtest::TreeDigest(Seed() + "/storage/reg/revision"), "");
    EXPECT_NE(Logs().find("no offline revision marker is written"), std::string::npos);
}

TEST_F(SeedDownloadTest, SqliteRegisterBringsTheLiveLocationsOnly) {
    // The account's SQLite register has changes on its home node.
    changelogtest::PutChunk(m_nginx->Files("home/acct-7_tok/storage/br"), "sa", 1, changelogtest::Chunk(5, 10));
    Json::Value items(Json::arrayValue);
    for (int id : {1, 2}) {
        Json::Value item;
        item["Id"] = id;
        item["BlockType"] = "GeneralPurpose";
        item["Size"] = 10;
        item["Location"] = "LOC-S";
        items.append(item);
    }
    m_server->Restore().SetList("EnumerateCabinets", items);
    PutRemoteCabinet("cab_1.cab", 4000);
    const testsupport::ProgramResult result = Run(Download());
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(seedtest::TreeDigest(Seed() + "/LOC-S/storage/cabs"), seedtest::TreeDigest(RemoteCabinets()));
    // No CodeBase register is copied, and the home node is never processed as one.
    EXPECT_FALSE(std::filesystem::exists(Seed() + "/storage/reg"));
    EXPECT_EQ(result.out.find("Processing Home node"), std::string::npos);
}

// Runs that follow an earlier one, a suite of their own so that they run
// beside the single downloads.
class SeedDownloadResumeTest : public SeedDownloadTest {
protected:
    // The next run's cabinets come from a node that serves the same files
    // but holds the download of `held` half way, until the program goes:
    // that run cannot end before the test has stopped or killed it.
    void HoldCabinetDownload(const std::string& held) {
        // The holding node serves nginx's files but stops part way through `held`, writing a log
        // that the failure message shows if it never starts listening.
        m_holder = std::make_unique<seedtest::HoldingNode>(m_nginx->Served(), m_credentials.keyFile, held, m_scratch.Path());
        ASSERT_TRUE(m_holder->Listening()) << m_holder->Log();
        // Every later run, not only the next one, gets its cabinets from the holding node until
        // ServeCabinetsFrom is called again.
        ServeCabinetsFrom(m_holder->port);
    }
    bool WaitUntilHeld(pid_t pid) const { return m_holder->WaitUntilHeld(pid); }

    std::unique_ptr<seedtest::HoldingNode> m_holder;
};

TEST_F(SeedDownloadResumeTest, ASecondRunMovesOnlyWhatChanged) {
    PublishCodeBaseRegister({"LOC-A"});
    PutRemoteCabinet("cab_1.cab", 5000, 'a');
    // The first run must succeed, or the inode check below would compare against nothing.
    ASSERT_EQ(Run(Download()).exitCode, 0);
    struct stat before {};
    ASSERT_EQ(::stat((Seed() + "/LOC-A/storage/cabs/cab_1.cab").c_str(), &before), 0);

    PutRemoteCabinet("cab_2.cab", 7000, 'b');
    const testsupport::ProgramResult again = Run(Download());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(seedtest::TreeDigest(Seed() + "/LOC-A/storage/cabs"), seedtest::TreeDigest(RemoteCabinets()));
    struct stat after {};
    ASSERT_EQ(::stat((Seed() + "/LOC-A/storage/cabs/cab_1.cab").c_str(), &after), 0);
    // An unchanged inode shows the existing cabinet was not replaced when the new one was fetched.
    EXPECT_EQ(after.st_ino, before.st_ino) << "an unchanged cabinet was copied again";
}

TEST_F(SeedDownloadResumeTest, AKilledRunIsResumedAndEndsEqualToAnUninterruptedOne) {
    PublishCodeBaseRegister({"LOC-A"});
    // Eight cabinets of 300 KiB each, with a different fill byte each, so a cut download cannot
    // digest the same as the source.
    for (int i = 0; i < 8; ++i) PutRemoteCabinet("cab_" + std::to_string(i) + ".cab", 300 * 1024, char('a' + i));
    HoldCabinetDownload("cab_1.cab");
    std::vector<std::string> line = Download();
    // SpawnProgram runs the line as given, so the program path goes first.
    line.insert(line.begin(), Binary());
    const pid_t pid = testsupport::SpawnProgram(line, m_scratch / "killed.out", m_scratch / "killed.err");
    const std::string partial = Temporary() + "/LOC-A/storage/cabs";
    const bool held = WaitUntilHeld(pid);
    ::kill(pid, SIGKILL);
    testsupport::WaitForProgram(pid, 120);
    ASSERT_TRUE(held) << testsupport::ReadTextFile(m_scratch / "killed.out")
                      << testsupport::ReadTextFile(m_scratch / "killed.err");
    // A killed run leaves no seed, only its temporary folder.
    EXPECT_FALSE(std::filesystem::exists(Seed()));
    // The partial cabinets must differ from the source, or the resume below would prove nothing.
    ASSERT_NE(seedtest::TreeDigest(partial), seedtest::TreeDigest(RemoteCabinets())) << "the run was not cut";

    // The rest comes from a node that serves every download whole.
    ServeCabinetsFrom(m_nginx->port);
    // The resumed run must finish both the cabinets and the register from what the killed run
    // left.
    const testsupport::ProgramResult resumed = Run(Download());
    ASSERT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    EXPECT_EQ(seedtest::TreeDigest(Seed() + "/LOC-A/storage/cabs"), seedtest::TreeDigest(RemoteCabinets()));
    EXPECT_EQ(WithoutRevision(Seed() + "/storage/reg"), WithoutRevision(RemoteRegister()));
    EXPECT_FALSE(std::filesystem::exists(Temporary()));
}

// One download of an account at a time: a second run meanwhile is refused
// by the lock the first holds; a temporary folder left beside a completed
// seed (as a raced run left it) is removed, not a reason to fail for ever.
TEST_F(SeedDownloadResumeTest, ASecondRunOfOneAccountIsRefusedAndALeftoverTemporaryIsCleared) {
    PublishCodeBaseRegister({"LOC-A"});
    for (int i = 0; i < 4; ++i) PutRemoteCabinet("cab_" + std::to_string(i) + ".cab", 300 * 1024, char('a' + i));
    // The first run is held on the first cabinet, so it holds the lock when the second run starts.
    HoldCabinetDownload("cab_0.cab");
    std::vector<std::string> line = Download();
    line.insert(line.begin(), Binary());
    const pid_t first = testsupport::SpawnProgram(line, m_scratch / "first.out", m_scratch / "first.err");
    // If the hold is never seen, the first run is killed and reaped before the test fails, so no
    // process is left behind.
    if (!WaitUntilHeld(first)) {
        ::kill(first, SIGKILL);
        testsupport::WaitForProgram(first, 120);
        FAIL() << testsupport::ReadTextFile(m_scratch / "first.out") << testsupport::ReadTextFile(m_scratch / "first.err");
    }
    // Held where it is, the first run keeps its lock however long the
    // second takes to get there.
    ::kill(first, SIGSTOP);
    const testsupport::ProgramResult second = Run(Download());
    // The second run fails at once with exit code 1, naming the account and the lock file it
    // found.
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err, "Error: Command `seed.download' failed: The seed download of account '" +
                              std::string(kAccount) + "' is in use by another run (lock file \"" + Temporary() +
                              ".lock\")\n");
    // Ended by TERM, the first run takes its lock file with it.
    ::kill(first, SIGTERM);
    ::kill(first, SIGCONT);
    testsupport::WaitForProgram(first, 120);
    EXPECT_FALSE(std::filesystem::exists(Temporary() + ".lock"));

    // The ended run is resumed; then a leftover beside the completed seed.
    ServeCabinetsFrom(m_nginx->port);
    // This run picks up after the terminated one and completes the seed.
    ASSERT_EQ(Run(Download()).exitCode, 0);
    std::filesystem::create_directories(Temporary() + "/LOC-A/storage/cabs");
    // A temporary folder is made to look like one left by a raced run next to a completed seed.
    WriteTestFile(Temporary() + "/LOC-A/storage/cabs/stray.cab", "left by a raced run");
    const testsupport::ProgramResult after = Run(Download());
    ASSERT_EQ(after.exitCode, 0) << after.out << after.err;
    // The next run removes the leftover and still succeeds, leaving the seed equal to the source.
    EXPECT_FALSE(std::filesystem::exists(Temporary()));
    EXPECT_EQ(seedtest::TreeDigest(Seed() + "/LOC-A/storage/cabs"), seedtest::TreeDigest(RemoteCabinets()));
}

TEST_F(SeedDownloadResumeTest, AKilledSqliteFormRunIsResumedAndEndsEqualToAnUninterruptedOne) {
    // Same as the CodeBase resume test, but the cabinets come from the restore service's list for
    // location "LOC-S".
    changelogtest::PutChunk(m_nginx->Files("home/acct-7_tok/storage/br"), "sa", 1, changelogtest::Chunk(5, 10));
    Json::Value items(Json::arrayValue);
    for (int id = 0; id < 8; ++id) {
        Json::Value item;
        item["Id"] = id + 1;
        item["BlockType"] = "GeneralPurpose";
        item["Size"] = 300 * 1024;
        item["Location"] = "LOC-S";
        items.append(item);
        // Each listed cabinet gets a file of the listed size with its own fill byte.
        PutRemoteCabinet("cab_" + std::to_string(id) + ".cab", 300 * 1024, char('a' + id));
    }
    m_server->Restore().SetList("EnumerateCabinets", items);
    HoldCabinetDownload("cab_1.cab");
    std::vector<std::string> line = Download();
    line.insert(line.begin(), Binary());
    const pid_t pid = testsupport::SpawnProgram(line, m_scratch / "killed.out", m_scratch / "killed.err");
    const std::string partial = Temporary() + "/LOC-S/storage/cabs";
    const bool held = WaitUntilHeld(pid);
    ::kill(pid, SIGKILL);
    testsupport::WaitForProgram(pid, 120);
    ASSERT_TRUE(held) << testsupport::ReadTextFile(m_scratch / "killed.out")
                      << testsupport::ReadTextFile(m_scratch / "killed.err");
    EXPECT_FALSE(std::filesystem::exists(Seed()));
    ASSERT_NE(seedtest::TreeDigest(partial), seedtest::TreeDigest(RemoteCabinets())) << "the run was not cut";

    ServeCabinetsFrom(m_nginx->port);
    const testsupport::ProgramResult resumed = Run(Download());
    ASSERT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    EXPECT_EQ(seedtest::TreeDigest(Seed() + "/LOC-S/storage/cabs"), seedtest::TreeDigest(RemoteCabinets()));
    EXPECT_FALSE(std::filesystem::exists(Temporary()));
}

// The failing downloads, a suite of their own so that they run beside the
// good ones.
class SeedDownloadFailureTest : public SeedDownloadTest {};

TEST_F(SeedDownloadFailureTest, FailuresEndWithExitCodeOneAndNoSeedFolder) {
    struct Case {
        // Each case gives a setup run before the normal replies, extra arguments, text expected in
        // the error and output streams, and whether the temporary folder may stay.
        const char* name;
        std::function<void()> setup;
        std::vector<std::string> extra;
        std::string err;  // part of standard error
        std::string out;  // part of standard output
        // Failures after the download has started keep the temporary folder for a later resume;
        // failures before that leave none.
        bool temporaryKept;
    };
    // A SQLite register whose restore service answers 503 to its probe.
    const auto sqliteNotReady = [this] {
        changelogtest::PutChunk(m_nginx->Files("home/acct-7_tok/storage/br"), "sa", 1, changelogtest::Chunk(5, 10));
        FakeRestoreService::Probe probe;
        probe.status = 503;
        probe.body = "maintenance";
        m_server->Restore().SetProbe(probe);
    };
    // Every case must end with exit code 1 within the run's time limit; a run left retrying would
    // exceed it and fail with a different code.
    const Case cases[] = {
        {"no threads", [] {}, {"-thread-count", "0"},
         "Invalid value for argument `-thread-count'. Valid value is positive integer number greater than zero.", "",
         false},
        {"no attempts", [] {}, {"-retry-count", "0"}, "Seed downloading failed.", "", true},
        {"cabinet node refuses", [this] { SetCabinetNode(m_nginx->port, "denied", 10); }, {"-retry-count", "1"},
         "Seed downloading failed.", "Storage node synchronization failed.\n", true},
        {"home node of an unknown CA", [this] { SetHome(m_nginx->unknownCaPort); }, {},
         "Error: Command `seed.download' failed", "", false},
        // Neither may keep the run in retries: a certificate that fails
        // verification never gets better, and a busy node is given up after
        // the bounded attempts.
        {"cabinet node of an unknown CA", [this] { SetCabinetNode(m_nginx->unknownCaPort, "files/cabs", 10); },
         {"-retry-count", "1"}, "Seed downloading failed.",
         "Processing of Storage node LOC-A failed: Failed to process \"/\":The server's certificate failed verification",
         true},
        {"cabinet node answers 503", [this] { SetCabinetNode(m_nginx->port, "busy", 10); }, {"-retry-count", "2"},
         "Seed downloading failed.", "Processing of Storage node LOC-A failed: Failed to process \"/\":[127.0.0.1:", true},
        {"restore service not ready", sqliteNotReady, {}, "Home node version is obsolete.",
         "\nThere was a problem with transferring data from/to a storage node.\n", false},
        {"credentials refused",
         [this] { m_server->NodeHttp().AddReply("auth", NodeReply(401, "", "1001", "Wrong password")); }, {},
         "Error: Command `seed.download' failed", "", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The target, the register tables, the home node files and the restore probe are reset, so
        // no case sees what an earlier one left.
        std::filesystem::remove_all(m_target);
        std::filesystem::create_directories(m_target);
        m_server->Restore().SetProbe(FakeRestoreService::Probe{});
        std::filesystem::remove_all(m_scratch / "tables");
        std::filesystem::remove_all(m_nginx->Files("home"));
        PublishCodeBaseRegister({"LOC-A"});
        PutRemoteCabinet("cab_1.cab", 100);
        // The case's replies come first and win; then the normal script.
        m_server->NodeHttp().Clear();
        // Replies added here come before the normal script below and win over it.
        test.setup();
        m_server->NodeHttp().AddReply("auth", NodeReply(200, "tok\n"));
        SetHome(m_nginx->port);
        SetCabinetNode(m_nginx->port, "files/cabs");
        // A run kept in retries outlasts the run's time limit (exit code -2).
        const testsupport::ProgramResult result = Run(Download(test.extra));
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_NE(result.err.find(test.err), std::string::npos) << result.err;
        EXPECT_NE(result.out.find(test.out), std::string::npos) << result.out;
        EXPECT_FALSE(std::filesystem::exists(Seed()));
        // No seed is ever left, and the temporary folder exists exactly when the case says it
        // should.
        EXPECT_EQ(std::filesystem::exists(Temporary()), test.temporaryKept);
        EXPECT_FALSE(std::filesystem::exists(Temporary() + ".lock"));
        if (test.temporaryKept) {
            // A kept temporary folder must not keep the run's work folder.
            EXPECT_FALSE(std::filesystem::exists(Temporary() + "/temp"));
        }
        // The SQLite chunk is removed again so the following cases see a CodeBase register only.
        std::filesystem::remove_all(m_nginx->Files("home/acct-7_tok/storage/br"));
    }
}

TEST_F(SeedDownloadFailureTest, AConnectionCutMidBodyFailsAfterBoundedAttemptsAndKeepsNoPartialCabinet) {
    PublishCodeBaseRegister({"LOC-A"});
    const std::string downloads = m_scratch / "downloads.txt";
    // A Python WebDAV peer on a fresh port that writes one line per download request to
    // `downloads`, so the test can count attempts.
    const nettest::StartedPeer peer = nettest::StartPeerOnFreshPorts(1, [&](const std::vector<int>& ports) {
        return nettest::PeerCommand{{"/usr/bin/python3",
                                     QUINDLE_SOURCE_DIR "/tests/commands/cloud/peers/dropping_webdav.py",
                                     std::to_string(ports[0]), m_credentials.keyFile, "200000", downloads},
                                    m_scratch / "peer.log"};
    });
    const int port = peer.ports[0];
    m_server->NodeHttp().Clear();
    m_server->NodeHttp().AddReply("auth", NodeReply(200, "tok\n"));
    SetHome(m_nginx->port);
    // Only the cabinet node is the dropping peer; auth and the home node keep their normal
    // replies.
    SetCabinetNode(port, "drop");

    const testsupport::ProgramResult result = Run(Download({"-retry-count", "1"}));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(result.err.find("Seed downloading failed."), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("Processing of Storage node LOC-A failed: "), std::string::npos) << result.out;
    EXPECT_FALSE(std::filesystem::exists(Seed()));
    // The cut body is retried, a bounded number of times, and half a
    // cabinet never stands under the cabinet's name.
    const std::string requests = testsupport::ReadTextFile(downloads);
    const auto count = std::count(requests.begin(), requests.end(), '\n');
    // More than one request shows the cut download was retried; fewer than 100 shows the retries
    // stopped.
    EXPECT_GT(count, 1) << testsupport::ReadTextFile(m_scratch / "peer.log") << result.out << Logs();
    EXPECT_LT(count, 100);
    // The partly received cabinet never stands under its final name in the temporary folder.
    EXPECT_FALSE(std::filesystem::exists(Temporary() + "/LOC-A/storage/cabs/cab_1.cab"));
}

TEST_F(SeedDownloadFailureTest, ALocationNameThatWouldLeaveTheSeedIsRefused) {
    // Each name would place a folder outside the seed if joined to a path as it is.
    for (const std::string name : {"../escaped", "a/b", ".."}) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(m_scratch / "tables");
        std::filesystem::remove_all(m_nginx->Files("home"));
        std::filesystem::remove_all(m_target);
        std::filesystem::create_directories(m_target);
        // The location name comes from the register's cabinet table, so the program reads it from
        // downloaded data.
        PublishCodeBaseRegister({name});
        const testsupport::ProgramResult result = Run(Download());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("Invalid storage location name '" + name + "'"), std::string::npos) << result.err;
        // Checks both the target and its parent, where "../escaped" would have landed.
        EXPECT_FALSE(std::filesystem::exists(m_target + "/escaped"));
        EXPECT_FALSE(std::filesystem::exists(m_scratch / "escaped"));
        EXPECT_FALSE(std::filesystem::exists(Seed()));
    }
}

// The account name becomes two folder names: one that would not show as
// what it is is refused as a node's listed entries are, named with "?" for
// what cannot be shown, before any folder is made or any node asked.
TEST_F(SeedDownloadFailureTest, AnAccountNameThatDoesNotShowAsItIsIsRefusedBeforeAnyFolder) {
    const std::pair<std::string, std::string> cases[] = {
        {"acct\xe2\x80\xae" "exe.txt", "acct?exe.txt"},  // right-to-left override
        {"acct\xe2\x81\xa6x", "acct?x"},                  // an isolate
        {"acct\xff\xfe", "acct??"},                        // invalid UTF-8
        {"acct\xc0\xaf", "acct??"},                        // an overlong "/"
        {"acct\tx", "acct?x"},
        {"acct\nx", "acct?x"},
        {"acct\x1b[31mx", "acct?[31mx"},
        {"acct\x7fx", "acct?x"},
        {"acct\xc2\x85x", "acct?x"},  // a C1 control
    };
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(shown);
        for (const bool legacy : {true, false}) {
            std::vector<std::string> line = Download();
            // Index 2 of the line is the account name.
            line[2] = name;
            // Without legacy mode the name goes through the other folder naming, which must refuse
            // it too.
            if (!legacy) line.pop_back();
            const testsupport::ProgramResult result = Run(line);
            EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
            EXPECT_NE(result.err.find("Invalid account name '" + shown + "': it can not be used as a folder name."),
                      std::string::npos)
                << result.err;
            // The refusal comes before any folder is created in the target.
            EXPECT_TRUE(std::filesystem::is_empty(m_target));
        }
    }
    // Across every name and both modes, no request ever reached the node service.
    EXPECT_TRUE(m_server->NodeHttp().Requests().empty());
}

TEST_F(SeedDownloadFailureTest, TheTargetMustBeAnExistingFolder) {
    std::vector<std::string> line = Download();
    // Index 6 of the line is the target path; it points to a folder that does not exist.
    line[6] = m_target + "/missing";
    const testsupport::ProgramResult result = Run(line);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Invalid snapshot path specified: '" + m_target + "/missing'"), std::string::npos)
        << result.err;
    // The path is checked before any node is asked.
    EXPECT_TRUE(m_server->NodeHttp().Requests().empty());
}

}  // namespace
