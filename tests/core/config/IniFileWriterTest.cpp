#include "core/config/IniFile.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/util/FileSystemHelper.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/TextFile.h"

TEST(IniFileWriterTest, Layouts) {
    IniFile plain;
    plain.SetValue("General", "A", "1", true);
    plain.SetValue("General", "B", "2", true);
    std::ostringstream one;
    EXPECT_TRUE(plain.WriteTo(one));
    EXPECT_EQ(one.str(), "[General]\nA=1\nB=2\n\n");

    IniFile full;
    full.AddHeaderComment(" first");
    full.AddHeaderComment("second");
    full.AddSection("Empty");
    full.SetValue("Logging", "LoggingLevel", "Debug", true);
    full.AddSectionComment("Logging", " read with #");
    full.SetValue("Logging", "LoggingLevel", "Warning", false);
    full.SetValue("", "orphan", "x = y", true);
    std::ostringstream two;
    EXPECT_TRUE(full.WriteTo(two));
    EXPECT_EQ(two.str(),
              "; first\n;second\n\n"
              "[Empty]\n\n"
              "[Logging]\n; read with #\nLoggingLevel=Warning\n\n"
              "[]\norphan=x = y\n\n");

    std::ostringstream none;
    EXPECT_TRUE(IniFile().WriteTo(none));
    EXPECT_EQ(none.str(), "");
    EXPECT_FALSE(plain.SetValue("Missing", "k", "v", false));
    EXPECT_FALSE(plain.AddSectionComment("Missing", "c"));
}

TEST(IniFileWriterTest, AFailedStreamIsReported) {
    IniFile file;
    file.SetValue("S", "k", "v", true);
    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    EXPECT_FALSE(file.WriteTo(broken));

    testsupport::TempFolder folder;
    const auto stream = FileSystemHelper::OpenOutputFileStream(folder / "config.ini", std::ios::trunc);
    EXPECT_TRUE(file.WriteTo(*stream));
    stream->close();
    EXPECT_EQ(testsupport::ReadTextFile(folder / "config.ini"), "[S]\nk=v\n\n");
}
