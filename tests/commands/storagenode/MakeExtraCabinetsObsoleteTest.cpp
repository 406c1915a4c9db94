// extra-cabinets.make-obsolete as the real program on a storage folder
// whose devices' registers (table "c") were committed by our component
// synchronizer; the fake management service takes the log-in.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "codebase/CodeBaseTableFactory.h"
#include "codebase/TableComponents.h"
#include "persistency/codebase/CabinetPersistencyCodeBase.h"
#include "storage/backupregister/ComponentSynchronizer.h"
#include "storage/cabinets/CabinetLocator.h"
#include "storage/factories/LocalCatalogsFactory.h"
#include "tests/commands/cloud/CloudProgramFixture.h"
#include "tests/commands/cloud/HoldingNode.h"
#include "tests/storage/cabinets/CabinetFixtureWriter.h"
#include "tests/commands/storagenode/NodeStorageNginx.h"
#include "tests/support/AppendOnlyFolder.h"
#include "tests/support/ScopedVariable.h"

namespace fs = std::filesystem;

namespace {

class ObsoleteFolderSource : public ICatalogSource {
public:
    explicit ObsoleteFolderSource(std::string root) : m_root(std::move(root)) {}
    SynchronizationLegacy::CatalogPtr GetCatalog() override {
        fs::create_directories(m_root);
        return LocalCatalogsFactory(LocalCatalogsFactory::FileSystem, 0).CreateLegacyCatalog(m_root);
    }

private:
    std::string m_root;
};

class ObsoleteTableList : public ITableComponentEnumerator {
public:
    explicit ObsoleteTableList(std::string folder) : m_folder(std::move(folder)) {}
    std::vector<TableComponents> EnumerateComponents() override {
        return {TableComponents("c", 3, false, TableComponentDataFlag)};
    }
    std::string GetPath() override { return m_folder; }
    std::shared_ptr<TableStructure> GetTableStructure(const std::string&) override { return nullptr; }

private:
    std::string m_folder;
};

CabinetInfo ObsoleteCabinet(int32_t id) {
    CabinetInfo cabinet{OptionalValue<int32_t>(id)};
    cabinet.BlockType = BlockType::GeneralPurpose;
    cabinet.Timestamp = 1700000000;
    return cabinet;
}

std::string ObsoleteCabinetBytes(int32_t id) {
    return CabinetFixtureWriter("QCAB\r\nVersion=1\r\nUserName=acme\r\n").Block(std::string(50 + id, 'o')).Bytes();
}

class MakeExtraCabinetsObsoleteTest : public CloudProgramFixture {
protected:
    std::string Storage() const { return m_storage.Path(); }
    std::string Obsolete() const { return m_scratch / "obsolete"; }
    std::string Cabinets(const std::string& root, const std::string& device) const {
        return root + "/" + device + "/storage/cabs";
    }

    // Commits table "c" with the rows into the device's register folder.
    void CommitTable(const std::string& device, const std::vector<CabinetInfo>& rows) {
        CommitTableInto(device, rows, Storage() + "/" + device + "/storage/reg");
    }

    // `alter` may change the table's data file before it is committed.
    void CommitTableInto(const std::string& device, const std::vector<CabinetInfo>& rows, const std::string& reg,
                         const std::function<void(const std::string&)>& alter = {}) {
        const std::string local = m_scratch / ("table-" + device);
        fs::create_directories(local);
        {
            CodeBaseDatabase database(local);
            CabinetPersistencyCodeBase table(database);
            for (const CabinetInfo& row : rows) table.CreateCabinet(row);
            table.FlushCabinetMetaData();
        }
        if (alter) alter(local + "/" + TableComponentFileName("c", TableComponentType::Data));
        ComponentSynchronizer synchronizer(std::make_shared<ObsoleteFolderSource>(local),
                                           std::make_shared<ObsoleteFolderSource>(reg));
        ObsoleteTableList tables(local);
        synchronizer.SynchronizeComponents(tables, 0, nullptr, 5, true);
        synchronizer.CommitComponents(false);
    }

