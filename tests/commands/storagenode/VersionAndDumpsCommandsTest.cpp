/*
 * Runs a private copy of the program, with PROGRAMDATA pointed at a temporary data folder, to
 * check the version-log command, the banner and the dumps.clean command. It also calls
 * CleanOutdatedDumpFiles, IsDumpFileExtension and IsAccountFolderName directly.
 * InstalledProgramTest copies the binary into its own install folder, so the branding file and
 * config.ini written beside it are the ones the program reads. Each test must write those files
 * before calling Run. DumpsCleanCommandTest adds a storage root and a folder outside it, to show
 * what the cleaning must not touch.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "commands/storagenode/CleanOutdatedDumps.h"
#include "core/config/BrandingConfig.h"
#include "core/config/ProductVersion.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// Seconds in a day; 30 * kDay is 2592000, the limit that AgeLimitIsInclusive passes, which the 29-
// and 31-day ages below fall on either side of.
constexpr int64_t kDay = 86400;
// Lower-case hex id; the same id in upper case is expected to be refused as an account folder
// suffix.
const char kId[] = "0123abcd-0123-4567-89ab-0123456789ab";

void SetWriteTime(const std::string& path, int64_t unixSeconds) {
    // Access and modification times are both set to the same value; AT_SYMLINK_NOFOLLOW means a
    // link's own times would change, not its target's.
    const timespec times[2] = {{static_cast<time_t>(unixSeconds), 0}, {static_cast<time_t>(unixSeconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// The default `now` is read on each call, so tests that need exact ages, as at the inclusive
// limit, pass a fixed value.
void WriteFileAged(const std::string& path, int64_t ageSeconds, int64_t now = std::time(nullptr)) {
    fs::create_directories(fs::path(path).parent_path());
    WriteTestFile(path, "x");
    SetWriteTime(path, now - ageSeconds);
}

// A private installation of the program with its own data folder.
class InstalledProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp copies the binary and sets PROGRAMDATA for the whole test process, so the logs
        // land under m_data.
        fs::copy_file(QUINDLE_BINARY, m_install / "quindle");
        ::setenv("PROGRAMDATA", m_data.Path().c_str(), 1);
    }

    // Scrambled with the initial key, the form in which the program reads the branding file.
    void WriteBranding(const std::string& plain) {
        WriteTestFile(m_install / "Backup.Branding.config",
                      BrandingConfig::Scramble(plain, BrandingConfig::GetInitialKey()));
    }

    // The copied binary becomes argv[0], so the program finds its branding and config.ini in
    // m_install.
    testsupport::ProgramResult Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), m_install / "quindle");
        return testsupport::RunProgram(arguments);
    }

    testsupport::TempFolder m_install;
    testsupport::TempFolder m_data;
    testsupport::TempFolder m_scratch;
};

using VersionLogCommandTest = InstalledProgramTest;

TEST_F(VersionLogCommandTest, WritesBothFilesInTheBrandedLogsFolder) {
    WriteBranding("p001=Vault\np002=Acme Corp\np003=(c) Acme Corp\n");
    ::setenv("TZ", "XYZ-5", 1);  // five hours east of UTC
    const std::string logs = m_data / "Acme Corp/Vault/logs";
    const std::string version = GetProductVersion(true);
    // Two runs: the .txt file is rewritten with the same version each time, while the .log gains
    // one line per run.
    for (int run = 1; run <= 2; ++run) {
        const testsupport::ProgramResult result = Run({"storage.node.version.log"});
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(testsupport::ReadTextFile(logs + "/cloud-sn.version.txt"), version);
    }
    const std::string log = testsupport::ReadTextFile(logs + "/cloud-sn.version.log");
    // Groups 1 to 6 are the date and time, group 7 is the version text, and each line ends with
    // CRLF.
    const std::regex line("\\[(\\d{4})-(\\d\\d)-(\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d)\\] ([^\r\n]*)\r\n");
    std::vector<std::string> versions;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
        versions.push_back((*it)[7]);
        std::tm written{};
        written.tm_year = std::stoi((*it)[1]) - 1900;
        written.tm_mon = std::stoi((*it)[2]) - 1;
        written.tm_mday = std::stoi((*it)[3]);
        written.tm_hour = std::stoi((*it)[4]);
        written.tm_min = std::stoi((*it)[5]);
        written.tm_sec = std::stoi((*it)[6]);
        // timegm reads the shown fields as if they were UTC, so a match with now plus five hours,
        // within 60 s, proves the stamp is in local time.
        const int64_t shown = ::timegm(&written);
        const int64_t localNow = std::time(nullptr) + 5 * 3600;
        EXPECT_LE(std::llabs(localNow - shown), 60) << "local time, not UTC: " << log;
    }
    EXPECT_EQ(versions, (std::vector<std::string>{version, version})) << log;
    // regex_match must cover the whole log, so the log holds exactly the two lines and nothing
    // else.
    EXPECT_TRUE(std::regex_match(log, std::regex("(\\[[-0-9: ]{19}\\] [^\r\n]*\r\n){2}"))) << log;

    // The banner carries the branded copyright line.
    const testsupport::ProgramResult banner = Run({});
    EXPECT_EQ(banner.exitCode, 0);
    EXPECT_NE(banner.out.find("\n(c) Acme Corp\n"), std::string::npos) << banner.out;
}

TEST_F(VersionLogCommandTest, WithoutBrandingTheDefaultFoldersAreUsed) {
    const testsupport::ProgramResult result = Run({"storage.node.version.log"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(testsupport::ReadTextFile(m_data / "UnknownCompany/UnknownProduct/logs/cloud-sn.version.txt"),
              GetProductVersion(true));
    const testsupport::ProgramResult banner = Run({});
    EXPECT_EQ(banner.exitCode, 0);
    // rfind at position 0 tests that the banner starts with the default product line.
    EXPECT_EQ(banner.out.rfind("Quindle, version " + GetProductVersion(true) + "\n\n", 0), 0u) << banner.out;
}

TEST_F(VersionLogCommandTest, AFileThatCannotBeWrittenFailsTheCommand) {
    const std::string logs = m_data / "UnknownCompany/UnknownProduct/logs";
    // A folder in the log file's place makes the write fail.
    fs::create_directories(logs + "/cloud-sn.version.log");  // a folder where the log file belongs
    const testsupport::ProgramResult result = Run({"storage.node.version.log"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Failed to write \"" + logs + "/cloud-sn.version.log\""), std::string::npos)
        << result.err;
}

class DumpsCleanCommandTest : public InstalledProgramTest {
protected:
    std::string Account(const std::string& name) const { return m_root / (name + "_" + kId); }
    // With an empty level the Logging key is present but blank, which leaves the program at its
    // default level.
    void WriteRoot(const std::string& root, const std::string& loggingLevel = "") {
        WriteTestFile(m_install / "config.ini", "[Logging]\nLoggingLevel=" + loggingLevel +
                                                     "\n[General]\nRootStoragePath=" + root + "\n");
    }
    // Everything the program logged into the data folder.
    std::string LogText() const {
        std::string text;
        // Reads every regular file under the data folder, wherever the branded or default log
        // folders put the log.
        for (const auto& entry : fs::recursive_directory_iterator(m_data.Path())) {
            if (entry.is_regular_file()) text += testsupport::ReadTextFile(entry.path().string());
        }
        return text;
    }

    testsupport::TempFolder m_root;
    testsupport::TempFolder m_outside;
};

TEST_F(DumpsCleanCommandTest, RemovesOnlyOldDumpFilesOfAccountFolders) {
    const int64_t old = 31 * kDay;
    const int64_t recent = 29 * kDay;
    const std::string alice = Account("alice") + "/dumps";
    // Old .log, .dmp and .zip files under an account's dumps folder go, including a bare ".zip", a
    // nested one, and an account name that itself holds an underscore.
    const std::vector<std::string> removed = {
        alice + "/crash.dmp", alice + "/run.log", alice + "/.zip", alice + "/deep/er/trace.log",
        Account("two_words") + "/dumps/pack.zip"};
    // Kept: a file that is too young, wrong-case or other extensions, an upper-case id, a folder
    // that is not an account, a dump outside the dumps folder, and an old dump reachable only
    // through a link.
    const std::vector<std::string> kept = {
        alice + "/fresh.dmp",
        alice + "/CAPITAL.DMP",
        alice + "/full.dump",
        alice + "/rotated.log.1",
        alice + "/notes.txt",
        m_root / (std::string("bob_") + "0123ABCD-0123-4567-89AB-0123456789AB") + "/dumps/crash.dmp",
        m_root / "plain-folder/dumps/crash.dmp",
        Account("carol") + "/crash.dmp",
        m_outside / "linked.dmp"};
    for (const std::string& path : removed) WriteFileAged(path, old);
    for (const std::string& path : kept) WriteFileAged(path, path == alice + "/fresh.dmp" ? recent : old);
    // The link inside alice's dumps folder leads to m_outside; linked.dmp surviving shows that the
    // walk does not follow folder links.
    fs::create_directory_symlink(m_outside.Path(), alice + "/link");
    // A file with an account-like name, and an account folder with no dumps folder, must not fail
    // the run.
    WriteTestFile(Account("file"), "an entry that matches but is a file");
    fs::create_directories(Account("dave"));
    // The removals are logged at level Debug, which config.ini's Logging section turns on.
    WriteRoot(m_root.Path(), "Debug");

    const testsupport::ProgramResult result = Run({"dumps.clean"});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    for (const std::string& path : removed) EXPECT_FALSE(fs::exists(path)) << path;
    for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_directory(alice + "/deep/er")) << "emptied folders stay";
    const std::string log = LogText();
    for (const std::string& path : removed) {
        EXPECT_NE(log.find("Out of date dump file has been removed: " + path + ".\n"), std::string::npos) << path;
    }

    // At the default level nothing of it reaches the log.
    WriteFileAged(alice + "/again.dmp", old);
    WriteRoot(m_root.Path());
    // Clearing the old log leaves LogText with the second run's output alone.
    fs::remove_all(m_data.File("UnknownCompany"));
    ASSERT_EQ(Run({"dumps.clean"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(alice + "/again.dmp"));
    EXPECT_EQ(LogText().find("Out of date dump file"), std::string::npos);
}

TEST_F(DumpsCleanCommandTest, FailuresExitWithOne) {
    struct Case {
        std::string config;  // empty: no config.ini
        std::vector<std::string> arguments;
        std::string text;
    };
    // The last case passes an unknown option, -x, and the error must name it.
    const std::vector<Case> cases = {
        {"", {"dumps.clean"}, "Root storage path is not specified"},
        {"[General]\nOther=1\n", {"dumps.clean"}, "Root storage path is not specified"},
        {"[General]\nRootStoragePath=" + (m_root / "missing") + "\n", {"dumps.clean"}, m_root / "missing"},
        {"[General]\nRootStoragePath=" + m_root.Path() + "\n", {"dumps.clean", "-x", "1"}, "x"},
    };
    for (const Case& c : cases) {
        fs::remove(m_install / "config.ini");
        if (!c.config.empty()) WriteTestFile(m_install / "config.ini", c.config);
        const testsupport::ProgramResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.text;
        EXPECT_NE(result.err.find(c.text), std::string::npos) << result.err;
    }
}

TEST(CleanOutdatedDumpFilesTest, AgeLimitIsInclusive) {
    testsupport::TempFolder folder;
    const int64_t now = 1700000000;
    // Age exactly at the limit is removed; one second younger is kept.
    WriteFileAged(folder / "a/exact.dmp", 2592000, now);
    WriteFileAged(folder / "a/younger.dmp", 2591999, now);
    CleanOutdatedDumpFiles(folder.Path(), 2592000, now);
    EXPECT_FALSE(fs::exists(folder / "a/exact.dmp"));
    EXPECT_TRUE(fs::exists(folder / "a/younger.dmp"));
}

TEST(CleanOutdatedDumpFilesTest, NamesOfDumpsAndAccounts) {
    const std::vector<std::pair<std::string, bool>> extensions = {
        {"a.log", true}, {"a.dmp", true}, {"a.zip", true}, {".log", true},  {"a.DMP", false},
        {"a.dump", false}, {"a.log.1", false}, {"log", false}, {"a.zip.", false}};
    for (const auto& [name, expected] : extensions) EXPECT_EQ(IsDumpFileExtension(name), expected) << name;

    const std::string id = kId;
    const std::vector<std::pair<std::string, bool>> folders = {
        {"alice_" + id, true},
        {"two_words_" + id, true},
        {"a@b.c;d,e f-g_" + id, true},
        {"_" + id, false},
        {"alice_0123ABCD-0123-4567-89ab-0123456789ab", false},
        {"alice_" + id + "x", false},
        {"al/ice_" + id, false},
        {std::string(251, 'a') + "_" + id, true},
        {std::string(252, 'a') + "_" + id, false},
    };
    for (const auto& [name, expected] : folders) EXPECT_EQ(IsAccountFolderName(name), expected) << name;
}

}  // namespace
