// "seeds.upload" end to end: a device's seed folder uploaded by the real
// program to nginx with WebDAV, with the fake management nodes and the
// fake restore service.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>

#include <chrono>
#include <functional>
#include <thread>

#include "core/config/ConfigFile.h"
#include "core/config/client/ClientConfigFile.h"
#include "storage/cabinets/CabinetLocator.h"
#include "storage/backupregister/RevisionMarkers.h"
#include "tests/commands/cloud/SeedingPeers.h"
#include "tests/storage/cabinets/CabinetFixtureWriter.h"
#include "tests/support/AppendOnlyFolder.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TextFile.h"

namespace {

using seedtest::SeedCabinet;

constexpr const char* kDeviceUser = "Device-1";  // the program lower-cases it
// The lower-cased form under which the remote folders and the restore service know the device.
constexpr const char* kDevice = "device-1";
constexpr const char* kDevicePassword = "Dev-5c1e-pw";

FakeNodeReply UploadNodeReply(int status, const std::string& body) {
    FakeNodeReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// Uses lstat, so a link's own mode is read rather than its target's. The mask keeps the permission
// bits together with the setuid, setgid and sticky bits. A path that cannot be read gives 0, so a
// mode comparison fails instead of aborting the test.
unsigned ModeOf(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0u;
}

class SeedsUploadTest : public CloudProgramFixture {
protected:
    // The skip comes before the base SetUp, so no fixture services are started when nginx is
    // missing.
    void SetUp() override {
        if (!SeedNginx::Installed()) GTEST_SKIP() << "nginx with the WebDAV module is not installed";
        CloudProgramFixture::SetUp();
        m_secrets.push_back(kDevicePassword);
        // nginx forwards /restoreservice/ to the first TLS port of the fake server. The second
        // nginx server uses the key from an unknown CA.
        m_nginx = std::make_unique<SeedNginx>(m_credentials.keyFile, m_unknownCa.keyFile, m_server->TlsPorts()[0]);
        WriteBrandingFile({{8, Servers()}, {9, ScrambleValue("node-user")}, {10, ScrambleValue("node-pass")}});
        // Layout: <seed root>/Device-1/config.ini and <seed root>/Device-1/storage/cabs. The
        // command is given only the seed root.
        m_seedRoot = m_scratch / "seed";
        m_device = m_seedRoot + "/" + kDeviceUser;
        std::filesystem::create_directories(m_device + "/storage/cabs");
        Settings settings;
        settings.GetMutableEntry("User").Set(kDeviceUser);
        settings.GetMutableEntry("Password").Set(kDevicePassword);
        ClientConfigWriter(m_device + "/config.ini", true, Branding()).WriteAll(settings);
        // The restore service accepts the device under its lower-cased name and the same password.
        m_server->Restore().SetDevice(kDevice, kDevicePassword);
        // Every test starts with the normal script; tests that need other replies call Script
        // again with their own first replies.
        Script();
    }

    // The normal script of the management nodes; `first` replies win.
    void Script(const std::function<void()>& first = {}) {
        FakeNodeHttp& node = m_server->NodeHttp();
        // Clear drops both the earlier replies and the recorded requests of the node script, so
        // each Script call starts counting afresh.
        node.Clear();
        if (first) first();
        const std::string host = "127.0.0.1:" + std::to_string(m_nginx->port);
        // The home node is nginx unless a test has set m_homePort to a holding node, as the
        // run-folder tests do.
        const std::string home = "127.0.0.1:" + std::to_string(m_homePort != 0 ? m_homePort : m_nginx->port);
        node.AddReply("auth", UploadNodeReply(200, "tok\n"));
        // The JSON gives the home node at files/home with Guid HG, and the cabinet node at
        // files/cabs with Guid CG.
        node.AddReply("storage_batch",
                      UploadNodeReply(200, R"({"home": {"Host": ")" + home + R"(", "AddressList": ")" + home +
                                               R"(", "Path": "files/home", "Family": "WEBDAVS", "Guid": "HG"},
                "cabs": {"Host": ")" + host + R"(", "AddressList": ")" + host +
                                               R"(", "Path": "files/cabs", "Family": "WEBDAVS", "Guid": "CG"}})"));
        // The per-location "storage" reply sends the cabinets of location LOC-1 to files/loc.
        node.AddReply("storage", CabinetNode(m_nginx->port, "files/loc"));
        // Application mode "4" is one the uploads accept. The refusal test shows that modes 1 to 3
        // end the command without uploading, and that unknown modes fail it.
        node.AddReply("accountstatistics", UploadNodeReply(200, R"({"IS": "4"})"));
        node.AddReply("reserve_storage", UploadNodeReply(200, ""));
    }
    // Unlike storage_batch, this reply is plain key=value lines. Its Guid LOC-1 matches the
    // location that Seed gives the records by default.
    static FakeNodeReply CabinetNode(int port, const std::string& path) {
        return UploadNodeReply(200, "Family=WEBDAVS\nHost=127.0.0.1:" + std::to_string(port) + "\nPath=" + path +
                                        "\nGuid=LOC-1\n");
    }

    // "device-1_tok" joins the lower-cased device name with the token that the auth reply returns.
    std::string HomeFolder() const { return m_nginx->Files("home/device-1_tok"); }
    std::string TargetCabinets() const { return m_nginx->Files("loc/device-1_tok/storage/cabs"); }
    // The command ends seeding mode by leaving this file on the home node; its presence is how the
    // tests tell that the switch happened.
    std::string SwitchMarker() const { return HomeFolder() + "/command/switch back from seeding mode"; }

