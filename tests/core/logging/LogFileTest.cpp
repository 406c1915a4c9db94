#include <gtest/gtest.h>

#include <thread>

#include "core/logging/LogFileNames.h"
#include "core/logging/LogLevel.h"
#include "core/logging/Logger.h"
#include "core/util/FileSystemHelper.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/support/FakeClock.h"

namespace {

namespace fs = std::filesystem;
using logtest::FileNames;
using logtest::TextsOf;
using Texts = std::vector<std::string>;

class LogFileFixture : public ::testing::Test {
protected:
    LogFileFixture() { Configure(logger); }

    void Configure(Logger& target) {
        target.SetClock(clock.Function());
        target.SetLogsLocation(folder.Path());
        target.SetFileBaseName("Quindle");
        target.SetLevel(LogLevel::Warning);
        target.SetDescription("Quindle, version 1");
    }
    std::string LogFolder() const { return folder / "Quindle"; }
    std::string File(const std::string& name) const { return LogFolder() + "/" + name; }

    testsupport::TempFolder folder;
    logtest::ManualClock clock;
    Logger logger;
};

TEST_F(LogFileFixture, ANewDayContinuesInANewFileWithLinkingLines) {
    logger.Log(LogLevel::Error, "first day");
    clock.now.day = 16;
    logger.Log(LogLevel::Error, "second day");
    EXPECT_EQ(FileNames(LogFolder()), (Texts{"Quindle_2019_07_15.log", "Quindle_2019_07_16.log"}));
    EXPECT_EQ(TextsOf(File("Quindle_2019_07_15.log")),
              (Texts{"Logging started: Quindle, version 1", "first day",
                     "Logging will be continued in \"Quindle_2019_07_16.log\""}));
    EXPECT_EQ(TextsOf(File("Quindle_2019_07_16.log")),
              (Texts{"Logging continued from \"Quindle_2019_07_15.log\": Quindle, version 1",
                     "second day"}));
}

TEST_F(LogFileFixture, AFileOverTheSingleLimitContinuesWithTheNextSequenceNumber) {
    logger.SetSizeLimits(Fraction(250, 1), Fraction(1000000, 1));
    const std::string longText(300, 'x');
    logger.Log(LogLevel::Error, longText);  // passes the limit: the next record switches
    logger.Log(LogLevel::Error, "second");
    logger.Log(LogLevel::Error, longText);
    logger.Log(LogLevel::Error, "third");
    EXPECT_EQ(FileNames(LogFolder()), (Texts{"Quindle_2019_07_15.1.log", "Quindle_2019_07_15.2.log",
                                             "Quindle_2019_07_15.log"}));
    EXPECT_EQ(TextsOf(File("Quindle_2019_07_15.log")).back(),
              "Logging will be continued in \"Quindle_2019_07_15.1.log\"");
    EXPECT_EQ(TextsOf(File("Quindle_2019_07_15.1.log")),
              (Texts{"Logging continued from \"Quindle_2019_07_15.log\": Quindle, version 1", "second",
                     longText, "Logging will be continued in \"Quindle_2019_07_15.2.log\""}));
    EXPECT_EQ(TextsOf(File("Quindle_2019_07_15.2.log")),
              (Texts{"Logging continued from \"Quindle_2019_07_15.1.log\": Quindle, version 1",
                     "third"}));
}

TEST_F(LogFileFixture, ARestartOnTheSameDayAppendsOrMovesOnWithoutLinkingLines) {
    logger.Log(LogLevel::Error, "first run");
    {
        Logger restarted;
        Configure(restarted);
        restarted.Log(LogLevel::Error, "second run");
    }
    EXPECT_EQ(FileNames(LogFolder()), (Texts{"Quindle_2019_07_15.log"}));
    EXPECT_EQ(TextsOf(File("Quindle_2019_07_15.log")),
              (Texts{"Logging started: Quindle, version 1", "first run",
                     "Logging started: Quindle, version 1", "second run",
                     "Logging finished: Quindle, version 1"}));

    Logger overLimit;
    overLimit.SetSizeLimits(Fraction(50, 1), Fraction(0, 1));
    Configure(overLimit);
    EXPECT_EQ(FileNames(LogFolder()), (Texts{"Quindle_2019_07_15.1.log", "Quindle_2019_07_15.log"}));
    EXPECT_EQ(TextsOf(File("Quindle_2019_07_15.1.log")),
              (Texts{"Logging started: Quindle, version 1"}));
}

TEST_F(LogFileFixture, ExternalRotationWritesOneUndatedFile) {
    logger.SetExternalLogRotation(true);
    logger.SetSizeLimits(Fraction(10, 1), Fraction(0, 1));
    logger.Log(LogLevel::Error, "one");
    clock.now.day = 16;
    logger.Log(LogLevel::Error, "two");
    logger.Log(LogLevel::Error, "three");
    // The switch to the undated file happens once; then neither the day nor
    // the size moves it on.
    EXPECT_EQ(FileNames(LogFolder()), (Texts{"Quindle.log", "Quindle_2019_07_15.log"}));
    EXPECT_EQ(TextsOf(File("Quindle.log")),
              (Texts{"Logging continued from \"Quindle_2019_07_15.log\": Quindle, version 1", "one",
                     "two", "three"}));
    // Turning it off while a file is open causes one switch.
    logger.SetExternalLogRotation(false);
    logger.SetSizeLimits(Fraction(1000000, 1), Fraction(0, 1));
    logger.Log(LogLevel::Error, "dated again");
    logger.Log(LogLevel::Error, "still there");
    EXPECT_EQ(TextsOf(File("Quindle.log")).back(),
              "Logging will be continued in \"Quindle_2019_07_16.log\"");
    EXPECT_EQ(TextsOf(File("Quindle_2019_07_16.log")),
              (Texts{"Logging continued from \"Quindle.log\": Quindle, version 1", "dated again",
                     "still there"}));
}

TEST_F(LogFileFixture, AnotherLogsLocationMakesTheLinkingLinesNameFullPaths) {
    logger.Log(LogLevel::Error, "here");
    testsupport::TempFolder other;
    logger.SetLogsLocation(other.Path());
    logger.Log(LogLevel::Error, "there");
    const std::string newPath = other / "Quindle/Quindle_2019_07_15.log";
    const std::string oldPath = File("Quindle_2019_07_15.log");
    EXPECT_EQ(TextsOf(oldPath).back(), "Logging will be continued in \"" + newPath + "\"");
    EXPECT_EQ(TextsOf(newPath),
              (Texts{"Logging continued from \"" + oldPath + "\": Quindle, version 1", "there"}));
}

TEST_F(LogFileFixture, PruningKeepsTheNewestFilesWithinTheTotalLimitAndOnlyOwnFiles) {
    fs::create_directories(LogFolder());
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    auto place = [&](const std::string& name, size_t size, int age) {
        std::ofstream(File(name)) << std::string(size, 'o');
        fs::last_write_time(File(name), old - std::chrono::hours(age));
    };
    place("Quindle_2019_07_10.log", 400, 5);
    place("notes.txt", 400, 5);               // not ours: never deleted
    place("Quindle.Protocol_2019_07_10.log", 400, 5);  // another logger's name
    place("Quindle_2019_07_11.log", 400, 4);
    place("Quindle_2019_07_12.log", 400, 3);
    place("Quindle_2019_07_13.log", 400, 2);
    logger.SetSizeLimits(Fraction(500, 1), Fraction(1000, 1));
    logger.Log(LogLevel::Error, "today");
    logger.RequestFileSwitch();
    logger.Log(LogLevel::Error, "pruned now");
    // Newest first: today's file, then 13 and 12 fill the limit; 11 and 10 go.
    EXPECT_EQ(FileNames(LogFolder()),
              (Texts{"Quindle.Protocol_2019_07_10.log", "Quindle_2019_07_12.log",
                     "Quindle_2019_07_13.log", "Quindle_2019_07_15.log", "notes.txt"}));
}

// Files that fill the total limit exactly stay, and with them the limit is
// reached: the next older file goes.
TEST_F(LogFileFixture, PruningAtExactlyTheTotalLimitKeepsNoFileMore) {
    const auto logAndSwitch = [](Logger& target) {
        target.Log(LogLevel::Error, "today");
        target.RequestFileSwitch();
        target.Log(LogLevel::Error, "pruned now");
    };
    // Today's file as it stands when the switch prunes: up to the line that
    // continues it. Measured on a run of its own, as the lines carry this
    // thread's id.
    uint64_t today = 0;
    {
        testsupport::TempFolder other;
        Logger measured;
        measured.SetClock(clock.Function());
        measured.SetLogsLocation(other.Path());
        measured.SetFileBaseName("Quindle");
        measured.SetLevel(LogLevel::Warning);
        measured.SetDescription("Quindle, version 1");
        logAndSwitch(measured);
        for (const std::string& line : logtest::ReadLines(other / "Quindle/Quindle_2019_07_15.log")) {
            today += line.size() + 1;
            if (logtest::TextOf(line).rfind("Logging continued from ", 0) == 0) break;
        }
    }
    fs::create_directories(LogFolder());
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    for (const int day : {12, 13, 14}) {
        const std::string name = "Quindle_2019_07_" + std::to_string(day) + ".log";
        std::ofstream(File(name)) << std::string(400, 'o');
        fs::last_write_time(File(name), old - std::chrono::hours(20 - day));
    }
    logger.SetSizeLimits(Fraction(500, 1), Fraction(static_cast<int64_t>(today) + 800, 1));
    logAndSwitch(logger);
    EXPECT_EQ(FileNames(LogFolder()),
              (Texts{"Quindle_2019_07_13.log", "Quindle_2019_07_14.log", "Quindle_2019_07_15.log"}));
}

TEST(LogFilePathTest, TheNewestFileWithoutTodaysDateGivesTodaysFirstName) {
    testsupport::TempFolder folder;
    Logger logger;
    logger.SetLogsLocation(folder.Path());
    auto File = [&](const std::string& name) { return folder / ("Quindle/" + name); };
    fs::create_directories(folder / "Quindle");
    std::ofstream(File("Quindle_2019_07_15.3.log")) << std::string(10, 'x');
    fs::last_write_time(File("Quindle_2019_07_15.3.log"),
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    std::ofstream(File("placed.log")) << "x";
    EXPECT_EQ(logger.BuildLogFilePath("Quindle", false, LogDate{2019, 7, 15}),
              File("Quindle_2019_07_15.log"));
    fs::remove(File("placed.log"));
    EXPECT_EQ(logger.BuildLogFilePath("Quindle", false, LogDate{2019, 7, 15}),
              File("Quindle_2019_07_15.3.log"));
    EXPECT_EQ(logger.BuildLogFilePath("Quindle", false, std::nullopt), File("Quindle.log"));
}

// A log folder that cannot be made or listed fails with the file-system
// helper's error and operation code, like every other file operation.
TEST(LogFilePathTest, FolderFailuresAreFileSystemErrors) {
    testsupport::TempFolder folder;
    std::ofstream(folder / "blocked") << "a file where a folder belongs";
    struct Case {
        std::string location;
        bool create;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {folder / "blocked", true, FileSystemHelper::Code::CheckPathExistence},
        {folder.Path(), false, FileSystemHelper::Code::ListDirectory},  // "blocked" is the base name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        Logger logger;
        logger.SetLogsLocation(c.location);
        try {
            logger.BuildLogFilePath("blocked", c.create, LogDate{2019, 7, 15});
            ADD_FAILURE() << "no failure";
        } catch (const FileSystemHelper::FileSystemError& failure) {
            EXPECT_EQ(failure.Code(), c.code) << failure.what();
            EXPECT_NE(std::string(failure.what()).find(folder / "blocked"), std::string::npos) << failure.what();
        }
    }
}

// A logger that may not create its folder learns once that the folder is
// missing and looks again only a second later: a record between costs no
// look (every HTTP request writes several to the "Protocol" logger).
TEST_F(LogFileFixture, WithoutCreateFolderNothingIsWrittenUntilTheFolderExists) {
    ScopedFakeClock steady;
    Logger protocol;
    protocol.SetClock(clock.Function());
    protocol.SetCreateFolder(false);
    protocol.SetLogsLocation(folder.Path());
    protocol.SetFileBaseName("Quindle.Protocol");
    protocol.SetLevel(LogLevel::Warning);
    protocol.Log(LogLevel::Error, "lost");
    EXPECT_FALSE(fs::exists(folder / "Quindle.Protocol"));
    fs::create_directory(folder / "Quindle.Protocol");
    const std::string file = folder / "Quindle.Protocol/Quindle.Protocol_2019_07_15.log";
    protocol.Log(LogLevel::Error, "not looked for");
    steady.Advance(999);
    protocol.Log(LogLevel::Error, "still not looked for");
    EXPECT_FALSE(fs::exists(file));
    steady.Advance(1);
    protocol.Log(LogLevel::Error, "kept");
    protocol.Log(LogLevel::Error, "kept too");
    EXPECT_EQ(TextsOf(file), (Texts{"kept", "kept too"}));
}

TEST_F(LogFileFixture, StoppedFileLoggingWritesNothingUntilResumed) {
    logger.Log(LogLevel::Error, "before");
    logger.StopFileLogging();
    logger.Log(LogLevel::Error, "while stopped");
    logger.ResumeFileLogging();
    logger.Log(LogLevel::Error, "after");
    EXPECT_EQ(TextsOf(File("Quindle_2019_07_15.log")),
              (Texts{"Logging started: Quindle, version 1", "before", "after"}));
}

TEST_F(LogFileFixture, SeveralWritersOfOneFileKeepTheirLinesWhole) {
    // Two loggers with their own descriptors on the same file stand for two
    // processes writing into the same folder.
    Logger second;
    Configure(second);
    constexpr int kLines = 400;
    auto write = [](Logger& target, char letter) {
        for (int i = 0; i < kLines; ++i) target.Log(LogLevel::Error, std::string(200, letter));
    };
    std::thread a(write, std::ref(logger), 'a');
    std::thread b(write, std::ref(second), 'b');
    a.join();
    b.join();
    int as = 0;
    int bs = 0;
    for (const std::string& text : TextsOf(File("Quindle_2019_07_15.log"))) {
        if (text == std::string(200, 'a')) ++as;
        else if (text == std::string(200, 'b')) ++bs;
        else EXPECT_EQ(text.rfind("Logging started: ", 0), 0u) << text;
    }
    EXPECT_EQ(as, kLines);
    EXPECT_EQ(bs, kLines);
}

TEST(LogFileNamesTest, NamesSequencesAndOwnFiles) {
    EXPECT_EQ(MakeLogFileName("Quindle", LogDate{2019, 7, 5}, 0), "Quindle_2019_07_05.log");
    EXPECT_EQ(MakeLogFileName("Quindle.Protocol", LogDate{2019, 7, 15}, 2),
              "Quindle.Protocol_2019_07_15.2.log");
    EXPECT_EQ(MakeLogFileName("Quindle", std::nullopt, 0), "Quindle.log");
    EXPECT_EQ(FormatLogFileDate(std::nullopt), "");

    const std::pair<std::string, int64_t> sequences[] = {
        {"/x/Quindle_2019_07_15.log", 0},   {"/x/Quindle_2019_07_15.12.log", 12},
        {"Quindle.Protocol_2019_07_15.log", 0}, {"Quindle_2019_07_15. 7.log", 7},
        {"Quindle_2019_07_15.-3.log", -3}, {"Quindle_2019_07_15.abc.log", 0}};
    for (const auto& [path, sequence] : sequences) EXPECT_EQ(ReadLogFileSequence(path), sequence) << path;

    const std::pair<std::string, bool> own[] = {
        {"Quindle_2019_07_15.log", true},  {"Quindle_2019_07_15.3.log", true},
        {"Quindle.log", true},             {"Quindle.4.log", true},
        {"Quindle.Protocol_2019_07_15.log", false}, {"Quindle_2019_07_15.txt", false},
        {"notes.log", false},              {"Quindle_2019_7_15.log", false},
        {"Quindle_2019_07_15.x.log", false}};
    for (const auto& [name, expected] : own) EXPECT_EQ(IsOwnLogFileName(name, "Quindle"), expected) << name;
}

TEST(LogSizeLimitsTest, TheTotalNeverEndsBelowTheSingleLimit) {
    constexpr int64_t MiB = 1048576;
    struct Case {
        int64_t single;
        int64_t total;
        int64_t expectedSingle;
        int64_t expectedTotal;
    };
    const Case cases[] = {
        {10 * MiB, 0, 10 * MiB, 50 * MiB},
        {80 * MiB, 0, 80 * MiB, 80 * MiB},
        {0, 2 * MiB, 2 * MiB, 2 * MiB},
        {0, 0, 5 * MiB, 50 * MiB},
        {-1, -5, 5 * MiB, 50 * MiB},
        {20 * MiB, 10 * MiB, 20 * MiB, 20 * MiB},
        {1 * MiB, 3 * MiB, 1 * MiB, 3 * MiB},
    };
    for (const Case& c : cases) {
        Logger logger;
        logger.SetSizeLimits(Fraction(c.single, 1), Fraction(c.total, 1));
        EXPECT_EQ(logger.GetSingleLogLimit().Whole(), c.expectedSingle) << c.single << "/" << c.total;
        EXPECT_EQ(logger.GetTotalLogsLimit().Whole(), c.expectedTotal) << c.single << "/" << c.total;
    }
}

}  // namespace
