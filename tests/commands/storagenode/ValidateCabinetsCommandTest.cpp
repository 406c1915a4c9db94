// cabinets.validate as the real program on a storage tree, with the fake
// management service answering "homenode" and taking the reporting call.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/storagenode/AccountHomeNode.h"
#include "commands/storagenode/ValidateCabinetsCommand.h"
#include "core/config/BrandingConfig.h"
#include "storage/backupregister/SliceFormat.h"
#include "storage/backupregister/SliceGzip.h"
#include "tests/commands/cloud/CloudProgramFixture.h"
#include "tests/storage/cabinets/CabinetFixtureWriter.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {

const char kItemFolders[] = "gen1_of_2_item001_of_400/gen2_of_2_item005_of_400";

std::string GoodCabinet(const std::string& account) {
    return CabinetFixtureWriter("QCAB\r\nVersion=1\r\nUserName=" + account + "\r\n").Block("data one").Bytes();
}

std::string BadCabinet(const std::string& account) {
    return CabinetFixtureWriter("QCAB\r\nVersion=1\r\nUserName=" + account + "\r\n")
        .RawBlock("data two", 12345, 8, 0x1A50)
        .Bytes();
}

class ValidateCabinetsTest : public CloudProgramFixture {
protected:
    void SetUp() override {
        CloudProgramFixture::SetUp();
        WriteBrandingFile({{8, Node(1)}});
        FakeAccount account;
        account.name = "acme";
        account.password = "Acct-Pw-1";
        account.partnerId = 12;
        const int id = m_server->Cloud().AddAccount(account);
        m_token = m_server->Cloud().AccountById(id)->token;
        m_folder = "acme_" + m_token;
    }

    std::string Storage() const { return m_storage.Path(); }
    std::string Pocket() const { return m_scratch / "pocket"; }
    std::string Account(const std::string& relative = "") const {
        return Storage() + "/" + m_folder + (relative.empty() ? "" : "/" + relative);
    }

    void Put(const std::string& path, const std::string& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        WriteTestFile(path, bytes);
    }

    // A slice whose CRC does not match its content.
    void PutBadSlice() {
        const std::string content = "records that do not match";
        const ByteVector gz = GzipSliceBytes(reinterpret_cast<const uint8_t*>(content.data()), content.size());
        const std::string name = RemoteSliceName("AB.d", SliceHash(24576, 0, 10, 7));
        Put(Account("storage/reg/" + name), std::string(gz.begin(), gz.end()));
    }

    testsupport::ProgramResult Validate(bool readOnly, bool cycle = false, std::vector<std::string> more = {},
                                        int timeLimitSeconds = 0) {
        std::vector<std::string> line = {"cabinets.validate", "-storage", Storage(), "-pocket", Pocket(),
                                         "-run-in-cycle", cycle ? "1" : "0", "-read-only-mode",
                                         readOnly ? "1" : "0"};
        line.insert(line.end(), more.begin(), more.end());
        testsupport::ProgramRunOptions options;
        options.timeLimitSeconds = timeLimitSeconds;
        return Run(line, options);
    }

    std::vector<std::string> AccountCommands() { return m_server->Cloud().AccountCommands(); }