    // Seeded cabinets in the device folder (those listed in `onDisk`) and
    // their records in the home node's register (configuration 1).
    void Seed(const std::vector<int32_t>& inRegister, const std::vector<int32_t>& onDisk,
              const std::string& location = "LOC-1") {
        // The register and the disk are filled separately, so a test can list a cabinet in the
        // register without writing its file. Cabinets that are on disk but not in the register get
        // files only.
        std::vector<SeedCabinet> cabinets;
        for (int32_t id : inRegister) {
            const std::string bytes = Bytes(id);
            cabinets.push_back({id, location, int64_t(bytes.size()), true});
        }
        for (int32_t id : onDisk) {
            const std::string bytes = Bytes(id);
            const CabinetInfo record = seedtest::SeedRecord({id, location, int64_t(bytes.size()), true});
            const std::string path = m_device + "/storage/cabs/" + GetCabinetPath(record);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            WriteTestFile(path, bytes);
        }
        m_records = cabinets;
        seedtest::WriteCabinetTables(m_scratch / "tables", cabinets);
        // The tables are written in scratch first and then published as the home node's register
        // slices under storage/reg.
        seedtest::CommitRegister(m_scratch / "tables", HomeFolder() + "/storage/reg");
    }
    // The content depends on the id: 20000 + 1000·id copies of one letter inside a cabinet block.
    // For id 1 that is 21000 'b' characters, so each cabinet differs in both size and bytes.
    static std::string Bytes(int32_t id) {
        return CabinetFixtureWriter().Block(std::string(20000 + id * 1000, char('a' + id % 26))).Bytes();
    }

    std::vector<std::string> Upload(std::vector<std::string> extra = {}) const {
        // Index 4 holds the thread count; the kill test replaces it there.
        std::vector<std::string> line = {"seeds.upload", "-path", m_seedRoot, "-threadscount", "2"};
        line.insert(line.end(), extra.begin(), extra.end());
        return line;
    }
    // The query strings of the reserve_storage requests, in the order they arrived.
    std::vector<std::string> ReserveQueries() const {
        std::vector<std::string> queries;
        for (const FakeNodeRequest& request : m_server->NodeHttp().Requests("reserve_storage")) {
            queries.push_back(request.query);
        }
        return queries;
    }

    FakeServiceTestCredentials m_unknownCa;
    std::unique_ptr<SeedNginx> m_nginx;
    // The home node when not nginx (0: nginx).
    int m_homePort = 0;
    std::string m_seedRoot;
    std::string m_device;
    std::vector<SeedCabinet> m_records;
};

TEST_F(SeedsUploadTest, RemoteRegisterConfigurationUploadsEveryCabinetAndEndsTheSeedingMode) {
    Seed({1, 2, 3}, {1, 2, 3});
    // One run with two worker threads and the default script.
    const testsupport::ProgramResult result = Run(Upload());
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("Start seeds upload for device 'device-1'\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Cabinets uploaded - 100.000%\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Seeding is completed\n"), std::string::npos);
    // TreeDigest hashes every file by relative path, so the node's copy must match the device's
    // cabinets byte for byte and name for name.
    EXPECT_EQ(seedtest::TreeDigest(TargetCabinets()), seedtest::TreeDigest(m_device + "/storage/cabs"));
    EXPECT_TRUE(std::filesystem::exists(SwitchMarker()));
    // No cabinet is missing, so no consistency-check command is left for the device.
    EXPECT_FALSE(std::filesystem::exists(HomeFolder() + "/command/check consistency"));
    // The reservation of the location is cleared at the end.
    const std::vector<std::string> reserve = ReserveQueries();
    ASSERT_FALSE(reserve.empty());
    // Only the last reservation is checked: it releases LOC-1 by setting its reserved size to 0.
    EXPECT_NE(reserve.back().find("reservedStorage_LOC-1=0"), std::string::npos) << reserve.back();
}

// The closing reservation goes to every management node once; when each
// of them stalls (5 s here), it is not tried again: the walk that took a
// whole stall has asked them all.
TEST_F(SeedsUploadTest, AReservationThatStallsOnEveryNodeIsNotTriedAgain) {
    // The stall limit is cut to 5 s. The silent reply is added first, so it wins over the normal
    // 200 reply for reserve_storage.
    WriteTestFile(Config(), "[General]\nRootStoragePath=" + m_storage.Path() + "\n[Network]\nStallSeconds=5\n");
    Script([this] {
        FakeNodeReply silent;
        silent.silent = true;
        m_server->NodeHttp().AddReply("reserve_storage", silent);
    });
    Seed({1}, {1});
    const testsupport::ProgramResult result = Run(Upload());
    EXPECT_EQ(result.exitCode, 1);
    // Exactly two reservation requests must arrive. The run still fails with exit code 1, but the
    // walk that stalled is not started again.
    EXPECT_EQ(ReserveQueries().size(), 2u) << result.err;
}