    // The cabinet file as the locator names it, with the given bytes.
    std::string PutCabinet(const std::string& device, const CabinetInfo& cabinet, const std::string& bytes) {
        const std::string path = Cabinets(Storage(), device) + "/" + GetCabinetPath(cabinet);
        fs::create_directories(fs::path(path).parent_path());
        WriteTestFile(path, bytes);
        return GetCabinetPath(cabinet);
    }

    // The account "acme" of the partner, whose home node "home" of the
    // family is at the host; the node as added.
    FakeStorageNode AddAcmeWithHomeNode(const std::string& family, const std::string& host) {
        FakeStorageNode node;
        node.storageId = 1;
        node.name = "home";
        node.family = family;
        node.user = "quindle";
        node.password = "s3cret";
        node.host = host;
        node.path = "/var/lib/quindle/storage";
        FakeAccount account;
        account.name = "acme";
        account.partnerId = 12;
        account.homeNodeId = m_server->Cloud().AddStorageNode(node);
        m_server->Cloud().AddAccount(account);
        m_secrets.push_back("s3cret");
        return node;
    }

    std::vector<std::string> MakeObsoleteLine(const std::string& obsolete) const {
        return {"extra-cabinets.make-obsolete", "-storage-path", Storage(), "-obsolete-cabinets-path", obsolete,
                "-server", "https://" + Node(0) + "/manserv", "-partner", kPartner, "-user", kUser,
                "-password", kPassword};
    }
    testsupport::ProgramResult MakeObsolete(const std::string& obsolete) { return Run(MakeObsoleteLine(obsolete)); }
};

TEST_F(MakeExtraCabinetsObsoleteTest, MovesOnlyCabinetsTheTableDoesNotHoldAlike) {
    // Rows: 1 as stored; 2 with another size; 4 differing only in session
    // and location. Files: 1, 2, 3 (no row), 4.
    std::vector<CabinetInfo> rows;
    std::vector<std::string> kept, moved;
    for (int32_t id : {1, 2, 4}) {
        CabinetInfo row = ObsoleteCabinet(id);
        row.Size = static_cast<int64_t>(ObsoleteCabinetBytes(id).size()) + (id == 2 ? 1 : 0);
        row.SessionId = 77;
        if (id == 4) row.Location = std::string("/elsewhere");
        rows.push_back(row);
    }
    CommitTable("acme_tok", rows);
    for (int32_t id : {1, 2, 3, 4}) {
        const std::string path = PutCabinet("acme_tok", ObsoleteCabinet(id), ObsoleteCabinetBytes(id));
        (id == 2 || id == 3 ? moved : kept).push_back(path);
    }
    // A device whose table holds no row keeps everything.
    CommitTable("fresh_tok", {});
    const std::string untouched = PutCabinet("fresh_tok", ObsoleteCabinet(9), ObsoleteCabinetBytes(9));
    // A device whose register is nowhere to be found is skipped.
    const std::string lost = PutCabinet("lost_tok", ObsoleteCabinet(5), ObsoleteCabinetBytes(5));
    fs::create_directories(Storage() + "/no-device");

    const testsupport::ProgramResult result = MakeObsolete(Obsolete());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    for (const std::string& path : kept) {
        EXPECT_TRUE(fs::exists(Cabinets(Storage(), "acme_tok") + "/" + path)) << path;
        EXPECT_FALSE(fs::exists(Cabinets(Obsolete(), "acme_tok") + "/" + path)) << path;
    }
    for (const std::string& path : moved) {
        EXPECT_FALSE(fs::exists(Cabinets(Storage(), "acme_tok") + "/" + path)) << path;
        EXPECT_TRUE(fs::exists(Cabinets(Obsolete(), "acme_tok") + "/" + path)) << path;
    }
    EXPECT_TRUE(fs::exists(Cabinets(Storage(), "fresh_tok") + "/" + untouched));
    EXPECT_TRUE(fs::exists(Cabinets(Storage(), "lost_tok") + "/" + lost));

    const std::string logs = Logs();
    EXPECT_NE(logs.find("acme: extra cabinet 00000002_"), std::string::npos);
    EXPECT_NE(logs.find("acme: extra cabinet 00000003_"), std::string::npos);
    EXPECT_EQ(logs.find("acme: extra cabinet 00000004_"), std::string::npos);
    EXPECT_NE(logs.find("fresh: cabinets table is empty."), std::string::npos);
    EXPECT_NE(logs.find("lost: can not download remote br: "), std::string::npos);
    EXPECT_NE(logs.find("Non-device folder encountered in storage directory: no-device. Skipping."),
              std::string::npos);
    EXPECT_EQ(logs.find("Home node resolved"), std::string::npos) << "acme's register is local";

    // A second run finds nothing more to move.
    const testsupport::ProgramResult again = MakeObsolete(Obsolete());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    for (const std::string& path : kept) EXPECT_TRUE(fs::exists(Cabinets(Storage(), "acme_tok") + "/" + path));
}

// A device whose table cannot be trusted keeps every cabinet file: a table
// that repeats an id, and one that downloads but does not open. The devices
// beside them are still cleaned.
TEST_F(MakeExtraCabinetsObsoleteTest, DeviceWithUntrustworthyTableIsSkippedOthersAreDone) {
    CabinetInfo row = ObsoleteCabinet(1);
    row.Size = static_cast<int64_t>(ObsoleteCabinetBytes(1).size());
    CabinetInfo second = ObsoleteCabinet(2);
    second.Size = static_cast<int64_t>(ObsoleteCabinetBytes(2).size());
    const std::string reg = "/storage/reg";

    // The table's unique tag refuses a repeated id on writing, so the second
    // record's id field is overwritten with the first's in the data file.
    CommitTableInto("cyclic_tok", {row, second}, Storage() + "/cyclic_tok" + reg, [](const std::string& data) {
        std::fstream file(data, std::ios::in | std::ios::out | std::ios::binary);
        unsigned char header[12] = {};
        file.read(reinterpret_cast<char*>(header), sizeof header);
        const int headerSize = header[8] | header[9] << 8;
        const int recordSize = header[10] | header[11] << 8;
        char id[4];
        file.seekg(headerSize + 1);
        file.read(id, sizeof id);
        file.seekp(headerSize + recordSize + 1);
        file.write(id, sizeof id);
        ASSERT_TRUE(file.good()) << data;
    });
    const std::string cyclicKept = PutCabinet("cyclic_tok", ObsoleteCabinet(1), ObsoleteCabinetBytes(1));
    const std::string cyclicExtra = PutCabinet("cyclic_tok", ObsoleteCabinet(3), ObsoleteCabinetBytes(3));

    // Committed as any table is (its header and records are whole), but its
    // first field is no longer "Id": the download succeeds, the table does
    // not open.
    CommitTableInto("broken_tok", {row}, Storage() + "/broken_tok" + reg, [](const std::string& data) {
        std::fstream file(data, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(32);
        file.write("Zz", 2);
        ASSERT_TRUE(file.good()) << data;
    });
    const std::string brokenExtra = PutCabinet("broken_tok", ObsoleteCabinet(3), ObsoleteCabinetBytes(3));

    CommitTable("sound_tok", {row});
    const std::string soundKept = PutCabinet("sound_tok", ObsoleteCabinet(1), ObsoleteCabinetBytes(1));
    const std::string soundExtra = PutCabinet("sound_tok", ObsoleteCabinet(4), ObsoleteCabinetBytes(4));

    const testsupport::ProgramResult result = MakeObsolete(Obsolete());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::exists(Cabinets(Storage(), "cyclic_tok") + "/" + cyclicKept));
    EXPECT_TRUE(fs::exists(Cabinets(Storage(), "cyclic_tok") + "/" + cyclicExtra));
    EXPECT_FALSE(fs::exists(Cabinets(Obsolete(), "cyclic_tok")));
    EXPECT_TRUE(fs::exists(Cabinets(Storage(), "broken_tok") + "/" + brokenExtra));
    EXPECT_FALSE(fs::exists(Cabinets(Obsolete(), "broken_tok")));
    EXPECT_TRUE(fs::exists(Cabinets(Storage(), "sound_tok") + "/" + soundKept));
    EXPECT_FALSE(fs::exists(Cabinets(Storage(), "sound_tok") + "/" + soundExtra));
    EXPECT_TRUE(fs::exists(Cabinets(Obsolete(), "sound_tok") + "/" + soundExtra));

    const std::string logs = Logs();
    EXPECT_NE(logs.find("cyclic: cabinets table has cyclic ids. Skipping account."), std::string::npos) << logs;
    EXPECT_EQ(logs.find("End processing of device cyclic"), std::string::npos);
    EXPECT_NE(logs.find("broken: can not download remote br: "), std::string::npos) << logs;
    EXPECT_EQ(logs.find("End processing of device broken"), std::string::npos);
    EXPECT_NE(logs.find("End processing of device sound"), std::string::npos);
}

// A device whose register lies on its home node: the management service
// names the node, whose WebDAV root is its storage (its "path" is its folder
// on its own disk). A home node that is a local folder is not read.
TEST_F(MakeExtraCabinetsObsoleteTest, ReadsARegisterFromTheHomeNode) {
    NodeStorageNginx nodes(1);
    const FakeStorageNode node = AddAcmeWithHomeNode("WEBDAV", nodes.Host(0));

    CabinetInfo row = ObsoleteCabinet(1);
    row.Size = static_cast<int64_t>(ObsoleteCabinetBytes(1).size());
    CommitTableInto("acme_tok", {row}, nodes.Storage(0) + "/acme_tok/storage/reg");
    const std::string kept = PutCabinet("acme_tok", ObsoleteCabinet(1), ObsoleteCabinetBytes(1));
    const std::string extra = PutCabinet("acme_tok", ObsoleteCabinet(2), ObsoleteCabinetBytes(2));

    FakeStorageNode folder = node;
    folder.name = "folder";
    folder.family = "FS";
    folder.host = std::string(m_scratch / "folder-node");
    folder.path = "";
    FakeAccount local;
    local.name = "local";
    local.partnerId = 12;
    local.homeNodeId = m_server->Cloud().AddStorageNode(folder);
    m_server->Cloud().AddAccount(local);
    CommitTableInto("local_tok", {row}, folder.host + "/local_tok/storage/reg");
    const std::string localExtra = PutCabinet("local_tok", ObsoleteCabinet(2), ObsoleteCabinetBytes(2));

    const testsupport::ProgramResult result = MakeObsolete(Obsolete());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::exists(Cabinets(Storage(), "acme_tok") + "/" + kept));
    EXPECT_FALSE(fs::exists(Cabinets(Storage(), "acme_tok") + "/" + extra));
    EXPECT_TRUE(fs::exists(Cabinets(Obsolete(), "acme_tok") + "/" + extra));
    EXPECT_TRUE(fs::exists(Cabinets(Storage(), "local_tok") + "/" + localExtra));
    const std::string logs = Logs();
    EXPECT_NE(logs.find("acme: Home node resolved. Host: 127.0.0.1:"), std::string::npos) << logs;
    EXPECT_NE(logs.find("password: ***"), std::string::npos);
    EXPECT_NE(logs.find("local: can not download remote br: Storage node folder has family 'FS'"),
              std::string::npos)
        << logs;
}

