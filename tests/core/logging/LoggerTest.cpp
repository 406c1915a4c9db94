#include <gtest/gtest.h>

#include <sstream>

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/logging/Logger.h"
#include "tests/core/logging/LogTestSupport.h"

namespace {

using logtest::TextsOf;

struct ListenerCall {
    bool error;
    std::string errorText;
    int32_t code;
    std::optional<std::string> errorContext;
    std::string context1;
};

class RecordingListener : public ILoggerListener {
public:
    void OnErrorRecord(const std::string& c1, const std::string&, const std::string&,
                       const std::string& text, int32_t code,
                       const std::optional<std::string>& context) override {
        calls.push_back({true, text, code, context, c1});
    }
    void OnRecord(const std::string& c1, const std::string&, const std::string&) override {
        calls.push_back({false, "", 0, std::nullopt, c1});
    }
    std::vector<ListenerCall> calls;
};

// A logger writing into a temporary logs location at a fixed time, with a
// memory ring and a listener attached.
class LoggerFixture : public ::testing::Test {
protected:
    LoggerFixture() {
        logger.SetClock(clock.Function());
        logger.SetLogsLocation(folder.Path());
        logger.SetFileBaseName("Quindle");
        logger.SetListener(listener);
        logger.OpenMemorySink(Fraction(16 * 4096, 1));
    }
    std::string LogFile() const { return folder / "Quindle/Quindle_2019_07_15.log"; }
    std::string Ring() {
        std::ostringstream ring;
        logger.DumpMemorySink(ring);
        return ring.str();
    }