TEST_F(SeedsUploadTest, PostReportsEveryCabinetToTheProgressEndpoint) {
    Seed({1, 2, 3}, {1, 2, 3});
    // The switch that names certificates changes nothing: TLS stays verified.
    const testsupport::ProgramResult result = Run(Upload({"-post", "-ignore-ssl-certificates"}));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    // The server is stopped before its request log is read, so the list is final.
    m_server->Stop();
    std::vector<std::string> reports;
    for (const std::string& request : Requests()) {
        if (request.rfind("GET /seeding/percentage.php?", 0) == 0) {
            // find(' ', 4) skips the space after "GET", so only the method and target are kept and
            // the protocol is dropped.
            reports.push_back(request.substr(0, request.find(' ', 4)));
        }
    }
    // One report for each of the three cabinets.
    ASSERT_EQ(reports.size(), 3u);
    for (const std::string& report : reports) {
        EXPECT_NE(report.find("contract_name=device-1"), std::string::npos) << report;
        EXPECT_NE(report.find("type=cabs"), std::string::npos) << report;
    }
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const std::string& report) {
        return report.find("percentage=100.000") != std::string::npos;
    }));
}

// Runs that follow an earlier one, a suite of their own so that they run
// beside the single uploads.
class SeedsUploadResumeTest : public SeedsUploadTest {};

