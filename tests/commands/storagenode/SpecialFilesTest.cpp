/*
 * Runs the program against files that are not plain regular ones and checks that it neither hangs,
 * nor reads without end, nor follows links out of its root. FIFOs and links to /dev/zero are
 * placed where start-up reads files. An appended configuration goes past the size limit.
 * dumps.clean runs as nobody over a storage sown with links and an unlistable folder, and
 * file.checksum reads /proc files and a FIFO. Runs that could hang get a 30-second limit, so a
 * hang shows as exit code -2.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/commands/storagenode/PrivateInstallation.h"
#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {

const char kSpecialFilesAccount[] = "alice_0123abcd-0123-4567-89ab-0123456789ab";

// Creates the parent folders, writes one byte and sets both access and modification time
// ageSeconds back from now.
void WriteSpecialFilesAged(const std::string& path, int64_t ageSeconds) {
    fs::create_directories(fs::path(path).parent_path());
    WriteTestFile(path, "x");
    const time_t when = std::time(nullptr) - ageSeconds;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Built from the local date, in the form of the daily log file the log FIFO case replaces.
std::string SpecialFilesTodaysLogName() {
    const time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "quindle_%Y_%m_%d.log", &local);
    return name;
}

using SpecialFilesTest = PrivateInstallation;

// A FIFO or device in the place of a file the start-up reads must neither
// hang the program nor be read without end.
TEST_F(SpecialFilesTest, FifosAndDevicesAreRefusedWithoutWaiting) {
    struct Case {
        std::string name;
        std::string path;
        bool device;  // a link to /dev/zero instead of a FIFO
        int exitCode;
        std::string text;
    };
    const std::string logFile = DefaultLogs() + "/quindle/" + SpecialFilesTodaysLogName();
    const std::vector<Case> cases = {
        {"config FIFO", Config(), false, 1, "Failed to read configuration file: " + Config() + " (it is not a regular file)"},
        {"config device", Config(), true, 1, "(it is not a regular file)"},
        {"secure config FIFO", SecureConfig(), false, 0, "the file cannot be read: it is not a regular file"},
        {"secure config device", SecureConfig(), true, 0, "it is not a regular file"},
        {"branding FIFO", Branding(), false, 0, "it is not a regular file"},
        {"branding device", Branding(), true, 0, "it is not a regular file"},
        {"log file FIFO", logFile, false, 0, "\"" + SpecialFilesTodaysLogName() + "\": it is not a regular file"},
    };
    // Kept because the two configuration cases remove the file; it is written back after them,
    // while the other files stay removed.
    const std::string config = testsupport::ReadTextFile(Config());
    for (const Case& c : cases) {
        fs::create_directories(fs::path(c.path).parent_path());
        // Removed first, so that mkfifo or create_symlink does not meet an existing file.
        fs::remove(c.path);
        if (c.device) {
            // Reading through this link never ends, while a FIFO with no writer blocks on open.
            fs::create_symlink("/dev/zero", c.path);
        } else {
            ASSERT_EQ(::mkfifo(c.path.c_str(), 0600), 0) << c.path;
        }
        const testsupport::ProgramResult result =
            Run({"config.parameter.get", "-section", "Database", "-key", "CacheSize"},
                testsupport::ProgramRunOptions{"", 30});
        EXPECT_NE(result.exitCode, -2) << c.name << ": the program hung";
        // A broken configuration file fails the run, while the secure configuration, branding and
        // log file only produce a message.
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.text), std::string::npos) << c.name << ": " << result.err;
        fs::remove(c.path);
        if (c.path == Config()) WriteTestFile(Config(), config);
    }
}

TEST_F(SpecialFilesTest, AnOversizedConfigurationFileIsRefused) {
    {
        std::ofstream file(Config(), std::ios::binary | std::ios::app);
        const std::string line = "; " + std::string(1022, 'x') + "\n";
        // 1025 bytes a line times 9216 lines adds 9437184 bytes, more than the 8388608 the message
        // names.
        for (int i = 0; i < 9 * 1024; ++i) file << line;
    }
    const testsupport::ProgramResult result =
        Run({"config.parameter.get", "-section", "Database", "-key", "CacheSize"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("(it is larger than 8388608 bytes)"), std::string::npos) << result.err;
}

// Links below the storage root are never followed: old files at their
// targets stay, and the rest of the account is still cleaned.
TEST_F(SpecialFilesTest, DumpsCleanNeverFollowsLinksOutOfTheRoot) {
    // 40 days, 3456000 seconds.
    constexpr int64_t kOld = 40 * 86400;
    testsupport::TempFolder outside;
    const std::string victim = outside / "keep/old.log";
    WriteSpecialFilesAged(victim, kOld);
    WriteSpecialFilesAged(outside / "dumps/old.dmp", kOld);

    const std::string account = m_storage / kSpecialFilesAccount;
    const std::string dumps = account + "/dumps";
    // a and z hold the only old files that must go; by name, the links and the unreadable folder
    // lie between them.
    WriteSpecialFilesAged(dumps + "/a/old.log", kOld);
    WriteSpecialFilesAged(dumps + "/z/old.dmp", kOld);
    fs::create_symlink(outside / "keep", dumps + "/linked-folder");
    fs::create_symlink(victim, dumps + "/linked.log");
    fs::create_symlink(outside / "nowhere", dumps + "/b-dangling");
    fs::create_directories(dumps + "/m-unreadable");
    WriteSpecialFilesAged(dumps + "/m-unreadable/old.zip", kOld);
    // An account folder that is a link, and one whose dumps folder is.
    fs::create_symlink(outside.Path(), m_storage / "bob_0123abcd-0123-4567-89ab-0123456789ab");
    // carol's account folder is real, but its dumps folder is a link into outside, whose old.dmp
    // must stay.
    fs::create_directories(m_storage / "carol_0123abcd-0123-4567-89ab-0123456789ab");
    fs::create_symlink(outside / "dumps", m_storage / "carol_0123abcd-0123-4567-89ab-0123456789ab/dumps");
    // The cleaning runs as "nobody", who may delete everywhere here but
    // cannot list the one folder made unreadable.
    for (const fs::path& top : {m_storage.Path(), outside.Path()}) {
        // Opening every real folder to all lets nobody delete; links are skipped because
        // fs::permissions follows them and would change the targets.
        fs::permissions(top, fs::perms::all);
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            if (entry.is_directory() && !entry.is_symlink()) fs::permissions(entry.path(), fs::perms::all);
        }
    }
    // Mode 0 is set after the loop, so nobody cannot list this folder; it is set back to 0755
    // right after the run so the checks and the removal can reach it.
    ASSERT_EQ(::chmod((dumps + "/m-unreadable").c_str(), 0), 0);

    const testsupport::ProgramResult result = RunAsNobody({"dumps.clean"});
    ::chmod((dumps + "/m-unreadable").c_str(), 0755);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::exists(victim));
    EXPECT_TRUE(fs::exists(outside / "dumps/old.dmp"));
    EXPECT_TRUE(fs::is_symlink(dumps + "/linked.log"));
    EXPECT_TRUE(fs::is_symlink(dumps + "/b-dangling"));
    EXPECT_TRUE(fs::exists(dumps + "/m-unreadable/old.zip"));
    EXPECT_FALSE(fs::exists(dumps + "/a/old.log"));
    EXPECT_FALSE(fs::exists(dumps + "/z/old.dmp"));
}

// Files whose size the system reports as 0 (those of /proc) are hashed
// over what they hold.
TEST_F(SpecialFilesTest, ChecksumOfAProcFileHashesItsContent) {
    // The MD5 of zero bytes, which a hash over only the reported size of 0 would give.
    const std::string emptyMd5 = "D41D8CD98F00B204E9800998ECF8427E";
    const testsupport::ProgramResult result =
        Run({"file.checksum", "-type", "MD5", "-path", "/proc/self/status"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ASSERT_FALSE(result.out.empty());
    EXPECT_NE(result.out.substr(0, 32), emptyMd5);
    // A stable one: /proc/version does not change while the test runs.
    const testsupport::ProgramResult version =
        Run({"file.checksum", "-type", "MD5", "-path", "/proc/version"});
    // The whole outputs are compared, so the checksum of /proc/version must equal that of a
    // regular copy of its content.
    const testsupport::ProgramResult copy = [&] {
        WriteTestFile(m_scratch / "version-copy", testsupport::ReadTextFile("/proc/version"));
        return Run({"file.checksum", "-type", "MD5", "-path", m_scratch / "version-copy"});
    }();
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, copy.out);
    // A FIFO must fail at the open; the 30-second limit turns a hang into -2.
    const testsupport::ProgramResult fifo = [&] {
        ::mkfifo((m_scratch / "fifo").c_str(), 0600);
        return Run({"file.checksum", "-type", "MD5", "-path", m_scratch / "fifo"},
                   testsupport::ProgramRunOptions{"", 30});
    }();
    EXPECT_EQ(fifo.exitCode, 1);
    EXPECT_NE(fifo.err.find("File open error"), std::string::npos) << fifo.err;
}

}  // namespace
