// The table commands as the real program: one run at a time writes a
// target, and a killed run leaves nothing a rerun would take for done.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "DowngradeTestSupport.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"
#include "platform/FileLock.h"
#include "tests/support/ProgramRun.h"

using namespace downgrade_test;
namespace fs = std::filesystem;

namespace {

const FieldInfo kPartnerFields[] = {
    {"Id", FieldInfo::Int32}, {"MailingOpt", FieldInfo::Int32}, {"Name", FieldInfo::Character, 12}};
const StaticTableStructure kPartnerStructure(kPartnerFields, 3);

// Reads width bytes at offset as a little-endian number, feeding the highest byte in first: bytes
// 0x10 0x02 give 0x0210 = 528. The uint8_t cast keeps bytes above 0x7F from sign-extending.
uint32_t Le(const std::string& bytes, size_t offset, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[offset + i]);
    return value;
}

// A partner table of `count` records (even): two written by the table
// layer, the rest copies of their bytes, which is fast for a large table.
void WritePartnerTable(const std::string& folder, uint32_t count) {
    WriteTable(folder, "partner", kPartnerStructure,
               {[](ICodeBaseTable& t) { t.SetInt(0, 1); t.SetInt(1, 1); t.SetString(2, "one"); },
                [](ICodeBaseTable& t) { t.SetInt(0, 2); t.SetInt(1, 0); t.SetString(2, "two"); }});
    const std::string path = folder + "/partner.d";
    std::string bytes = testsupport::ReadTextFile(path);
    const uint32_t headerLength = Le(bytes, 8, 2);
    const uint32_t recordLength = Le(bytes, 10, 2);
    const std::string pair = bytes.substr(headerLength, 2 * recordLength);
    // The file is cut back to its header, the record count at bytes 4-7 is set to count in
    // little-endian order, and count/2 copies of the two written records follow. For 2000000
    // records that is 1000000 copies.
    bytes.resize(headerLength);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = char((count >> (8 * i)) & 0xFF);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    for (uint32_t i = 0; i < count / 2; ++i) out << pair;
}

// The record count a data file's header gives, and whether its size agrees.
uint32_t CompleteRecordCount(const std::string& path) {
    const std::string bytes = testsupport::ReadTextFile(path);
    // Under 12 bytes, the count and lengths are not all there.
    if (bytes.size() < 12) return 0;
    const uint32_t count = Le(bytes, 4, 4);
    const uint64_t expected = uint64_t(Le(bytes, 8, 2)) + uint64_t(count) * Le(bytes, 10, 2);
    // A file of header length plus count records passes, with or without one extra byte for an
    // end-of-file mark. Anything shorter or longer gives 0, so a half-written table fails the
    // count check.
    return bytes.size() == expected || bytes.size() == expected + 1 ? count : 0;
}

// Whether the process holds a flock on the file (from /proc/locks).
bool HoldsFileLock(pid_t pid, const std::string& path) {
    struct stat status {};
    // A missing lock file counts as not held.
    if (::stat(path.c_str(), &status) != 0) return false;
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(status.st_ino);
    // Each /proc/locks line gives the lock kind, the owning pid and the file as major:minor:inode.
    // An entry matches when it is a FLOCK of this pid and its file field ends in :inode; the colon
    // keeps inode 12 from matching 112.
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, owner, device;
        fields >> number >> kind >> advisory >> mode >> owner >> device;
        if (kind == "FLOCK" && owner == std::to_string(pid) && device.size() > inode.size() &&
            device.compare(device.size() - inode.size(), inode.size(), inode) == 0) {
            return true;
        }
    }
    return false;
}

class TableWritersProgramTest : public ::testing::Test {
protected:
    std::string Path() const { return m_tables.Path().string(); }
    // Program output goes to a second folder, so it never lands among the tables.
    std::string Scratch(const std::string& name) const { return m_scratch.File(name); }

    // Run waits for the program for up to 120 seconds; Start returns its pid at once.
    testsupport::ProgramResult Run(const std::vector<std::string>& arguments) {
        std::vector<std::string> line = {QUINDLE_BINARY};
        line.insert(line.end(), arguments.begin(), arguments.end());
        testsupport::ProgramRunOptions options;
        options.timeLimitSeconds = 120;
        return testsupport::RunProgram(line, options);
    }
    pid_t Start(const std::vector<std::string>& arguments, const std::string& name) {
        std::vector<std::string> line = {QUINDLE_BINARY};
        line.insert(line.end(), arguments.begin(), arguments.end());
        return testsupport::SpawnProgram(line, Scratch(name + ".out"), Scratch(name + ".err"));
    }

    TempFolder m_tables;
    TempFolder m_scratch;
};