// A home node named with the plain-http family and a user, at an address
// that is no loopback name, is read all the same, with one Warning for the
// node however many of its devices are processed.
TEST_F(MakeExtraCabinetsObsoleteTest, PlainHttpHomeNodeIsReadWithOneWarning) {
    NodeStorageNginx nodes(1);
    FakeStorageNode node;
    node.storageId = 1;
    node.name = "plain";
    node.family = "WEBDAVN";
    node.user = "quindle";
    node.password = "s3cret";
    // 0.0.0.0 reaches this machine's listeners without a loopback name.
    node.host = "0.0.0.0:" + nodes.Host(0).substr(nodes.Host(0).find(':') + 1);
    node.path = "/var/lib/quindle/storage";
    const int home = m_server->Cloud().AddStorageNode(node);
    m_secrets.push_back("s3cret");

    CabinetInfo row = ObsoleteCabinet(1);
    row.Size = static_cast<int64_t>(ObsoleteCabinetBytes(1).size());
    std::vector<std::string> extras;
    for (const char* name : {"acme", "beta"}) {
        FakeAccount account;
        account.name = name;
        account.partnerId = 12;
        account.homeNodeId = home;
        m_server->Cloud().AddAccount(account);
        const std::string device = std::string(name) + "_tok";
        CommitTableInto(device, {row}, nodes.Storage(0) + "/" + device + "/storage/reg");
        PutCabinet(device, ObsoleteCabinet(1), ObsoleteCabinetBytes(1));
        extras.push_back(device + "/storage/cabs/" + PutCabinet(device, ObsoleteCabinet(2), ObsoleteCabinetBytes(2)));
    }

    const testsupport::ProgramResult result = MakeObsolete(Obsolete());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const std::string& extra : extras) {
        EXPECT_FALSE(fs::exists(Storage() + "/" + extra)) << extra;
        EXPECT_TRUE(fs::exists(Obsolete() + "/" + extra)) << extra;
    }
    const std::string logs = Logs();
    const std::string warning =
        "Storage node plain is reached over plain http (family WEBDAVN): its credentials travel unencrypted";
    const size_t first = logs.find(warning);
    EXPECT_NE(first, std::string::npos) << logs;
    EXPECT_EQ(logs.find(warning, first + 1), std::string::npos) << logs;
    // The catalogs that reach the node add no warning of their own.
    EXPECT_EQ(logs.find("sent without encryption"), std::string::npos) << logs;
}