TEST_F(SeedsUploadResumeTest, ASecondRunUploadsOnlyWhatIsMissing) {
    Seed({1, 2}, {1, 2});
    // The first run uploads cabinets 1 and 2 and ends seeding mode.
    ASSERT_EQ(Run(Upload()).exitCode, 0);
    const CabinetInfo first = seedtest::SeedRecord({1, "LOC-1", int64_t(Bytes(1).size()), true});
    struct stat before {};
    // The inode of cabinet 1 on the node is kept. An upload that replaced the file would leave a
    // new inode, so an unchanged one shows the cabinet was skipped.
    ASSERT_EQ(::stat((TargetCabinets() + "/" + GetCabinetPath(first)).c_str(), &before), 0);
    // The marker and cabinet 2 are removed. The second run must restore both and leave cabinet 1
    // alone.
    std::filesystem::remove(SwitchMarker());
    std::filesystem::remove(TargetCabinets() + "/" +
                            GetCabinetPath(seedtest::SeedRecord({2, "LOC-1", int64_t(Bytes(2).size()), true})));
    const testsupport::ProgramResult again = Run(Upload());
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(seedtest::TreeDigest(TargetCabinets()), seedtest::TreeDigest(m_device + "/storage/cabs"));
    struct stat after {};
    ASSERT_EQ(::stat((TargetCabinets() + "/" + GetCabinetPath(first)).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a cabinet already on the node was uploaded again";
    EXPECT_TRUE(std::filesystem::exists(SwitchMarker()));
}

TEST_F(SeedsUploadResumeTest, AKilledUploadIsResumedAndEndsEqualToAnUninterruptedOne) {
    std::vector<int32_t> ids;
    // Sixty cabinets on one worker thread leave room to kill the upload part-way.
    for (int32_t id = 1; id <= 60; ++id) ids.push_back(id);
    Seed(ids, ids);
    std::vector<std::string> line = Upload();
    line[4] = "1";
    // SpawnProgram takes the whole argv, so the binary is put in front; Run supplies it itself.
    line.insert(line.begin(), Binary());
    const pid_t pid = testsupport::SpawnProgram(line, m_scratch / "killed.out", m_scratch / "killed.err");
    // Counting tolerates a target folder that does not exist yet: the error stops the iteration
    // and leaves the count at 0.
    const auto countUploaded = [this] {
        size_t count = 0;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(TargetCabinets(), error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_regular_file(error)) ++count;
        }
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The program is killed once at least two cabinets are on the node, or after 60 s.
    while (countUploaded() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    testsupport::WaitForProgram(pid, 60);
    const size_t uploaded = countUploaded();
    ASSERT_GE(uploaded, 2u) << testsupport::ReadTextFile(m_scratch / "killed.out");
    // If every cabinet was already uploaded, no interrupted state exists to resume, so the case is
    // skipped rather than failed.
    if (uploaded >= ids.size()) GTEST_SKIP() << "the upload ended before it could be cut";
    // A killed run must not have ended seeding mode.
    EXPECT_FALSE(std::filesystem::exists(SwitchMarker()));

    const testsupport::ProgramResult resumed = Run(Upload());
    ASSERT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    // The resumed run must leave the same tree as an uninterrupted run would.
    EXPECT_EQ(seedtest::TreeDigest(TargetCabinets()), seedtest::TreeDigest(m_device + "/storage/cabs"));
    EXPECT_TRUE(std::filesystem::exists(SwitchMarker()));
}

TEST_F(SeedsUploadTest, LiveRegisterConfigurationReadsTheCabinetsFromTheRestoreService) {
    // Only the files of cabinets 4 and 5 are written. The empty register that Seed publishes is
    // then removed, and a storage/br folder is made in its place.
    Seed({}, {4, 5});
    std::filesystem::create_directories(HomeFolder() + "/storage/br");
    std::filesystem::remove_all(HomeFolder() + "/storage/reg");
    Json::Value items(Json::arrayValue);
    // The restore service lists both cabinets with the fields of a seeded record at location
    // LOC-1, so they can come only from EnumerateCabinets.
    for (int32_t id : {4, 5}) {
        Json::Value item;
        item["Id"] = id;
        item["BlockType"] = "GeneralPurpose";
        item["Size"] = Json::Int64(Bytes(id).size());
        item["Timestamp"] = 1700000000 + id;
        item["Location"] = "LOC-1";
        Json::Value flags(Json::arrayValue);
        flags.append("CreatedInSeedingMode");
        item["Flags"] = flags;
        items.append(item);
    }
    m_server->Restore().SetList("EnumerateCabinets", items);
    const testsupport::ProgramResult result = Run(Upload());
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(seedtest::TreeDigest(TargetCabinets()), seedtest::TreeDigest(m_device + "/storage/cabs"));
    EXPECT_TRUE(std::filesystem::exists(SwitchMarker()));
}

// The uploads that end without the switch, a suite of their own so that
// they run beside the others.
class SeedsUploadRefusalTest : public SeedsUploadTest {};

TEST_F(SeedsUploadRefusalTest, OnlyThePostSeedingModeUploads) {
    // One program run executes seeds.upload three times. The mode replies 1, 2 and 3 are added
    // ahead of the normal mode 4 reply.
    Seed({1}, {1});
    // Modes 1 to 3 end the command well: one run, a command for each, the
    // service answering each command's one question with the next mode.
    Script([this] {
        for (const std::string mode : {"1", "2", "3"}) {
            m_server->NodeHttp().AddReply("accountstatistics",
                                          UploadNodeReply(200, R"({"IS": ")" + mode + R"("})"), 0, 1);
        }
    });
    std::vector<std::string> line;
    for (int run = 0; run < 3; ++run) {
        const std::vector<std::string> upload = Upload();
        line.insert(line.end(), upload.begin(), upload.end());
    }
    const testsupport::ProgramResult waiting = Run(line);
    EXPECT_EQ(waiting.exitCode, 0) << waiting.out << waiting.err;
    const size_t notSeeding = waiting.out.find("Device is not in seeding mode.\n");
    EXPECT_NE(notSeeding, std::string::npos) << waiting.out;
    // After the first "not in seeding mode" message, the later output must ask twice for the
    // switch to the "Post Seeding" mode.
    EXPECT_EQ(CountOf(waiting.out.substr(notSeeding + 1), "switch it to the \"Post Seeding\" mode"), 2u)
        << waiting.out;
    // Each of the three commands asks for the mode exactly once, and none of them uploads.
    EXPECT_EQ(m_server->NodeHttp().Requests("accountstatistics").size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(TargetCabinets()));
    EXPECT_FALSE(std::filesystem::exists(SwitchMarker()));

    // "PostSeeding" does not parse as a number, and "7" parses but is not a known mode. Both fail
    // with exit code 1 before any cabinet is sent.
    for (const std::string mode : {"PostSeeding", "7"}) {
        SCOPED_TRACE(mode);
        Script([&] {
            m_server->NodeHttp().AddReply("accountstatistics", UploadNodeReply(200, R"({"IS": ")" + mode + R"("})"));
        });
        const testsupport::ProgramResult result = Run(Upload());
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_NE(result.err.find("The application mode of the device is not known: '" + mode + "'."),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(std::filesystem::exists(TargetCabinets()));
        EXPECT_FALSE(std::filesystem::exists(SwitchMarker()));
    }
}

TEST_F(SeedsUploadRefusalTest, MissingOrFailedCabinetsLeaveTheDeviceInTheSeedingMode) {
    // Each case names its fields: the cabinets on disk (the register always holds 1 and 2), extra
    // switches, replies placed first, the expected exit code, a stderr fragment, and whether the
    // switch marker and the consistency-check command must exist.
    struct Case {
        const char* name;
        std::vector<int32_t> onDisk;
        std::vector<std::string> extra;
        std::function<void()> first;
        int exitCode;
        std::string err;
        bool switched;
        bool consistencyCheck;
    };
    // With -invalidate-missing-data, a missing cabinet no longer fails the run: the run ends
    // seeding mode and leaves a repair command. A refused upload, a cabinet of the right size but
    // wrong content, and a node whose certificate comes from the unknown CA all fail even with
    // that switch. The "denied" path answers 401.
    const Case cases[] = {
        {"missing", {1}, {}, {}, 1, "Some cabinets are missing or corrupt.", false, false},
        {"missing, invalidated", {1}, {"-invalidate-missing-data"}, {}, 0, "", true, true},
        {"nothing seeded", {}, {}, {}, 1, "Some cabinets are missing or corrupt.", false, false},
        {"upload refused", {1, 2}, {"-invalidate-missing-data"},
         [this] { m_server->NodeHttp().AddReply("storage", CabinetNode(m_nginx->port, "denied")); }, 1,
         "Error: Command `seeds.upload' failed", false, false},
        {"damaged seed cabinet", {1, 2}, {"-invalidate-missing-data"},
         [this] {
             const CabinetInfo record = seedtest::SeedRecord({2, "LOC-1", int64_t(Bytes(2).size()), true});
             WriteTestFile(m_device + "/storage/cabs/" + GetCabinetPath(record), std::string(Bytes(2).size(), 'x'));
         },
         1, "Invalid cabinet 00000002_03_1700000002.qfs", false, false},
        {"node of an unknown CA", {1, 2}, {"-invalidate-missing-data"},
         [this] { m_server->NodeHttp().AddReply("storage", CabinetNode(m_nginx->unknownCaPort, "files/loc")); }, 1,
         "Error: Command `seeds.upload' failed", false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts from an empty device folder, empty remote home and loc folders and
        // fresh tables, so no case sees files left by another.
        std::filesystem::remove_all(m_device + "/storage/cabs");
        std::filesystem::remove_all(m_nginx->Files("home"));
        std::filesystem::remove_all(m_nginx->Files("loc"));
        std::filesystem::remove_all(m_scratch / "tables");
        Seed({1, 2}, test.onDisk);
        Script(test.first);
        const testsupport::ProgramResult result = Run(Upload(test.extra));
        EXPECT_EQ(result.exitCode, test.exitCode) << result.out << result.err;
        EXPECT_NE(result.err.find(test.err), std::string::npos) << result.err;
        EXPECT_EQ(std::filesystem::exists(SwitchMarker()), test.switched);
        EXPECT_EQ(std::filesystem::exists(HomeFolder() + "/command/check consistency"), test.consistencyCheck);
        if (test.consistencyCheck) {
            // The exact text of the repair command that the invalidating case leaves.
            EXPECT_EQ(testsupport::ReadTextFile(HomeFolder() + "/command/check consistency"),
                      "level MissingCabinets\nrepair true\n");
        }
    }
}

// The seed carries its own register in storage/reg, with records that have no location. Cabinets
// go to the cabinet node from storage_batch (files/cabs, Guid CG), and the register replaces the
// home node's.
class OwnRegisterUploadTest : public SeedsUploadTest {
protected:
    // Cabinets 1 to 3 on disk and in the seed's own register, made before
    // the device knew its cabinet node (no location).
    void SeedOwnRegister() {
        std::vector<SeedCabinet> cabinets;
        for (int32_t id : {1, 2, 3}) {
            const std::string bytes = Bytes(id);
            const SeedCabinet cabinet{id, "", int64_t(bytes.size()), true};
            cabinets.push_back(cabinet);
            const std::string path = m_device + "/storage/cabs/" + GetCabinetPath(seedtest::SeedRecord(cabinet));
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            WriteTestFile(path, bytes);
        }
        seedtest::WriteCabinetTables(m_device + "/storage/reg", cabinets);
    }
    std::string RemoteRegister() const { return HomeFolder() + "/storage/reg"; }
    std::string CabinetNodeCabinets() const { return m_nginx->Files("cabs/device-1_tok/storage/cabs"); }
    // Reads the revision that a run records in the seed's reg/revision folder.
    uint64_t SeedRevision() {
        RevisionManager manager(
            std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(m_device + "/storage/reg/revision"),
            "check", 3);
        return manager.GetRevision();
    }
    // Read from a copy: opening tables may rewrite their index files.
    std::vector<std::string> SeedLocations() {
        // Any copy left from an earlier call is removed first, so the copy holds only the current
        // register.
        const std::string copy = m_scratch / "register-copy";
        std::filesystem::remove_all(copy);
        std::filesystem::copy(m_device + "/storage/reg", copy, std::filesystem::copy_options::recursive);
        CodeBaseDatabase database(copy);
        CabinetPersistencyCodeBase persistency(database);
        std::vector<std::string> locations;
        auto all = persistency.EnumerateCabinets();
        for (CabinetInfo cabinet; all->Next(cabinet);) {
            // "-" stands for a record without a location.
            locations.push_back(cabinet.Location.IsPresent() ? cabinet.Location.Value().Get() : "-");
        }
        return locations;
    }
};

TEST_F(OwnRegisterUploadTest, CabinetsGoToTheCabinetNodeAndTheRegisterReplacesTheOldOne) {
    SeedOwnRegister();
    // The table is given a mode other than owner-only, so the check after the run can tell whether
    // the write-back kept it.
    std::filesystem::permissions(m_device + "/storage/reg/c.d", std::filesystem::perms(0644),
                                 std::filesystem::perm_options::replace);
    std::filesystem::create_directories(RemoteRegister());
    // A file from an earlier register, which the upload must replace.
    WriteTestFile(RemoteRegister() + "/old.d", "the account's previous register");
    const testsupport::ProgramResult result = Run(Upload());
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(seedtest::TreeDigest(CabinetNodeCabinets()), seedtest::TreeDigest(m_device + "/storage/cabs"));
    // Each record now carries CG, the Guid of the cabinet node from storage_batch.
    EXPECT_EQ(SeedLocations(), (std::vector<std::string>{"CG", "CG", "CG"}));
    // The seed's table, written back from the owner-only working copy,
    // keeps its mode.
    EXPECT_EQ(ModeOf(m_device + "/storage/reg/c.d"), 0644u);
    EXPECT_EQ(SeedRevision(), 1u);
    // The home register now equals the seed's register. old.d is gone, and the renamed copy
    // (reg_orig) is removed after success.
    EXPECT_EQ(seedtest::TreeDigest(RemoteRegister()), seedtest::TreeDigest(m_device + "/storage/reg"));
    EXPECT_FALSE(std::filesystem::exists(HomeFolder() + "/storage/reg_orig"));
    EXPECT_TRUE(std::filesystem::exists(SwitchMarker()));

    // Again: nothing moves, so the revision stays.
    std::filesystem::remove(SwitchMarker());
    {
        // The seed's tables are opened and enumerated before the digest is taken. Any index
        // rewrite caused by opening them is then already in "before", so the comparison catches
        // only what the run itself changes.
        CodeBaseDatabase database(m_device + "/storage/reg");
        CabinetPersistencyCodeBase persistency(database);
        auto all = persistency.EnumerateCabinets();
        for (CabinetInfo cabinet; all->Next(cabinet);) {}
    }
    const std::string before = seedtest::TreeDigest(m_device + "/storage/reg");
    const testsupport::ProgramResult again = Run(Upload());
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(before, seedtest::TreeDigest(m_device + "/storage/reg")) << "seed changed by the run";
    // A run that changes nothing keeps revision 1.
    EXPECT_EQ(SeedRevision(), 1u);
    EXPECT_EQ(seedtest::TreeDigest(RemoteRegister()), seedtest::TreeDigest(m_device + "/storage/reg")) << again.out;
    EXPECT_TRUE(std::filesystem::exists(SwitchMarker()));
}

TEST_F(OwnRegisterUploadTest, ARegisterLeftByAnInterruptedRunIsPutBackBeforeTheUpload) {
    SeedOwnRegister();
    // An earlier run renamed the old register and stopped mid-copy.
    std::filesystem::create_directories(HomeFolder() + "/storage/reg_orig");
    WriteTestFile(HomeFolder() + "/storage/reg_orig/old.d", "the account's previous register");
    std::filesystem::create_directories(RemoteRegister());
    WriteTestFile(RemoteRegister() + "/c.d", "half");
    const testsupport::ProgramResult result = Run(Upload());
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(seedtest::TreeDigest(RemoteRegister()), seedtest::TreeDigest(m_device + "/storage/reg"));
    EXPECT_FALSE(std::filesystem::exists(HomeFolder() + "/storage/reg_orig"));
}

TEST_F(OwnRegisterUploadTest, AFailedCabinetKeepsTheOldRegisterAndTheSeedingMode) {
    SeedOwnRegister();
    std::filesystem::create_directories(RemoteRegister());
    WriteTestFile(RemoteRegister() + "/old.d", "the account's previous register");
    // The cabinet node refuses every upload.
    Script([this] {
        const std::string host = "127.0.0.1:" + std::to_string(m_nginx->port);
        // Only the cabinet entry points at "denied", which answers 401. The home node stays on
        // files/home.
        m_server->NodeHttp().AddReply(
            "storage_batch",
            UploadNodeReply(200, R"({"home": {"Host": ")" + host + R"(", "AddressList": ")" + host +
                                     R"(", "Path": "files/home", "Family": "WEBDAVS", "Guid": "HG"},
                "cabs": {"Host": ")" + host + R"(", "AddressList": ")" + host +
                                     R"(", "Path": "denied", "Family": "WEBDAVS", "Guid": "CG"}})"));
    });
    const testsupport::ProgramResult result = Run(Upload());
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    // The failure comes before the old register is replaced: old.d keeps its text and no reg_orig
    // is made.
    EXPECT_EQ(testsupport::ReadTextFile(RemoteRegister() + "/old.d"), "the account's previous register");
    EXPECT_FALSE(std::filesystem::exists(HomeFolder() + "/storage/reg_orig"));
    EXPECT_FALSE(std::filesystem::exists(SwitchMarker()));
}

TEST_F(OwnRegisterUploadTest, ADamagedCabinetTableFailsBeforeTheOldRegisterIsTouched) {
    SeedOwnRegister();
    // The data file of the seed's "c" table, cut to a head that no table has.
    WriteTestFile(m_device + "/storage/reg/c.d", "QDBF but not really a table");
    std::filesystem::create_directories(RemoteRegister());
    WriteTestFile(RemoteRegister() + "/old.d", "the account's previous register");
    const testsupport::ProgramResult result = Run(Upload());
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    // The damaged table is found before anything remote changes. The old register stays, no switch
    // is made, and no cabinet folder is made on the node.
    EXPECT_NE(result.err.find("Cabinet table \"c\": Data file is damaged"), std::string::npos) << result.err;
    EXPECT_EQ(testsupport::ReadTextFile(RemoteRegister() + "/old.d"), "the account's previous register");
    EXPECT_FALSE(std::filesystem::exists(HomeFolder() + "/storage/reg_orig"));
    EXPECT_FALSE(std::filesystem::exists(SwitchMarker()));
    EXPECT_FALSE(std::filesystem::exists(CabinetNodeCabinets())) << "cabinets of a damaged register were sent";
}

// A worker whose cabinet upload fails says so at level Debug, with the
// cabinet and the cause, before the cabinet is refused.
TEST_F(SeedsUploadRefusalTest, AFailedCabinetUploadIsLoggedByItsWorker) {
    // Debug level is needed for the workers' failure lines to reach the log.
    WriteTestFile(Config(), "[General]\nRootStoragePath=" + m_storage.Path() + "\n[Logging]\nLoggingLevel=Debug\n");
    Seed({1, 2}, {1, 2});
    // The readonly tree lets folders be made but refuses PUT, which is why "(405)" must appear in
    // each failure line.
    Script([this] { m_server->NodeHttp().AddReply("storage", CabinetNode(m_nginx->port, "readonly/loc")); });
    const testsupport::ProgramResult result = Run(Upload({"-invalidate-missing-data"}));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const std::string logs = Logs();
    for (const std::string id : {"1", "2"}) {
        const size_t failed = logs.find("] Cabinet #" + id + " uploading failed: ");
        ASSERT_NE(failed, std::string::npos) << logs;
        // The line runs from the match up to the next newline.
        const std::string line = logs.substr(failed, logs.find('\n', failed) - failed);
        EXPECT_NE(line.find("(405)"), std::string::npos) << line;
        const size_t refused = logs.find("] Cabinet #" + id + " refused: ");
        EXPECT_NE(refused, std::string::npos);
        // For each cabinet, the worker's failure line comes before its refusal.
        EXPECT_LT(failed, refused);
    }
}

// The device's name becomes a folder name and a request's account: one
// that would not show as what it is is refused before anything is asked.
TEST_F(SeedsUploadRefusalTest, ADeviceNameThatDoesNotShowAsItIsIsRefused) {
    // Each case pairs the configured name with how the error shows it: the reordering mark, the
    // invalid byte, the tab and the escape each become "?".
    const std::pair<std::string, std::string> cases[] = {
        {"dev\xe2\x80\xae" "exe.txt", "dev?exe.txt"},
        {"dev\xff", "dev?"},
        {"dev\tx", "dev?x"},
        {"dev\x1b[31mx", "dev?[31mx"},
    };
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(shown);
        Settings settings;
        settings.GetMutableEntry("User").Set(name);
        settings.GetMutableEntry("Password").Set(kDevicePassword);
        // The configuration is removed and written afresh with the case's device name.
        std::filesystem::remove(m_device + "/config.ini");
        ClientConfigWriter(m_device + "/config.ini", true, Branding()).WriteAll(settings);
        const testsupport::ProgramResult result = Run(Upload());
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_NE(result.err.find("Invalid device name '" + shown + "' in the device configuration."),
                  std::string::npos)
            << result.err;
    }
    // Across all cases, not one request reaches the management nodes.
    EXPECT_TRUE(m_server->NodeHttp().Requests().empty());
}

TEST_F(SeedsUploadRefusalTest, TheDeviceFolderMustBeClear) {
    // A second folder beside the device's makes the device ambiguous. Then, with only the device
    // folder present but no config.ini, the run fails differently. Neither failure sends any
    // request.
    std::filesystem::create_directories(m_seedRoot + "/Other");
    const testsupport::ProgramResult two = Run(Upload());
    EXPECT_EQ(two.exitCode, 1);
    EXPECT_NE(two.err.find("Device name should be specified in the path"), std::string::npos) << two.err;
    std::filesystem::remove_all(m_seedRoot + "/Other");
    std::filesystem::remove(m_device + "/config.ini");
    const testsupport::ProgramResult none = Run(Upload());
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("Config file was not found in device directory."), std::string::npos) << none.err;
    EXPECT_TRUE(m_server->NodeHttp().Requests().empty());
}

// The run folder: the copy of the device's register, in the program's
// temporary folder, which every local user may write into. The program
// here gets a temporary folder of the case's own.
class SeedsUploadRunFolderTest : public SeedsUploadTest {
protected:
    void SetUp() override {
        SeedsUploadTest::SetUp();
        // The base SetUp may have skipped the test, in which case nothing else is set up.
        if (IsSkipped()) return;
        std::filesystem::create_directories(Temporary());
        m_temporary = std::make_unique<testsupport::ScopedTemporaryFolder>(Temporary());
    }
    void TearDown() override {
        // The temporary-folder setting is released before the base fixture tears down.
        m_temporary.reset();
        SeedsUploadTest::TearDown();
    }

    std::string Temporary() const { return m_scratch / "tmp"; }
    // Only names with the run-folder prefix count, so a planted folder or link beside them is
    // ignored.
    std::vector<std::string> RunFolders() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Temporary())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("quindle-seeds-", 0) == 0) names.push_back(name);
        }
        return names;
    }
    // The home node holds the download of the register's last location
    // table slice half way: a run started now is at work in its run folder
    // until the test acts.
    void HoldTheRegisterDownload() {
        // The last "cl.d_" slice of the home register is the file whose download is held.
        const std::string held =
            seedtest::HoldingNode::LastFileStartingWith(HomeFolder() + "/storage/reg", "cl.d_");
        ASSERT_FALSE(held.empty());
        // A holding node serves nginx's web folder and holds the chosen file. The home node is
        // then pointed at it, and the script is rebuilt so storage_batch names its port.
        m_holder = std::make_unique<seedtest::HoldingNode>(m_nginx->Served(), m_credentials.keyFile, held,
                                                         m_scratch.Path());
        ASSERT_TRUE(m_holder->Listening()) << m_holder->Log();
        m_homePort = m_holder->port;
        Script();
    }
    pid_t StartHeldUpload(const std::string& name) {
        // The holder is reset before each start, so every run is held again at the same file.
        m_holder->Reset();
        std::vector<std::string> line = Upload();
        line.insert(line.begin(), Binary());
        return testsupport::SpawnProgram(line, m_scratch / (name + ".out"), m_scratch / (name + ".err"));
    }
    void ServeTheHomeFromNginx() {
        // Points the home node back at nginx, so the next run is not held.
        m_homePort = 0;
        Script();
    }

    std::unique_ptr<seedtest::HoldingNode> m_holder;
    std::unique_ptr<testsupport::ScopedTemporaryFolder> m_temporary;
};