    static std::vector<std::string> FilesUnder(const std::string& folder) {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    std::string m_token;
    std::string m_folder;
};

TEST_F(ValidateCabinetsTest, MovesBadFilesKeepsTheCheckedListAndAsksForACommit) {
    m_server->HomeNodes().Set(m_token, Node(0));
    const std::string good = Account(std::string(kItemFolders) + "/00001388_01.qfs");
    const std::string bad = Account(std::string(kItemFolders) + "/00001389_01.qfs");
    const std::string inDotQfsFolder = Account("x.qfs/0000138A_01.qfs");
    Put(good, GoodCabinet("acme"));
    Put(bad, BadCabinet("acme"));
    Put(inDotQfsFolder, BadCabinet("acme"));
    Put(Account(std::string(kItemFolders) + "/corrupted_00001388_01.qfs"), "not checked");
    Put(Account("notes.qfs.txt"), "not checked");
    PutBadSlice();
    Put(Storage() + "/shop_x_7f3a/" + kItemFolders + "/00000001_01.qfs", GoodCabinet("shop_x"));
    Put(Storage() + "/readme.txt", "");
    Put(Storage() + "/a_b.txt", "");

    const testsupport::ProgramResult first = Validate(false);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("Validation started for account: acme\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Validation finished for account: acme Invalid cabinets count: 2 Invalid slices count: 1\n"),
              std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Validation finished for account: shop_x Invalid cabinets count: 0 Invalid slices count: 0\n"),
              std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Failed to process folder readme.txt. Error: Invalid account folder name\n"),
              std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("a_b.txt"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Command force commit backup register was sent to account: acme\n"), std::string::npos)
        << first.out;
    EXPECT_EQ(AccountCommands(), std::vector<std::string>{"acme force commit backup register "});

    // Bad files moved under the same relative path, everything else kept.
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_EQ(testsupport::ReadTextFile(Pocket() + "/" + m_folder + "/" + kItemFolders + "/00001389_01.qfs"),
              BadCabinet("acme"));
    EXPECT_TRUE(fs::exists(Pocket() + "/" + m_folder + "/x.qfs/0000138A_01.qfs"));
    EXPECT_TRUE(fs::exists(Account(std::string(kItemFolders) + "/corrupted_00001388_01.qfs")));
    EXPECT_TRUE(fs::exists(Account("notes.qfs.txt")));
    EXPECT_TRUE(fs::exists(good));
    EXPECT_EQ(testsupport::ReadTextFile(Account("checked_cabinets.txt")), good + "\n");

    // A listed cabinet is not read again, even when it has gone bad since.
    Put(good, BadCabinet("acme"));
    const testsupport::ProgramResult second = Validate(false, false, {"-validate-slices", "0"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find("Validation finished for account: acme Invalid cabinets count: 0\n"), std::string::npos)
        << second.out;
    EXPECT_TRUE(fs::exists(good));
}

TEST_F(ValidateCabinetsTest, ReadOnlyModeCountsButChangesNothing) {
    m_server->HomeNodes().Set(m_token, Node(0));
    const std::string bad = Account(std::string(kItemFolders) + "/00001389_01.qfs");
    const std::string good = Account(std::string(kItemFolders) + "/00001388_01.qfs");
    Put(bad, BadCabinet("acme"));
    Put(good, GoodCabinet("acme"));
    Put(Account("checked_cabinets.txt"), "old line\n");
    PutBadSlice();

    const testsupport::ProgramResult result = Validate(true);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Invalid cabinets count: 1 Invalid slices count: 1\n"), std::string::npos) << result.out;
    EXPECT_TRUE(fs::exists(bad));
    EXPECT_FALSE(fs::exists(Pocket()));
    EXPECT_EQ(testsupport::ReadTextFile(Account("checked_cabinets.txt")), "old line\n");
    EXPECT_TRUE(AccountCommands().empty());
    EXPECT_TRUE(m_server->NodeHttp().Requests("homenode").empty());
}

TEST_F(ValidateCabinetsTest, SwitchedOffChecksLeaveTheAccountNameAlone) {
    Put(Account(std::string(kItemFolders) + "/00001389_01.qfs"), BadCabinet("acme"));
    const testsupport::ProgramResult result =
        Validate(false, false, {"-validate-cabinets", "0", "-validate-slices", "0"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Validation started for account: acme\nValidation finished for account: acme\n");
    EXPECT_FALSE(fs::exists(Account("checked_cabinets.txt")));
}

// The account's token only goes to a home node given as a plain address
// by a service that answered well; otherwise nothing is sent.
TEST_F(ValidateCabinetsTest, NoCommandWithoutASoundHomeNodeAnswer) {
    struct Case {
        FakeNodeReply reply;
        std::string logged;
    };
    FakeNodeReply serverError;
    serverError.status = 500;
    FakeNodeReply notJson;
    notJson.body = "HomeNode: somewhere";
    FakeNodeReply url;
    url.body = "{\"HomeNode\":\"evil.example/collect?x=\"}";
    FakeNodeReply withUser;
    withUser.body = "{\"HomeNode\":\"user@evil.example:443\"}";
    FakeNodeReply deep;
    deep.body = std::string(1028, '[');
    FakeNodeReply unknown;
    unknown.scripted = false;  // the fake's own answer: this token is unknown
    const std::vector<Case> cases = {
        {serverError, "Failed to get homenode. Code: #500"},
        {notJson, "Failed to deserealize JSON response from server."},
        {deep, "Failed to deserealize JSON response from server. Error: Exceeded stackLimit"},
        {url, "Refused home node \"evil.example/collect?x=\""},
        {withUser, "Refused home node \"user@evil.example:443\""},
        {unknown, "Failed to get homenode. Code: #404"},
    };
    for (const Case& c : cases) {
        PutBadSlice();  // the last run moved it to the pocket
        m_server->NodeHttp().Clear();
        if (c.reply.scripted) m_server->NodeHttp().AddReply("homenode", c.reply);
        const testsupport::ProgramResult result = Validate(false);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out.find("was sent"), std::string::npos) << result.out;
        EXPECT_NE(Logs().find(c.logged), std::string::npos) << c.logged;
        ASSERT_EQ(m_server->NodeHttp().Requests("homenode").size(), 1u) << c.logged;
        EXPECT_EQ(m_server->NodeHttp().Requests("homenode")[0].query, "token=" + m_token);
    }
    EXPECT_TRUE(AccountCommands().empty());
}

// A garbled line costs only itself; without the management-service address
// no slice is moved aside whose report could never be sent.
TEST_F(ValidateCabinetsTest, BrandingFileWithABadLineOrNoServiceAddress) {
    m_server->HomeNodes().Set(m_token, Node(0));
    std::string plain =
        StoredName(46) + "=" + ScrambleValue(testsupport::ReadTextFile(m_credentials.caFile)) + "\n";
    plain += "p0\xE9\x01=garbled\n" + StoredName(8) + "=" + Node(1) + "\n";
    WriteTestFile(Branding(), BrandingConfig::Scramble(plain, BrandingConfig::GetInitialKey()));
    PutBadSlice();
    const testsupport::ProgramResult garbled = Validate(false);
    ASSERT_EQ(garbled.exitCode, 0) << garbled.err;
    EXPECT_NE(garbled.out.find("Command force commit backup register was sent to account: acme\n"), std::string::npos)
        << garbled.out;

    WriteBrandingFile({});
    PutBadSlice();
    const std::vector<std::string> slices = FilesUnder(Account("storage/reg"));
    const testsupport::ProgramResult noAddress = Validate(false);
    EXPECT_EQ(noAddress.exitCode, 1);
    EXPECT_EQ(noAddress.err, "Error: Command `cabinets.validate' failed: The branding file (" + Branding() +
                                 ") gives no management-service address (branding value p009)\n");
    EXPECT_EQ(noAddress.out, "");
    EXPECT_EQ(FilesUnder(Account("storage/reg")), slices);

    // Reading only, or not checking slices, needs no report.
    EXPECT_EQ(Validate(true).exitCode, 0);
    EXPECT_EQ(Validate(false, false, {"-validate-slices", "0"}).exitCode, 0);
    EXPECT_EQ(AccountCommands().size(), 1u);
}

// A reply to the command that the service ends early, wherever and
// however, sends in a shape the program refuses, or with a 5xx and no fault
// of its own: the command was carried out, is not sent again (neither as a
// lost connection nor by the retry that ignores namespaces), and the
// failure says what ended the call and that the command may have been
// carried out.
TEST_F(ValidateCabinetsTest, ACommandWhoseReplyIsCutShortIsSentOnce) {
    m_server->HomeNodes().Set(m_token, Node(0));
    struct Case {
        std::string action;
        std::string ended;  // what the failure names
    };
    std::vector<Case> cases;
    for (const char* point : {"head", "body"}) {
        for (const char* ending : {"fin", "rst", "tls-close"}) {
            cases.push_back({std::string("cut:") + point + ":" + ending, " before its answer was complete"});
        }
    }
    cases.push_back({"refer:errorCode", "The service's reply was refused: it holds a SOAP-encoded reference"});
    cases.push_back({"answer:500:", "The service answered HTTP 500 (Internal Server Error)"});
    size_t runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        m_server->Rules().Add(ParseFakeRule("SendAccountCommand*1=" + c.action));
        PutBadSlice();  // the last run moved it to the pocket
        const testsupport::ProgramResult result = Validate(false);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string failed = "Failed to send command force commit backup register to account: acme Error: "
                                   "SoapReportingServiceSession::SendAccountCommand: ";
        const size_t line = result.out.find(failed);
        ASSERT_NE(line, std::string::npos) << result.out;
        const std::string text = result.out.substr(line, result.out.find('\n', line) - line);
        EXPECT_NE(text.find(c.ended), std::string::npos) << text;
        const std::string warning = "; the request may have been carried out, so it is not sent again.";
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), warning.size())), warning) << text;
        EXPECT_EQ(AccountCommands().size(), ++runs);
    }
    m_server->Stop();
    size_t sent = 0;
    for (const std::string& request : Requests()) sent += request.find("/SendAccountCommand\"") != std::string::npos;
    EXPECT_EQ(sent, runs);
}