    testsupport::TempFolder folder;
    logtest::ManualClock clock;
    Logger logger;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(LoggerFixture, NothingIsWrittenBeforeALevelIsSet) {
    EXPECT_EQ(logger.GetLevel(), LogLevel::None);
    logger.Log(LogLevel::Error, "early");
    EXPECT_FALSE(std::filesystem::exists(folder / "Quindle"));
    // The ring takes every level 0 to 3 regardless of the threshold.
    EXPECT_NE(Ring().find("early"), std::string::npos);
    ASSERT_EQ(listener->calls.size(), 1u);
}

TEST_F(LoggerFixture, ThresholdAndFiltersDecideWhatReachesTheFile) {
    struct Case {
        int32_t threshold;
        std::string inclusion;
        std::string exclusion;
        int32_t level;
        std::string text;
        bool inFile;
        bool inRing;
    };
    const Case cases[] = {
        {LogLevel::Warning, "", "", LogLevel::Debug, "debug below threshold", false, true},
        {LogLevel::Warning, "", "", LogLevel::Warning, "warning at threshold", true, true},
        {LogLevel::Warning, "", "", LogLevel::None, "level none", false, false},
        {LogLevel::Debug, "", "secret", LogLevel::Log, "has secret inside", false, false},
        // At threshold Log the filters are not applied at all.
        {LogLevel::Log, "", "secret", LogLevel::Log, "log with secret", true, true},
        {LogLevel::Debug, "[Http]", "", LogLevel::Error, "no tag here", false, false},
        {LogLevel::Debug, "[Http]", "", LogLevel::Error, "[Http] tagged", true, true},
        {LogLevel::Debug, "[Http]", "", LogLevel::Error, "[http] wrong case", false, false},
    };
    for (const Case& c : cases) {
        logger.SetLevel(c.threshold);
        logger.SetInclusionFilter(c.inclusion);
        logger.SetExclusionFilter(c.exclusion);
        const size_t callsBefore = listener->calls.size();
        logger.Log(c.level, c.text);
        const std::vector<std::string> texts = TextsOf(LogFile());
        EXPECT_EQ(std::find(texts.begin(), texts.end(), c.text) != texts.end(), c.inFile) << c.text;
        EXPECT_EQ(Ring().find(c.text) != std::string::npos, c.inRing) << c.text;
        // The listener hears of every record, written or not.
        EXPECT_EQ(listener->calls.size(), callsBefore + 1) << c.text;
    }
}

TEST_F(LoggerFixture, ListenerGetsErrorsWithCodeAndContext) {
    logger.SetContextText1("ctx1");
    logger.Log(LogLevel::Error, "failed");
    logger.SetErrorContextText("");
    logger.Log(LogLevel::Error, "failed again");
    logger.Log(LogLevel::Warning, "warned");
    ASSERT_EQ(listener->calls.size(), 3u);
    EXPECT_TRUE(listener->calls[0].error);
    EXPECT_EQ(listener->calls[0].errorText, "failed");
    EXPECT_EQ(listener->calls[0].code, 101);
    EXPECT_EQ(listener->calls[0].context1, "ctx1");
    EXPECT_FALSE(listener->calls[0].errorContext.has_value());
    // An empty error context is still present once set.
    EXPECT_EQ(listener->calls[1].errorContext, std::optional<std::string>(""));
    EXPECT_FALSE(listener->calls[2].error);
}

TEST_F(LoggerFixture, DescriptionLogsStartedOnceThenReconfigured) {
    logger.SetLevel(LogLevel::Warning);
    logger.SetDescription("quindle, version 1");
    logger.SetDescription("quindle, version 1");
    logger.SetDescription("quindle, version 2");
    logger.SetDescription("");
    EXPECT_EQ(TextsOf(LogFile()), (std::vector<std::string>{"Logging started: quindle, version 1",
                                                            "Logging reconfigured: quindle, version 2"}));
}

TEST_F(LoggerFixture, LevelByNameIgnoresUnknownNames) {
    logger.SetLevel("Error");
    EXPECT_EQ(logger.GetLevel(), LogLevel::Error);
    for (const char* name : {"debug", "", "None", "Verbose"}) {
        logger.SetLevel(name);
        EXPECT_EQ(logger.GetLevel(), LogLevel::Error) << name;
    }
    logger.SetLevel(7);
    EXPECT_EQ(logger.GetLevel(), 7);
}

TEST_F(LoggerFixture, FinishedLineIsTheLastLine) {
    {
        Logger finishing;
        finishing.SetClock(clock.Function());
        finishing.SetLogsLocation(folder.Path());
        finishing.SetFileBaseName("Other");
        finishing.SetLevel(LogLevel::Warning);
        finishing.SetDescription("other, version 3");
        finishing.Log(LogLevel::Error, "work");
    }
    EXPECT_EQ(TextsOf(folder / "Other/Other_2019_07_15.log"),
              (std::vector<std::string>{"Logging started: other, version 3", "work",
                                        "Logging finished: other, version 3"}));
}

TEST(LogRecordTest, RecordsComposeAndCommitAtTheEndOfTheStatement) {
    logtest::DefaultLoggerCapture capture;
    OptionalValue<int32_t> absent;
    absent.Value() = 5;
    LogRecordStart(LogLevel::Warning) << "n=" << int32_t{-3} << " u=" << uint64_t{18446744073709551615u}
                                      << " opt=" << OptionalValue<int32_t>(42) << " absent=" << absent;
    LogRecordStartNone() << "never written";
    ASSERT_EQ(capture.Texts(),
              (std::vector<std::string>{"n=-3 u=18446744073709551615 opt=42 absent=5"}));
    EXPECT_EQ(capture.Records()[0].first, LogLevel::Warning);
}

TEST(LogRecordTest, AFailingLoggerIsReportedOnStandardErrorAndTheCallerGoesOn) {
    testsupport::TempFolder folder;
    // The logs location lies below a regular file, so the folder cannot be made.
    std::ofstream(folder / "file") << "x";
    Logger logger;
    logger.SetLogsLocation(folder / "file");
    logger.SetFileBaseName("Quindle");
    logger.SetLevel(LogLevel::Warning);
    testing::internal::CaptureStderr();
    { LogRecord(logger, LogLevel::Error) << "cannot be written"; }
    { LogRecord(logger, LogLevel::Error) << "nor this"; }
    const std::string err = testing::internal::GetCapturedStderr();
    // The logger gives up its file with one warning naming the folder.
    EXPECT_EQ(err, "Warning: Logging to a file is off, the log folder \"" + (folder / "file") +
                       "\" cannot be used: Failed to check path existence: Not a directory (" +
                       (folder / "file/Quindle") + ")\n");
}

TEST(LogRecordTest, AMovedFromRecordIsNotCommittedTwice) {
    logtest::DefaultLoggerCapture capture;
    {
        LogRecord record = LogRecordStart(LogLevel::Error);
        record << "once";
        LogRecord moved(std::move(record));
        EXPECT_EQ(LogRecordText(moved), "once");
        EXPECT_EQ(LogRecordText(record), "*StreamError*");
    }
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"once"}));
}

}  // namespace