// A run stopped by TERM or INT takes its run folder with it; one killed
// outright leaves it, and the next run removes it. While a run works, its
// folders are 0700 and its files 0600.
TEST_F(SeedsUploadRunFolderTest, ARunFolderIsPrivateAndGoesOnTermAndIntAndAfterAKill) {
    Seed({1, 2}, {1, 2});
    ASSERT_NO_FATAL_FAILURE(HoldTheRegisterDownload());
    // Each signal arrives while the run is held inside its register download, with the register
    // copy under way.
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t pid = StartHeldUpload("held");
        const bool held = m_holder->WaitUntilHeld(pid);
        std::vector<std::string> folders;
        size_t files = 0;
        // Modes are checked only while the run is held, before the signal. Folders must be 0700
        // and files 0600.
        if (held) {
            folders = RunFolders();
            for (const std::string& folder : folders) {
                const std::filesystem::path run = Temporary() + "/" + folder;
                EXPECT_EQ(ModeOf(run), 0700u);
                for (const auto& entry : std::filesystem::recursive_directory_iterator(run)) {
                    const bool isFolder = entry.is_directory();
                    files += isFolder ? 0 : 1;
                    EXPECT_EQ(ModeOf(entry.path()), isFolder ? 0700u : 0600u) << entry.path();
                }
            }
        }
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(held) << testsupport::ReadTextFile(m_scratch / "held.out")
                          << testsupport::ReadTextFile(m_scratch / "held.err");
        ASSERT_EQ(folders.size(), 1u);
        // The run folder is named with the prefix, then the process id, then "-".
        EXPECT_EQ(folders[0].rfind("quindle-seeds-" + std::to_string(pid) + "-", 0), 0u) << folders[0];
        EXPECT_GT(files, 0u) << "the register copy had not begun";
        // For all three signals the status shows the process ended by a signal.
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        // TERM and INT remove the run folder. After KILL the same folder stays.
        if (signal != SIGKILL) {
            EXPECT_TRUE(RunFolders().empty());
        } else {
            EXPECT_EQ(RunFolders(), folders);
        }
    }
    // The next run clears what the killed one left.
    ServeTheHomeFromNginx();
    const testsupport::ProgramResult next = Run(Upload());
    ASSERT_EQ(next.exitCode, 0) << next.out << next.err;
    // The next run removes the folder left by the kill, leaves the temporary folder empty, and
    // logs the removal.
    EXPECT_TRUE(std::filesystem::is_empty(Temporary()));
    EXPECT_NE(AllFileText(DefaultLogs()).find("Removed the seeding run folder \"" + Temporary() + "/quindle-seeds-"),
              std::string::npos);
}

