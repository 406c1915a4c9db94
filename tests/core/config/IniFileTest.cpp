#include "core/config/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/logging/LogLevel.h"
#include "core/logging/Logger.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

struct LineCase {
    std::string line;
    std::string section;  // expected section holding the key (or "-" for none)
    std::string key;
    std::string value;
};

TEST(IniFileTest, KeyLinesParseAsDocumented) {
    const std::vector<LineCase> cases = {
        {"key = value", "S", "key", "value"},
        {"a=b=c", "S", "a", "b=c"},
        {"=v", "S", "", "v"},
        {"key=value ; note", "S", "key", "value ; note"},
        {"key=v\xC3\xA4lue", "S", "key", "v\xC3\xA4lue"},
    };
    for (const LineCase& c : cases) {
        testsupport::TempFolder folder;
        WriteTestFile(folder / "t.ini", "[S]\n" + c.line + "\n");
        IniFile ini(folder / "t.ini");
        ASSERT_TRUE(ini.Load()) << c.line;
        EXPECT_EQ(ini.GetKeyCount("S"), 1) << c.line;
        EXPECT_EQ(ini.GetKeyNameAt("S", 0), c.key) << c.line;
        EXPECT_EQ(ini.GetValue("S", c.key, "<none>"), c.value) << c.line;
    }
}

TEST(IniFileTest, HeaderLinesParseAsDocumented) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"[ General ]", {"Z", " General "}},
        {"x[Sec]y", {"Z", "Sec"}},
        {"[a]b]", {"Z", "a]b"}},
        {"[Sec", {"Z"}},
        {"][", {"Z"}},
        {"[]", {"Z", ""}},
        {"text ; note", {"Z"}},
    };
    for (const auto& [line, sections] : cases) {
        testsupport::TempFolder folder;
        WriteTestFile(folder / "t.ini", "[Z]\n" + line + "\n");
        IniFile ini(folder / "t.ini");
        ASSERT_TRUE(ini.Load()) << line;
        ASSERT_EQ(ini.GetSectionCount(), static_cast<int>(sections.size())) << line;
        for (size_t i = 0; i < sections.size(); ++i) {
            EXPECT_EQ(ini.GetSectionNameAt(static_cast<int>(i)), sections[i]) << line;
        }
    }
}

TEST(IniFileTest, CanonicalSaveMovesCommentsAndUsesLf) {
    testsupport::TempFolder folder;
    const std::string path = folder / "t.ini";
    WriteTestFile(path, "#c1\r\n\r\n[S]\r\nk = v\r\n#c2\r\ntext ; note\r\n[S]\r\nk=last\r\nj=2\r\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.GetValue("S", "k", ""), "last");  // no CR left in values
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(testsupport::ReadTextFile(path), ";c1\n\n[S]\n;c2\n; note\nk=last\nj=2\n\n");
}

TEST(IniFileTest, KeysBeforeAnySectionGoToTheEmptySection) {
    testsupport::TempFolder folder;
    const std::string path = folder / "t.ini";
    WriteTestFile(path, ";only\nk=v\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.GetValue("", "k", ""), "v");
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(testsupport::ReadTextFile(path), ";only\n\n[]\nk=v\n\n");
}

TEST(IniFileTest, LoadFailures) {
    testsupport::TempFolder folder;
    EXPECT_FALSE(IniFile(folder / "missing.ini").Load());

    WriteTestFile(folder / "nosection.ini", ";just a comment\n");
    EXPECT_FALSE(IniFile(folder / "nosection.ini").Load());

    WriteTestFile(folder / "control.ini", "[S]\na=1\n\x01oops\nb=2\n");
    IniFile control(folder / "control.ini");
    std::vector<std::string> logged;
    Logger& logger = dynamic_cast<Logger&>(DefaultLogger());
    logger.SetLevel(LogLevel::Debug);
    logger.SetSink([&logged](int32_t, const std::string& text) { logged.push_back(text); });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(control.Load());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    logger.SetSink(nullptr);
    logger.SetLevel(LogLevel::None);
    // A command's output stays clean: the reason goes to the log and standard error.
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "Failing on char 1 in line 3 of " + (folder / "control.ini") + "\n");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Failing on char 1 in line 3 of " + (folder / "control.ini")), std::string::npos)
        << logged[0];
    EXPECT_EQ(control.GetValue("S", "a", ""), "1");  // what came before stays
    EXPECT_EQ(control.GetValue("S", "b", "none"), "none");
}

TEST(IniFileTest, ByteOrderMarkAtStartIsSkipped) {
    testsupport::TempFolder folder;
    WriteTestFile(folder / "bom.ini", "\xEF\xBB\xBF[S]\r\nk=v\r\n");
    IniFile ini(folder / "bom.ini");
    EXPECT_TRUE(ini.Load());
    EXPECT_EQ(ini.GetValue("S", "k", ""), "v");
}

TEST(IniFileTest, SetValueCreateRules) {
    IniFile ini("/nonexistent/t.ini");
    EXPECT_FALSE(ini.SetValue("S", "k", "v", false));
    EXPECT_EQ(ini.GetSectionCount(), 0);
    EXPECT_TRUE(ini.SetValue("S", "k", "v", true));
    EXPECT_FALSE(ini.SetValue("S", "other", "v", false));
    EXPECT_TRUE(ini.SetValue("S", "k", "w", false));
    EXPECT_TRUE(ini.SetValue("T", "x", "y", true));
    EXPECT_EQ(ini.GetValue("S", "k", ""), "w");
    EXPECT_EQ(ini.GetSectionNameAt(1), "T");
    EXPECT_EQ(ini.FindKey(7, "k"), -1);
    EXPECT_EQ(ini.GetValueAt(0, 5, "d"), "d");
}

TEST(IniFileTest, SaveCreatesWithModeAndKeepsExistingMode) {
    namespace fs = std::filesystem;
    testsupport::TempFolder folder;
    const std::string path = folder / "new.ini";
    IniFile created(path);
    created.SetNewFileMode(0600);
    created.SetValue("S", "k", " padded ", true);
    ASSERT_TRUE(created.Save());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(testsupport::ReadTextFile(path), "[S]\nk= padded \n\n");

    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    IniFile again(path);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetValue("S", "k", ""), "padded");
    again.SetValue("S", "k", "2", true);
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST(IniFileTest, LineBreaksAreRefusedAndTheFileIsKept) {
    testsupport::TempFolder folder;
    const std::string path = folder / "t.ini";
    WriteTestFile(path, "[S]\nk=v\n");
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"k", "v\nInjected=1"}, {"a\rb", "v"}}) {
        IniFile ini(path);
        ASSERT_TRUE(ini.Load());
        ini.SetValue("S", key, value, true);
        EXPECT_FALSE(ini.Save());
        EXPECT_EQ(testsupport::ReadTextFile(path), "[S]\nk=v\n");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(IniFileTest, SaveIntoMissingFolderFailsCleanly) {
    testsupport::TempFolder folder;
    IniFile ini(folder / "no/such/t.ini");
    ini.SetValue("S", "k", "v", true);
    EXPECT_FALSE(ini.Save());
}

}  // namespace

namespace {

TEST(IniFileTest, WriteToAStream) {
    IniFile file;
    file.AddHeaderComment(" first");
    file.SetValue("S", "k", "v", true);
    std::ostringstream good;
    EXPECT_TRUE(file.WriteTo(good));
    EXPECT_EQ(good.str(), "; first\n\n[S]\nk=v\n\n");
    std::ostringstream broken;
    broken.setstate(std::ios::badbit);
    EXPECT_FALSE(file.WriteTo(broken));
}

}  // namespace