TEST_F(TableWritersProgramTest, ASecondDowngradeOfOneStageIsRefusedWhileTheFirstRuns) {
    // Two million records keep the first run busy long enough to be seen holding the lock.
    constexpr uint32_t kRecords = 2000000;
    WritePartnerTable(Path(), kRecords);
    const std::vector<std::string> line = {"tables.downgrade", "-path", Path(), "-stage", "13.5_to_13.3"};
    const std::string output = Path() + "/downgrade_13.5_to_13.3";
    const std::string lock = output + ".lock";

    const pid_t first = Start(line, "first");
    // The first run is held while it holds its flock on the file beside the downgrade folder, so
    // the second run meets a live lock.
    ASSERT_TRUE(testsupport::StopWhen(first, [&] { return HoldsFileLock(first, lock); }))
        << "the first run ended before it was seen at work: "
        << testsupport::ReadTextFile(Scratch("first.err"));
    const testsupport::ProgramResult second = Run(line);
    ::kill(first, SIGCONT);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err, "Error: Command `tables.downgrade' failed: The downgrade folder \"" + output +
                              "\" is in use by another run (lock file \"" + lock + "\")\n");
    // The first run still completes the whole table after the refused attempt.
    ASSERT_EQ(testsupport::WaitForProgram(first, 120), 0) << testsupport::ReadTextFile(Scratch("first.err"));
    EXPECT_EQ(CompleteRecordCount(output + "/partner.d"), kRecords);

    // The lock ends with the run that held it.
    const testsupport::ProgramResult third = Run(line);
    // Rewriting over a finished output still yields every record.
    EXPECT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(CompleteRecordCount(output + "/partner.d"), kRecords);
}

// User settings of `count` users, one value each.
void WriteUserSettings(const std::string& folder, int count) {
    CodeBaseTableFactory factory(folder);
    CustomUserSettingsPersistencyCodeBase settings(factory);
    for (int user = 1; user <= count; ++user) {
        UserSettingsInfo record;
        record.UserId = user;
        record.Name = "v";
        settings.AddUserSettings(record);
    }
}

TEST_F(TableWritersProgramTest, AKilledNormalizationLeavesNoTableAndTheRerunBuildsItWhole) {
    constexpr int kUsers = 3000;
    WriteUserSettings(Path(), kUsers);
    const std::vector<std::string> line = {"tables.normalize", "-path", Path(), "-case", "user_settings"};
    const std::string table = Path() + "/current_user_settings.d";
    // The table is built in this folder first; the run is caught once the data file exists there.
    const std::string aside = Path() + "/current_user_settings.building";

    const pid_t killed = Start(line, "killed");
    ASSERT_TRUE(testsupport::StopWhen(killed, [&] { return fs::exists(aside + "/current_user_settings.d"); }))
        << "the run ended before it was seen building: " << testsupport::ReadTextFile(Scratch("killed.err"));
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    // SIGKILL allows no cleanup, yet nothing is in the table's place, so a killed build leaves no
    // table a rerun would take for done.
    EXPECT_FALSE(fs::exists(table));

    // Another run meanwhile is refused.
    {
        platform::FileLock held;
        // A zero wait makes Acquire fail at once if the file is locked, so success means this test
        // holds the lock while the program runs.
        ASSERT_FALSE(held.Acquire(Path() + "/tables.normalize.lock", std::chrono::milliseconds(0)).Failed());
        const testsupport::ProgramResult refused = Run(line);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find("The table folder \"" + Path() + "\" is in use by another run (lock file \"" +
                                   Path() + "/tables.normalize.lock\")"),
                  std::string::npos)
            << refused.err;
    }

    // Whatever the killed run left, the rerun must finish, remove the building folder and write
    // one current row for each of the 3000 users.
    const testsupport::ProgramResult rerun = Run(line);
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
    EXPECT_NE(rerun.out.find("Finished user settings normalization\n"), std::string::npos) << rerun.out;
    EXPECT_FALSE(fs::exists(aside));
    CodeBaseTableFactory factory(Path());
    CurrentUserSettingsPersistencyCodeBase current(factory);
    auto rows = current.EnumerateAllCurrentUserSettings();
    int count = 0;
    CurrentUserSettingsInfo row;
    while (rows->Next(row)) ++count;
    EXPECT_EQ(count, kUsers);
}

// A run's lock file goes when the run ends: normally, or on INT or TERM
// while it works.
TEST_F(TableWritersProgramTest, ANormalizationLeavesNoLockFileBehind) {
    // 3000 users keep the run at work long enough to be caught holding its lock.
    WriteUserSettings(Path(), 3000);
    const std::vector<std::string> line = {"tables.normalize", "-path", Path(), "-case", "user_settings"};
    const std::string lock = Path() + "/tables.normalize.lock";
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const pid_t run = Start(line, "stopped");
        ASSERT_TRUE(testsupport::StopWhen(run, [&] { return HoldsFileLock(run, lock); }))
            << "the run ended before it was seen at work: "
            << testsupport::ReadTextFile(Scratch("stopped.err"));
        ::kill(run, signal);
        ::kill(run, SIGCONT);
        // After the signal and SIGCONT, the run must die by the signal and its lock file must be
        // gone.
        int status = 0;
        ASSERT_EQ(::waitpid(run, &status, 0), run);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_FALSE(fs::exists(lock));
    }
    // A run left to finish removes its lock file as well.
    const testsupport::ProgramResult finished = Run(line);
    ASSERT_EQ(finished.exitCode, 0) << finished.err;
    EXPECT_FALSE(fs::exists(lock));
}

}  // namespace