// A run folder that cannot be removed at the end is only warned of, naming
// it and the cause: the run ends as it would have, upload or failure.
TEST_F(SeedsUploadRunFolderTest, ARunFolderThatCannotBeRemovedIsOnlyWarnedOf) {
    // The run folder made in it empties, but cannot go.
    const testsupport::AppendOnlyFolder keeping(Temporary());
    // Setting the folder append-only can fail in some environments; the test is then skipped with
    // the reason.
    if (!keeping.Set()) GTEST_SKIP() << keeping.Why();
    struct Case {
        const char* name;
        std::vector<int32_t> onDisk;
        int exitCode;
        std::string out;
    };
    // Both an upload that succeeds and one that fails, with cabinet 2 missing, must end with the
    // same warning, and must keep their usual exit codes.
    const Case cases[] = {
        {"uploaded", {1, 2}, 0, "Seeding is completed\n"},
        {"failed", {1}, 1, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove_all(m_device + "/storage/cabs");
        std::filesystem::remove_all(m_nginx->Files("home"));
        std::filesystem::remove_all(m_nginx->Files("loc"));
        std::filesystem::remove_all(m_scratch / "tables");
        Seed({1, 2}, test.onDisk);
        const std::vector<std::string> before = RunFolders();
        const testsupport::ProgramResult result = Run(Upload());
        EXPECT_EQ(result.exitCode, test.exitCode) << result.out << result.err;
        EXPECT_NE(result.out.find(test.out), std::string::npos) << result.out;
        // The warning goes to the log, not to stderr.
        EXPECT_EQ(result.err.find("temp dir"), std::string::npos) << result.err;
        std::vector<std::string> added;
        for (const std::string& name : RunFolders()) {
            if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
        }
        // Each run adds exactly one run folder. Its contents are removed, but the folder itself
        // stays, and the log names it and the cause.
        ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(added);
        const std::string folder = Temporary() + "/" + added[0];
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << folder;
        EXPECT_NE(AllFileText(DefaultLogs()).find("Unable to remove temp dir '" + folder +
                                                  "'. Error: Failed to remove file system object recursively: "
                                                  "Operation not permitted (" + folder + ")"),
                  std::string::npos);
    }
}

// A "Quindle" that another user put into the temporary folder first, a
// link to another folder or a folder of theirs, decides nothing: while the
// run works, nothing is in it or behind it.
TEST_F(SeedsUploadRunFolderTest, APlantedQuindleFolderOrLinkReceivesNothing) {
    Seed({1, 2}, {1, 2});
    ASSERT_NO_FATAL_FAILURE(HoldTheRegisterDownload());
    // The planted name sits at the top of the program's temporary folder.
    const std::string planted = Temporary() + "/Quindle";
    const std::string elsewhere = m_scratch / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    struct Case {
        const char* name;
        bool link;
    };
    for (const Case& plant : {Case{"a link", true}, Case{"a folder of another user", false}}) {
        SCOPED_TRACE(plant.name);
        if (plant.link) {
            std::filesystem::create_directory_symlink(elsewhere, planted);
        } else {
            std::filesystem::create_directory(planted);
            // The planted folder is owned by a different user id.
            ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
        }
        const pid_t pid = StartHeldUpload("held");
        const bool held = m_holder->WaitUntilHeld(pid);
        // Everything is measured while the run is held, before SIGTERM ends it.
        const size_t runFolders = RunFolders().size();
        const bool elsewhereEmpty = std::filesystem::is_empty(elsewhere);
        const bool plantedEmpty = std::filesystem::is_empty(planted);
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        ASSERT_TRUE(held) << testsupport::ReadTextFile(m_scratch / "held.out")
                          << testsupport::ReadTextFile(m_scratch / "held.err");
        // The run works only in its own run folder: neither the link's target nor the planted
        // folder receives anything.
        EXPECT_EQ(runFolders, 1u);
        EXPECT_TRUE(elsewhereEmpty);
        EXPECT_TRUE(plantedEmpty);
        // The plant is removed, so the next case can place its own under the same name.
        std::filesystem::remove(planted);
    }
}

}  // namespace
