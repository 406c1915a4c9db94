#include <gtest/gtest.h>

#include "core/config/LogTarget.h"
#include "core/config/LoggingSettings.h"
#include "core/logging/LogLevel.h"
#include "core/logging/Logger.h"
#include "tests/core/logging/LogTestSupport.h"

namespace {

TEST(LogTargetTest, DefaultsAndDebugLimits) {
    const LogTarget warning(LogLevel::Warning);
    EXPECT_EQ(warning.programBaseName, GetProgramBaseName());
    EXPECT_EQ(warning.description.rfind(GetProgramBaseName() + ", version ", 0), 0u);
    EXPECT_TRUE(warning.createFolder);
    EXPECT_FALSE(warning.memorySink);
    EXPECT_TRUE(warning.fileLogging);
    EXPECT_EQ(warning.singleLogLimit.Whole(), 5 * kMebibyte);
    EXPECT_EQ(warning.totalLogsLimit.Whole(), 50 * kMebibyte);
    const LogTarget debug(LogLevel::Debug);
    EXPECT_EQ(debug.singleLogLimit.Whole(), 50 * kMebibyte);
    EXPECT_EQ(debug.totalLogsLimit.Whole(), 500 * kMebibyte);
}

TEST(LoggingSettingsTest, JoinWithDot) {
    EXPECT_EQ(JoinWithDot("a", "b"), "a.b");
    EXPECT_EQ(JoinWithDot("", "b"), "b");
    EXPECT_EQ(JoinWithDot("a", ""), "a");
    EXPECT_EQ(JoinWithDot("", ""), "");
}

TEST(LoggingSettingsTest, LevelAndLimitsFromTheSection) {
    struct Case {
        LoggingSection section;
        int32_t level;
        int64_t single;
        int64_t total;
    };
    const Case cases[] = {
        {{}, LogLevel::Warning, 5 * kMebibyte, 50 * kMebibyte},
        {{{"LoggingLevel", "Debug"}}, LogLevel::Debug, 50 * kMebibyte, 500 * kMebibyte},
        {{{"LoggingLevel", "Debug"}, {"SingleLogMaxSizeInMb", "10"}}, LogLevel::Debug, 10 * kMebibyte, 500 * kMebibyte},
        {{{"TotalLogsMaxSizeInMb", "3"}}, LogLevel::Warning, 3 * kMebibyte, 3 * kMebibyte},
        {{{"SingleLogMaxSizeInMb", "80"}}, LogLevel::Warning, 80 * kMebibyte, 80 * kMebibyte},
        {{{"LoggingLevel", "debug"}}, LogLevel::Warning, 5 * kMebibyte, 50 * kMebibyte},
        {{{"LoggingLevel", "Error"}, {"SingleLogMaxSizeInMb", "x7"}}, LogLevel::Error, 5 * kMebibyte, 50 * kMebibyte},
        {{{"SingleLogMaxSizeInMb", "7 MB"}}, LogLevel::Warning, 7 * kMebibyte, 50 * kMebibyte},
        {{{"TotalLogsMaxSizeInMb", "99999999999999999"}}, LogLevel::Warning, 5 * kMebibyte,
         (INT64_MAX / kMebibyte) * kMebibyte},
    };
    for (const Case& c : cases) {
        Logger logger;
        logger.SetLevel(LogLevel::Warning);
        ApplyLoggingSettings(logger, "", c.section);
        EXPECT_EQ(logger.GetLevel(), c.level);
        EXPECT_EQ(logger.GetSingleLogLimit().Whole(), c.single);
        EXPECT_EQ(logger.GetTotalLogsLimit().Whole(), c.total);
    }
    // Limits already away from the defaults are not raised by Debug.
    Logger custom;
    custom.SetSizeLimits(Fraction(7 * kMebibyte, 1), Fraction(70 * kMebibyte, 1));
    ApplyLoggingSettings(custom, "", {{"LoggingLevel", "Debug"}});
    EXPECT_EQ(custom.GetSingleLogLimit().Whole(), 7 * kMebibyte);
}

TEST(LoggingSettingsTest, KeysAreLookedUpWithProgramAndLoggerPrefixes) {
    const std::string program = GetProgramBaseName();
    struct Case {
        LoggingSection section;
        int32_t defaultLevel;
        int32_t protocolLevel;
    };
    const Case cases[] = {
        {{{program + ".Protocol.LoggingLevel", "Debug"}}, LogLevel::Warning, LogLevel::Debug},
        {{{"Protocol.LoggingLevel", "Debug"}}, LogLevel::Warning, LogLevel::Debug},
        {{{program + ".LoggingLevel", "Debug"}}, LogLevel::Debug, LogLevel::Debug},
        {{{"LoggingLevel", "Error"}, {"Protocol.LoggingLevel", "Debug"}}, LogLevel::Error, LogLevel::Debug},
        {{{"LoggingLevel", "Error"}, {program + ".LoggingLevel", "Log"}}, LogLevel::Log, LogLevel::Log},
        {{{"other.LoggingLevel", "Debug"}}, LogLevel::Warning, LogLevel::Warning},
    };
    for (const Case& c : cases) {
        Logger standard;
        Logger protocol;
        standard.SetLevel(LogLevel::Warning);
        protocol.SetLevel(LogLevel::Warning);
        ApplyLoggingSettings(standard, "", c.section);
        ApplyLoggingSettings(protocol, "Protocol", c.section);
        EXPECT_EQ(standard.GetLevel(), c.defaultLevel) << c.section.begin()->first;
        EXPECT_EQ(protocol.GetLevel(), c.protocolLevel) << c.section.begin()->first;
    }
}

TEST(LoggingSettingsTest, LocationRotationAndFiltersReachTheFile) {
    testsupport::TempFolder folder;
    Logger logger;
    logger.SetClock([] { return platform::LocalDateTime{2019, 7, 15, 8, 0, 0, 0}; });
    logger.SetFileBaseName("Quindle");
    logger.SetLevel(LogLevel::Warning);
    logger.SetInclusionFilter("old filter");
    ApplyLoggingSettings(logger, "", {{"LogsLocation", folder.Path()},
                                      {"ExternalLogRotation", "1"},
                                      {"ExclusionFilter", "skip"}});
    logger.Log(LogLevel::Error, "kept");
    logger.Log(LogLevel::Error, "skip me");
    // The absent inclusion key cleared the old filter.
    EXPECT_EQ(logtest::TextsOf(folder / "Quindle/Quindle.log"), (std::vector<std::string>{"kept"}));
}

TEST(LoggerConfigureTest, ConfigureAppliesTheTargetAndLogsTheStart) {
    testsupport::TempFolder folder;
    Logger logger;
    logger.SetClock([] { return platform::LocalDateTime{2019, 7, 15, 8, 0, 0, 0}; });
    logger.SetLogsLocation(folder.Path());
    LogTarget target(LogLevel::Warning);
    target.programBaseName = "Quindle";
    target.description = "Quindle, version 1";
    target.memorySink = true;
    Logger::Configure(logger, "Protocol", target, "");
    EXPECT_EQ(logger.GetLevel(), LogLevel::Warning);
    Logger::Configure(logger, "Protocol", target, "");
    target.description = "Quindle, version 2";
    Logger::Configure(logger, "Protocol", target, "");
    EXPECT_EQ(logtest::TextsOf(folder / "Quindle.Protocol/Quindle.Protocol_2019_07_15.log"),
              (std::vector<std::string>{"Logging started: Quindle, version 1",
                                        "Logging reconfigured: Quindle, version 2"}));
    std::ostringstream ring;
    logger.DumpMemorySink(ring);
    EXPECT_NE(ring.str().find("Logging reconfigured"), std::string::npos);
}

TEST(LoggerConfigureTest, WithoutCreateFolderAndWithoutFileLoggingNothingIsWritten) {
    testsupport::TempFolder folder;
    Logger protocol;
    protocol.SetLogsLocation(folder.Path());
    LogTarget target(LogLevel::Warning);
    target.createFolder = false;
    Logger::Configure(protocol, "Protocol", target, "");
    protocol.Log(LogLevel::Error, "lost");
    EXPECT_TRUE(logtest::FileNames(folder.Path()).empty());

    Logger silent;
    silent.SetLogsLocation(folder.Path());
    LogTarget quiet(LogLevel::Warning);
    quiet.fileLogging = false;
    Logger::Configure(silent, "", quiet, "");
    silent.Log(LogLevel::Error, "not written");
    EXPECT_EQ(logtest::FileNames(folder / GetProgramBaseName()), std::vector<std::string>{});
}

}  // namespace