// A management node that takes the log-in and never answers costs the
// command one stall (5 s here), not one for every reconnection; nothing is
// moved.
TEST_F(MakeExtraCabinetsObsoleteTest, ASilentManagementNodeCostsOneStall) {
    WriteTestFile(Config(), "[General]\nRootStoragePath=" + Storage() + "\n[Network]\nStallSeconds=5\n");
    m_server->Rules().Add(ParseFakeRule("*=slow:120000"));
    const std::string extra = PutCabinet("acme_tok", ObsoleteCabinet(2), ObsoleteCabinetBytes(2));
    const testsupport::ProgramResult result = MakeObsolete(Obsolete());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("The service sent nothing for 5 s"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::exists(Cabinets(Storage(), "acme_tok") + "/" + extra));
    EXPECT_EQ(Operations(), std::vector<std::string>{"Login"});
}

// A pass that completes but cannot remove its working folder fails, naming
// the folder and the cause; the devices it did keep their result.
TEST_F(MakeExtraCabinetsObsoleteTest, AWorkingFolderThatCannotBeRemovedFailsTheCommand) {
    const std::string temporary = m_scratch / "tmp";
    fs::create_directories(temporary);
    const testsupport::ScopedTemporaryFolder scoped(temporary);
    // The run folder made in it empties, but cannot go.
    const testsupport::AppendOnlyFolder keeping(temporary);
    if (!keeping.Set()) GTEST_SKIP() << keeping.Why();
    CabinetInfo row = ObsoleteCabinet(1);
    row.Size = static_cast<int64_t>(ObsoleteCabinetBytes(1).size());
    CommitTable("acme_tok", {row});
    const std::string kept = PutCabinet("acme_tok", ObsoleteCabinet(1), ObsoleteCabinetBytes(1));
    const std::string extra = PutCabinet("acme_tok", ObsoleteCabinet(2), ObsoleteCabinetBytes(2));

    const testsupport::ProgramResult result = MakeObsolete(Obsolete());
    EXPECT_EQ(result.exitCode, 1) << result.err;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temporary)) {
        if (entry.path().filename().string().rfind("quindle-obsolete-", 0) == 0) left.push_back(entry.path().string());
    }
    ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
    EXPECT_TRUE(fs::is_empty(left[0])) << left[0];
    EXPECT_NE(result.err.find("Error: Command `extra-cabinets.make-obsolete' failed: Failed to remove file system "
                              "object recursively: Operation not permitted (" + left[0] + ")"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::exists(Cabinets(Storage(), "acme_tok") + "/" + kept));
    EXPECT_FALSE(fs::exists(Cabinets(Storage(), "acme_tok") + "/" + extra));
    EXPECT_TRUE(fs::exists(Cabinets(Obsolete(), "acme_tok") + "/" + extra));
}