// A service that answers the command in other namespaces: the command is
// sent once more, on a new connection, reading the reply by its local
// names, and is reported sent; committing the backup register twice does
// no harm. Also when the first reply's rest is still on its connection.
TEST_F(ValidateCabinetsTest, ACommandAnsweredInOtherNamespacesIsSentAgainReadingLocalNames) {
    m_server->HomeNodes().Set(m_token, Node(0));
    const std::vector<std::vector<std::string>> cases = {
        {"SendAccountCommand*2=wrong-namespace"},
        {"SendAccountCommand*2=wrong-namespace",
         "SendAccountCommand*1=edit:errorCode <errorCode>0</errorCode>" + std::string(20000, ' ')},
    };
    size_t runs = 0;
    for (const std::vector<std::string>& rules : cases) {
        SCOPED_TRACE(rules.back().substr(0, 60));
        for (const std::string& rule : rules) m_server->Rules().Add(ParseFakeRule(rule));
        PutBadSlice();  // the last run moved it to the pocket
        const testsupport::ProgramResult result = Validate(false);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("Command force commit backup register was sent to account: acme\n"),
                  std::string::npos)
            << result.out;
        EXPECT_EQ(result.out.find("Failed to send command"), std::string::npos) << result.out;
        ++runs;
        EXPECT_EQ(AccountCommands(), std::vector<std::string>(2 * runs, "acme force commit backup register "));
    }
    m_server->Stop();
    const std::vector<int> connections = FakeServiceTestLoggedConnections(RequestLog(), "SendAccountCommand");
    ASSERT_EQ(connections.size(), 2 * runs);
    for (size_t run = 0; run < runs; ++run) EXPECT_NE(connections[2 * run], connections[2 * run + 1]) << run;
}

