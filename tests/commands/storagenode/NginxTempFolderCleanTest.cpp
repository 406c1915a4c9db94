// "nginx.temp-folder.clean" as the real program on a private nginx prefix.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/commands/storagenode/NginxFixtures.h"
#include "tests/commands/storagenode/PrivateInstallation.h"

namespace {

namespace fs = std::filesystem;

// Combines the private program installation with a private nginx prefix whose nginx.conf the
// command is pointed at.
class NginxTempFolderCleanTest : public PrivateInstallation {
protected:
    // Creates the file (and its folders) with the given age in seconds.
    void OldFile(const std::string& path, int64_t age) {
        fs::create_directories(fs::path(path).parent_path());
        WriteTestFile(path, "body");
        // The file is written first, then its times are moved back, because writing it would reset
        // them.
        AgeFile(path, age);
    }

    testsupport::ProgramResult Clean(bool clearAll = false) {
        std::vector<std::string> line = {"nginx.temp-folder.clean", "-nginx-config-path", m_nginx.Conf()};
        if (clearAll) line.push_back("-clear-all");
        return Run(line);
    }

    NginxPrefix m_nginx;
};

TEST_F(NginxTempFolderCleanTest, RemovesOnlyOldDigitNamedFiles) {
    // A folder name with a space, written quoted in the directive, so the command must honour
    // nginx's quoting.
    const std::string temp = m_nginx.Path() + "/body temp";
    m_nginx.WriteConf("  client_body_temp_path \"" + temp + "\";");
    // nginx itself accepts the configuration before the command reads it.
    ASSERT_EQ(m_nginx.Check(), "");
    struct Entry {
        std::string name;
        int64_t age;
        bool removedByDefault;
        bool removedByClearAll;
    };
    // By default only names of 10 or 11 digits more than a day old go: 86461 s goes, 86000 s
    // stays. -clear-all also takes younger ones, but never other names or files in subfolders.
    const Entry entries[] = {
        {"0000000001", 86401 + 60, true, true},
        {"0000000002", 86000, false, true},
        {"12345678901", 90000, true, true},
        {"123456789", 90000, false, false},
        {"123456789012", 90000, false, false},
        {"0000000003.tmp", 90000, false, false},
        {"a000000000", 90000, false, false},
        // Without levels, files of subfolders are nginx's no more.
        {"0000000004/0000000005", 90000, false, false},
    };
    for (const bool clearAll : {false, true}) {
        SCOPED_TRACE(clearAll ? "clear-all" : "default");
        // The files are recreated and re-aged on each pass, because the first pass removed some of
        // them.
        for (const Entry& entry : entries) OldFile(temp + "/" + entry.name, entry.age);
        const testsupport::ProgramResult result = Clean(clearAll);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "");
        for (const Entry& entry : entries) {
            const bool removed = clearAll ? entry.removedByClearAll : entry.removedByDefault;
            EXPECT_EQ(fs::exists(temp + "/" + entry.name), !removed) << entry.name;
        }
        EXPECT_TRUE(fs::is_directory(temp + "/0000000004"));
    }
}

TEST_F(NginxTempFolderCleanTest, ReadsTheActiveDirectiveWithItsLevels) {
    // A commented directive names another folder; the active one is
    // relative to the prefix and spreads files over two levels.
    const std::string decoy = m_scratch / "decoy";
    // The commented directive must be skipped. With levels 1 2, file 0000000457 sits in 7/45: its
    // last digit, then the two before it.
    m_nginx.WriteConf("  # client_body_temp_path " + decoy + ";\n  client_body_temp_path temp/body 1 2;");
    const std::string temp = m_nginx.Path() + "/temp/body";
    fs::create_directories(temp);
    // nginx itself finds the folder below its prefix.
    ASSERT_EQ(m_nginx.Check(), "");
    OldFile(decoy + "/0000000001", 90000);
    OldFile(temp + "/7/45/0000000457", 90000);
    OldFile(temp + "/3/12/0000000123", 100);
    // With levels set, files at the top of the folder are not where nginx puts them, so they stay.
    OldFile(temp + "/0000000009", 90000);  // not where nginx puts its files
    const testsupport::ProgramResult result = Clean();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(fs::exists(temp + "/7/45/0000000457"));
    EXPECT_TRUE(fs::exists(temp + "/3/12/0000000123"));
    EXPECT_TRUE(fs::exists(temp + "/0000000009"));
    EXPECT_TRUE(fs::exists(decoy + "/0000000001"));
}

TEST_F(NginxTempFolderCleanTest, RefusesFoldersThatAreNotNginxs) {
    struct Case {
        std::string folder;
        std::string errPart;
    };
    const Case cases[] = {
        {"/", "it is the root folder."},
        {m_storage.Path(), "it holds the storage root"},
        {m_storage.Path() + "/..", "it holds the storage root"},
    };
    // A file that qualifies by name and age lies in the storage root; no refused folder may lead
    // to its removal.
    OldFile(m_storage / "0000000001", 90000);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.folder);
        m_nginx.WriteConf("  client_body_temp_path " + testCase.folder + ";");
        const testsupport::ProgramResult result = Clean(true);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("Refusing to clean the nginx temporary folder '" + testCase.folder),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(testCase.errPart), std::string::npos) << result.err;
    }
    EXPECT_TRUE(fs::exists(m_storage / "0000000001"));
}

TEST_F(NginxTempFolderCleanTest, NothingToCleanIsNoFailure) {
    struct Case {
        std::string httpLines;  // empty: no nginx.conf at all
        std::string logPart;
    };
    const Case cases[] = {
        {"  client_body_temp_path missing/body;", "Directory '"},
        {"  client_max_body_size 0;", ""},
        {"", "Cannot read the nginx configuration '"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.httpLines);
        // The conf is removed each time, so an empty httpLines really means there is no
        // configuration file.
        fs::remove(m_nginx.Conf());
        if (!testCase.httpLines.empty()) m_nginx.WriteConf(testCase.httpLines);
        const testsupport::ProgramResult result = Clean();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        if (!testCase.logPart.empty()) {
            // The program logs below PROGRAMDATA, that is m_data, so every file there is searched.
            EXPECT_NE(AllFileText(m_data.Path()).find(testCase.logPart), std::string::npos);
        }
    }
    EXPECT_NE(AllFileText(m_data.Path()).find("/missing/body' does not exists!"), std::string::npos);
}

}  // namespace