TEST_F(MakeExtraCabinetsObsoleteTest, RefusesPathsBeforeConnecting) {
    struct Case {
        std::string storage, obsolete, reported;
    };
    const std::vector<Case> cases = {
        {Storage(), Storage() + "/obs", "must differ"},
        {Storage(), Storage(), "must differ"},
        {m_scratch / "absent", m_scratch / "obs", "doesn't exist."},
    };
    for (const Case& c : cases) {
        const testsupport::ProgramResult result =
            Run({"extra-cabinets.make-obsolete", "-storage-path", c.storage, "-obsolete-cabinets-path",
                 c.obsolete, "-server", "https://" + Node(0) + "/manserv", "-partner", kPartner, "-user",
                 kUser, "-password", kPassword});
        EXPECT_EQ(result.exitCode, 1) << c.obsolete;
        EXPECT_NE(result.err.find(c.reported), std::string::npos) << result.err;
    }
    EXPECT_TRUE(Operations().empty());
}

// Each run copies the devices' registers into a folder of its own in the
// program's temporary folder: two runs at once share nothing there, and a
// run stopped by TERM or INT takes its folder with it.
TEST_F(MakeExtraCabinetsObsoleteTest, TwoRunsAtOnceEachKeepToAPrivateFolderOfTheirOwn) {
    const std::string temporary = m_scratch / "tmp";
    fs::create_directories(temporary);
    const testsupport::ScopedTemporaryFolder scoped(temporary);
    // The home node holds the download of the device's cabinets table
    // half way, so that both runs are at work in their folders at once.
    const std::string served = m_scratch / "home-node";
    CabinetInfo row = ObsoleteCabinet(1);
    row.Size = static_cast<int64_t>(ObsoleteCabinetBytes(1).size());
    CommitTableInto("acme_tok", {row}, served + "/acme_tok/storage/reg");
    PutCabinet("acme_tok", ObsoleteCabinet(1), ObsoleteCabinetBytes(1));
    const std::string slice = seedtest::HoldingNode::LastFileStartingWith(served + "/acme_tok/storage/reg",
                                                                          TableComponentFileName("c", TableComponentType::Data) + "_");
    ASSERT_FALSE(slice.empty());
    seedtest::HoldingNode home(served, m_credentials.keyFile, slice, m_scratch.Path());
    ASSERT_TRUE(home.Listening()) << home.Log();
    AddAcmeWithHomeNode("WEBDAVS", "127.0.0.1:" + std::to_string(home.port));

    const auto runFolders = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temporary)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    std::vector<pid_t> runs;
    for (const char* name : {"first", "second"}) {
        home.Reset();
        std::vector<std::string> line = MakeObsoleteLine(Obsolete());
        line.insert(line.begin(), Binary());
        runs.push_back(testsupport::SpawnProgram(line, m_scratch / (std::string(name) + ".out"),
                                                 m_scratch / (std::string(name) + ".err")));
        if (!home.WaitUntilHeld(runs.back())) break;
    }
    const std::vector<std::string> folders = runFolders();
    for (size_t i = 0; i < runs.size(); ++i) ::kill(runs[i], i == 0 ? SIGTERM : SIGINT);
    for (const pid_t run : runs) ::waitpid(run, nullptr, 0);
    ASSERT_EQ(runs.size(), 2u) << testsupport::ReadTextFile(m_scratch / "first.err")
                               << testsupport::ReadTextFile(m_scratch / "second.err");
    ASSERT_EQ(folders.size(), 2u) << ::testing::PrintToString(folders);
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string prefix = "quindle-obsolete-" + std::to_string(runs[i]) + "-";
        const auto own = std::find_if(folders.begin(), folders.end(),
                                      [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
        EXPECT_NE(own, folders.end()) << prefix << " in " << ::testing::PrintToString(folders);
    }
    EXPECT_TRUE(runFolders().empty()) << ::testing::PrintToString(runFolders());
}

}  // namespace