// A branding file saved with Windows line ends reaches the home node and
// the service as one with plain line feeds.
TEST_F(ValidateCabinetsTest, BrandingFileWithWindowsLineEnds) {
    m_server->HomeNodes().Set(m_token, Node(0));
    const std::string plain = StoredName(46) + "=" +
                              ScrambleValue(testsupport::ReadTextFile(m_credentials.caFile)) + "\r\n" +
                              StoredName(8) + "=" + Node(1) + "\r\n";
    WriteTestFile(Branding(), BrandingConfig::Scramble(plain, BrandingConfig::GetInitialKey()));
    PutBadSlice();
    const testsupport::ProgramResult result = Validate(false);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Command force commit backup register was sent to account: acme\n"), std::string::npos)
        << result.out;
    EXPECT_EQ(m_server->NodeHttp().Requests("homenode").size(), 1u);
    EXPECT_EQ(AccountCommands(), std::vector<std::string>{"acme force commit backup register "});
}

TEST(HomeNodeAddressTest, OnlyPlainHostAndPortPass) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"node1.example.com", true}, {"10.0.0.7:8443", true},  {"[::1]:443", true},
        {"node-2:1", true},          {"", false},              {"https://node1", false},
        {"node1/path", false},       {"node1:0", false},       {"node1:65536", false},
        {"a b", false},              {"user@node1", false},    {"node1:443\r\n", false},
        {"-node", false},            {"node1:", false},        {"node1?token=", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(IsHostAndPort(text), expected) << text;
}

