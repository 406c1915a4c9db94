#include "core/config/LoggingSectionSource.h"

#include <gtest/gtest.h>

#include <string>

#include "core/config/ConfigFile.h"
#include "core/logging/LogLevel.h"
#include "core/config/LogTarget.h"
#include "core/logging/Logger.h"
#include "core/config/LoggingSettings.h"
#include "tests/core/util/FileTestSupport.h"

namespace {

constexpr int64_t MiB = 1048576;

class LoggingSectionTest : public ::testing::Test {
protected:
    void SetUp() override { ConfigFile::SetProgramFolderForTesting(m_folder.Path()); }
    void TearDown() override { ConfigFile::SetProgramFolderForTesting(""); }

    std::string Config() const { return m_folder / "config.ini"; }

    // A logger configured like the program's loggers, without files.
    static void Configure(Logger& logger, const std::string& name, const std::string& path) {
        LogTarget target(LogLevel::Warning);
        target.fileLogging = false;
        target.createFolder = false;
        Logger::Configure(logger, name, target, path);
    }

    testsupport::TempFolder m_folder;
};

TEST_F(LoggingSectionTest, ValuesComeFromTheLoggingSectionOnly) {
    const std::string program = GetProgramBaseName();
    WriteTestFile(Config(), "\xEF\xBB\xBF[General]\r\nLoggingLevel=Log\r\n"
                            "[Logging]\r\nLoggingLevel=Error\r\nProtocol.LoggingLevel=Debug\r\n"
                            "SingleLogMaxSizeInMb=20\r\n" + program + ".Protocol.InclusionFilter=keep\r\n");
    EXPECT_EQ(ReadLoggingSectionValues(Config()),
              (LoggingSection{{"LoggingLevel", "Error"},
                              {"Protocol.LoggingLevel", "Debug"},
                              {"SingleLogMaxSizeInMb", "20"},
                              {program + ".Protocol.InclusionFilter", "keep"}}));

    // An empty path is the program folder's config.ini.
    Logger standard;
    Logger protocol;
    Configure(standard, "", "");
    Configure(protocol, "Protocol", "");
    EXPECT_EQ(standard.GetLevel(), LogLevel::Error);
    EXPECT_EQ(standard.GetSingleLogLimit().Whole(), 20 * MiB);
    EXPECT_EQ(standard.GetTotalLogsLimit().Whole(), 50 * MiB);
    EXPECT_EQ(protocol.GetLevel(), LogLevel::Debug);
    EXPECT_EQ(protocol.GetSingleLogLimit().Whole(), 20 * MiB);
    EXPECT_EQ(protocol.GetTotalLogsLimit().Whole(), 500 * MiB);
}

TEST_F(LoggingSectionTest, MissingOrBrokenFilesLeaveTheTarget) {
    const std::string cases[] = {"", "\x01[Logging]\nLoggingLevel=Error\n", "[Other]\nLoggingLevel=Error\n"};
    for (const std::string& content : cases) {
        std::filesystem::remove(Config());
        if (!content.empty()) WriteTestFile(Config(), content);
        EXPECT_TRUE(ReadLoggingSectionValues(Config()).empty());
        Logger logger;
        Configure(logger, "", Config());
        EXPECT_EQ(logger.GetLevel(), LogLevel::Warning);
        EXPECT_EQ(logger.GetSingleLogLimit().Whole(), 5 * MiB);
    }
    // A folder where the file should be.
    std::filesystem::create_directory(m_folder / "folder.ini");
    EXPECT_TRUE(ReadLoggingSectionValues(m_folder / "folder.ini").empty());
}

}  // namespace