// Storage folders that cannot be walked are errors; once mode does not
// wait before saying so.
TEST_F(ValidateCabinetsTest, UnusableStorageFailsAtOnce) {
    const testsupport::ProgramResult missing =
        Run({"cabinets.validate", "-storage", m_scratch / "absent", "-pocket", Pocket(), "-run-in-cycle", "0",
             "-read-only-mode", "0"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("absent"), std::string::npos) << missing.err;

    Put(Account("x"), "");
    m_storage.OpenToEveryone();
    ::chmod(Storage().c_str(), 0311);  // no listing for anyone but the owner
    // A minute's pause before the error would outlast the run's time limit
    // (exit code -2).
    const testsupport::ProgramResult unreadable =
        RunAsNobody({"cabinets.validate", "-storage", Storage(), "-pocket", Pocket(), "-run-in-cycle", "0",
                     "-read-only-mode", "0"});
    EXPECT_EQ(unreadable.exitCode, 1) << unreadable.out << unreadable.err;
    EXPECT_NE(unreadable.out.find("Failed to make all cabinets check. Error: "), std::string::npos)
        << unreadable.out;
}

// Slices that cannot be checked are the account's failure, not "no bad slices".
TEST_F(ValidateCabinetsTest, UncheckableSlicesFailTheAccount) {
    PutBadSlice();
    m_storage.OpenToEveryone();
    ::chmod(Account("storage/reg").c_str(), 0311);  // not listable for others
    const testsupport::ProgramResult result =
        RunAsNobody({"cabinets.validate", "-storage", Storage(), "-pocket", Pocket(), "-run-in-cycle", "0",
                     "-read-only-mode", "1", "-validate-cabinets", "0"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("Failed to process folder " + m_folder + ". Error: "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Invalid slices count"), std::string::npos) << result.out;
}

// Slices whose CRC matches but whose content cannot be what their names
// say are invalid, and are found without inflating them further than
// their names allow: too many records for the bytes, a header larger than
// a header can be, and one that inflates a thousandfold past 64 MiB.
TEST_F(ValidateCabinetsTest, SlicesThatCannotBeWhatTheirNamesSayAreInvalid) {
    const auto put = [&](const SliceHash& hash, const std::string& content) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
        const ByteVector gz = GzipSliceBytes(bytes, content.size());
        Put(Account("storage/reg/" + RemoteSliceName("AB.d", hash)), std::string(gz.begin(), gz.end()));
    };
    const auto records = [](uint32_t count, uint32_t length) {
        std::string content;
        for (uint32_t i = 0; i < count; ++i) content += " " + std::string(length - 1, char('a' + i % 26));
        return content;
    };
    const auto recordsCrc = [](const std::string& content, const SliceHash& hash) {
        return ComputeSliceContentCrc(BackupRegisterFileType::TableFile, hash,
                                      reinterpret_cast<const uint8_t*>(content.data()), content.size());
    };
    // A sound data slice of 10 records of 100 bytes.
    const std::string sound = records(10, 100);
    put(SliceHash(24576, 0, 10, recordsCrc(sound, SliceHash(24576, 0, 10, 0))), sound);
    // 0xffffffff records in 1,200 bytes.
    const std::string few = records(12, 100);
    const uint32_t fewCrc = ComputeSliceCrc(reinterpret_cast<const uint8_t*>(few.data()), few.size());
    put(SliceHash(24576, 0, 0xffffffffu, fewCrc), few);
    // A header of 70,000 bytes: header sizes are 16-bit.
    const std::string header(70000, 'h');
    put(SliceHash(24576, 0, 0, ComputeSliceCrc(reinterpret_cast<const uint8_t*>(header.data()), header.size())),
        header);
    // 16,384 zero-filled records of 4,160 bytes: 65 MiB from 64 KiB.
    const SliceHash zerosShape(16384, 0, 16384, 0);
    std::string zeros(size_t(16384) * 4160, '\0');
    const uint32_t zerosCrc = recordsCrc(zeros, zerosShape);
    put(SliceHash(16384, 0, 16384, zerosCrc), zeros);
    zeros = std::string();

    const testsupport::ProgramResult result = Validate(true, false, {"-validate-cabinets", "0"}, 300);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("Validation finished for account: acme Invalid slices count: 3\n"), std::string::npos)
        << result.out;
    const std::string logs = Logs();
    for (const std::string& reason :
         {std::string("_FFFFFFFF_V_"), std::string(" names 4294967295 records but holds 1200 bytes"),
          std::string("inflates past the 65535 bytes a slice of its name can hold"),
          std::string("inflates to "), std::string(" bytes from "), std::string(", more than 1000 times")}) {
        EXPECT_NE(logs.find(reason), std::string::npos) << reason;
    }
    EXPECT_EQ(logs.find("Crc does not match"), std::string::npos);
}

// Ends a cycle-mode run at its second pause, after recording it: the
// rounds run at once instead of a minute apart.
class TwoRoundsClock : public FakeClock {
public:
    struct Done {};
    void SleepFor(int64_t milliseconds) override {
        FakeClock::SleepFor(milliseconds);
        if (Sleeps().size() >= 2) throw Done();
    }
};

// The command in this process on the clock above; its standard output.
std::string RunTwoRounds(const std::vector<std::string>& arguments, std::vector<int64_t>& pauses) {
    TwoRoundsClock clock;
    ScopedClock scope(clock);
    std::ostringstream out;
    std::streambuf* const console = std::cout.rdbuf(out.rdbuf());
    try {
        ValidateCabinetsCommand command;
        CommandLine::TokenQueue tokens(arguments.begin(), arguments.end());
        command.Run(false, false, tokens);
        ADD_FAILURE() << "cycle mode ended by itself";
    } catch (const TwoRoundsClock::Done&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    std::cout.rdbuf(console);
    pauses = clock.Sleeps();
    return out.str();
}

// Cycle mode rests a minute between rounds, and an empty storage does not
// end it.
TEST_F(ValidateCabinetsTest, CycleModePausesBetweenRounds) {
    const std::vector<std::string> line = {"-storage", Storage(), "-pocket", Pocket(), "-run-in-cycle", "1",
                                           "-read-only-mode", "0", "-validate-slices", "0"};
    std::vector<int64_t> pauses;
    const std::string empty = RunTwoRounds(line, pauses);
    EXPECT_EQ(empty, "Storage directory is empty\nStorage directory is empty\n");
    EXPECT_EQ(pauses, (std::vector<int64_t>{60000, 60000}));

    Put(Account(std::string(kItemFolders) + "/00001388_01.qfs"), GoodCabinet("acme"));
    const std::string busy = RunTwoRounds(line, pauses);
    EXPECT_EQ(CountOf(busy, "Validation started for account: acme\n"), 2u) << busy;
    EXPECT_EQ(CountOf(busy, "Validation finished for account: acme Invalid cabinets count: 0\n"), 2u) << busy;
    EXPECT_EQ(pauses, (std::vector<int64_t>{60000, 60000}));
}

// Links out of the storage are not followed: an account folder or a
// register folder that leads out fails its account, a cabinet that does
// is left alone, and so are pipes; the checked list is not read or
// written through a link out. Nothing outside is moved or written.
TEST_F(ValidateCabinetsTest, LinksOutOfTheStorageAreNotFollowed) {
    const std::string outside = m_scratch / "outside";
    Put(outside + "/victim_t9/" + kItemFolders + "/00000001_01.qfs", BadCabinet("victim"));
    Put(outside + "/lone.qfs", BadCabinet("acme"));
    Put(outside + "/reg/.keep", "");
    fs::create_directory_symlink(outside + "/victim_t9", Storage() + "/evil_t9");
    // A link to an account folder inside the storage is no account folder either.
    fs::create_directory_symlink(Account(), Storage() + "/alias_t8");
    const std::string good = Account(std::string(kItemFolders) + "/00001388_01.qfs");
    const std::string bad = Account(std::string(kItemFolders) + "/00001389_01.qfs");
    const std::string linked = Account(std::string(kItemFolders) + "/0000138A_01.qfs");
    const std::string pipe = Account(std::string(kItemFolders) + "/0000138B_01.qfs");
    Put(good, GoodCabinet("acme"));
    Put(bad, BadCabinet("acme"));
    fs::create_symlink(outside + "/lone.qfs", linked);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    const testsupport::ProgramResult first = Validate(false, false, {"-validate-slices", "0"}, 60);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    for (const std::string link : {"evil_t9", "alias_t8"}) {
        const std::string warning =
            "Failed to process folder " + link + ". Error: The account folder is a link, not an account folder\n";
        const size_t at = first.out.find(warning);
        EXPECT_NE(at, std::string::npos) << first.out;
        EXPECT_EQ(first.out.find(warning, at + 1), std::string::npos) << "one warning: " << first.out;
    }
    EXPECT_EQ(first.out.find("Validation started for account: alias"), std::string::npos) << first.out;
    EXPECT_EQ(testsupport::ReadTextFile(good), GoodCabinet("acme"));
    EXPECT_FALSE(fs::exists(Pocket() + "/alias_t8"));
    EXPECT_NE(first.out.find("Validation finished for account: acme Invalid cabinets count: 1\n"), std::string::npos)
        << first.out;
    EXPECT_TRUE(fs::exists(outside + "/victim_t9/" + kItemFolders + "/00000001_01.qfs"));
    EXPECT_FALSE(fs::exists(outside + "/victim_t9/checked_cabinets.txt"));
    EXPECT_FALSE(fs::exists(Pocket() + "/evil_t9"));
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_EQ(testsupport::ReadTextFile(outside + "/lone.qfs"), BadCabinet("acme"));
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_NE(Logs().find("Cabinet " + linked + " skipped: not a regular file inside the storage folder"),
              std::string::npos);
    EXPECT_EQ(testsupport::ReadTextFile(Account("checked_cabinets.txt")), good + "\n");

    // The checked list and the register folder as links out.
    fs::remove(Account("checked_cabinets.txt"));
    WriteTestFile(outside + "/list.txt", "kept\n");
    fs::create_symlink(outside + "/list.txt", Account("checked_cabinets.txt"));
    fs::create_directories(Account("storage"));
    fs::create_directory_symlink(outside + "/reg", Account("storage/reg"));
    const testsupport::ProgramResult second = Validate(false, false, {}, 60);
    ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("Failed to process folder " + m_folder + ". Error: \"" + Account("checked_cabinets.txt") +
                              "\" leads out of the storage folder\n"),
              std::string::npos)
        << second.out;
    EXPECT_EQ(testsupport::ReadTextFile(outside + "/list.txt"), "kept\n");
    fs::remove(Account("checked_cabinets.txt"));
    const testsupport::ProgramResult third = Validate(false, false, {"-validate-cabinets", "0"}, 60);
    EXPECT_NE(third.out.find("Failed to process folder " + m_folder +
                             ". Error: The slices of the account could not be validated\n"),
              std::string::npos)
        << third.out;
    EXPECT_NE(Logs().find("/storage/reg\" leads out of the storage folder"), std::string::npos);
}

// A sparse file of `size` bytes: a cabinet whose one block of zeros fills it.
void PutSparseCabinet(const std::string& path, uint32_t dataSize) {
    std::vector<uint8_t> zeros(1 << 20, 0);
    uLong crc = crc32(0, nullptr, 0);
    for (uint32_t left = dataSize; left > 0;) {
        const uint32_t piece = std::min<uint32_t>(left, uint32_t(zeros.size()));
        crc = crc32(crc, zeros.data(), piece);
        left -= piece;
    }
    std::string start = CabinetFixtureWriter().RawBlock("", uint32_t(crc), dataSize, 0x1A50).Bytes();
    fs::create_directories(fs::path(path).parent_path());
    WriteTestFile(path, start);
    fs::resize_file(path, start.size() + dataSize);
}

// Gzip of `size` zero bytes, made piece by piece.
std::string GzipOfZeros(uint64_t size) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<uint8_t> zeros(1 << 20, 0);
    std::vector<uint8_t> out(1 << 16);
    std::string compressed;
    for (uint64_t left = size;;) {
        const uint64_t piece = std::min<uint64_t>(left, zeros.size());
        left -= piece;
        stream.next_in = zeros.data();
        stream.avail_in = uInt(piece);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            result = deflate(&stream, flush);
            compressed.append(reinterpret_cast<char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        if (result == Z_STREAM_END) break;
    }
    deflateEnd(&stream);
    return compressed;
}

// A cabinet of 1 GiB and a slice that inflates to 1 GiB are checked in
// pieces: the program's peak memory stays below either size.
TEST_F(ValidateCabinetsTest, LargeFilesAreCheckedInBoundedMemory) {
    constexpr uint32_t kLarge = 1u << 30;
    PutSparseCabinet(Account(std::string(kItemFolders) + "/00001388_01.qfs"), kLarge);
    // Record slice (one pass for its size, one for its CRC); the stored CRC is wrong.
    Put(Account("storage/reg/" + RemoteSliceName("AB.d", SliceHash(24576, 0, 1000, 7))), GzipOfZeros(kLarge));

    std::vector<std::string> line = {Binary(), "cabinets.validate", "-storage", Storage(), "-pocket", Pocket(),
                                     "-run-in-cycle", "0", "-read-only-mode", "1"};
    const std::string outPath = m_scratch / "large.out";
    const testsupport::PeakMemoryRun run =
        testsupport::RunMeasuringPeakMemory(line, outPath, m_scratch / "large.err", 180);
    ASSERT_NE(run.exitCode, -2) << "hang guard: still running after 180 s";
    const std::string out = testsupport::ReadTextFile(outPath);
    ASSERT_EQ(run.exitCode, 0) << out << testsupport::ReadTextFile(m_scratch / "large.err");
    EXPECT_NE(out.find("Validation finished for account: acme Invalid cabinets count: 0 Invalid slices count: 1\n"),
              std::string::npos)
        << out;
    // ru_maxrss is in KiB. The sanitized program itself takes 230 to 500 MB
    // (its allocator keeps some freed memory); either file held whole adds 1 GiB.
    EXPECT_LT(run.peakKiB, 1000L * 1024) << "peak resident KiB";
}

}  // namespace
