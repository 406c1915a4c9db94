/*
 * Tests for the product folder functions. They cover composing the data folder from branding
 * values, deriving the data, logs, storage and program folders from PROGRAMDATA, and choosing a
 * temporary folder from TMP, TEMP or TMPDIR with a fallback to the data folder's Temp. They also
 * cover non-ASCII detection. EnvironmentFixture saves each variable the first time a test sets it
 * and restores them all on destruction, so every test leaves the process environment as it found
 * it. Log captures record the warnings that the folder code writes, so each case checks both the
 * path and the exact log lines.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/config/ProgramFolders.h"
#include "core/logging/LogLevel.h"
#include "core/util/ProductFolders.h"
#include "platform/ProgramFolder.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/support/AssertionRecorder.h"

namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class EnvironmentFixture : public ::testing::Test {
protected:
    // Each saved variable is restored: those that had a value get it back, and those that were
    // absent are unset again.
    ~EnvironmentFixture() override {
        for (const auto& [name, value] : m_saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const std::optional<std::string>& value) {
        // Only the first Set of a name records the old value. Later Sets in the same test would
        // otherwise overwrite the saved value with one the test itself set.
        if (m_saved.find(name) == m_saved.end()) {
            const char* old = std::getenv(name.c_str());
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // A nullopt value means the variable is unset rather than set to an empty string.
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
    // TEMP and TMPDIR are cleared so that only TMP can supply the path, because the code under
    // test takes the first of the three that is set and not empty.
    void SetTemporary(const std::optional<std::string>& tmp) {
        Set("TMP", tmp);
        Set("TEMP", std::nullopt);
        Set("TMPDIR", std::nullopt);
    }

    testsupport::TempFolder folder;

private:
    // nullopt here marks a variable that did not exist before the test.
    std::map<std::string, std::optional<std::string>> m_saved;
};

TEST(ProductFoldersTest, CompanyAndProductNamesFromBranding) {
    using Values = std::map<int, std::string>;
    struct Case {
        Values values;
        std::string expected;
    };
    // The cases show the following behaviour. Branding number 1 gives the product folder and 2 the
    // company folder. A non-empty 30 replaces 2 as the company folder, and an empty 30 is ignored.
    // Missing entries fall back to UnknownCompany and UnknownProduct.
    const Case cases[] = {
        {{}, "/base/UnknownCompany/UnknownProduct"},
        {{{1, "Vault"}, {2, "Acme"}}, "/base/Acme/Vault"},
        {{{1, "Vault"}, {2, "Acme"}, {30, "AcmeFolder"}}, "/base/AcmeFolder/Vault"},
        {{{2, "Acme"}, {30, ""}}, "/base/Acme/UnknownProduct"},
        // An empty company name puts the product folder directly in the base.
        {{{2, ""}, {1, "Vault"}}, "/base/Vault"},
    };
    for (const Case& c : cases) {
        // Numbers absent from the case's map return nullopt, as if the branding had no such entry.
        const BrandingLookup lookup = [&c](int number) -> std::optional<std::string> {
            const auto found = c.values.find(number);
            if (found == c.values.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(ComposeDataFolder("/base", lookup), c.expected);
    }
}

TEST_F(EnvironmentFixture, DataAndLogsFoldersFollowTheCommonApplicationDataFolder) {
    // With PROGRAMDATA unset, the common folder defaults to /var/lib.
    Set("PROGRAMDATA", std::nullopt);
    EXPECT_EQ(GetDataFolder(), "/var/lib/UnknownCompany/UnknownProduct");
    Set("PROGRAMDATA", "relative/folder");  // never a folder that depends on where we run
    // A relative value is rejected and the /var/lib default is used instead.
    EXPECT_EQ(GetCommonAppDataFolder(), "/var/lib");
    // A value that holds non-ASCII bytes is not used either; the expected data folder then comes
    // from /ProgramData.
    Set("PROGRAMDATA", folder / "d\xC3\xA4ten");
    EXPECT_EQ(GetDataFolder(), "/ProgramData/UnknownCompany/UnknownProduct");
    // From here on every derived folder lies inside the test's own temporary folder.
    Set("PROGRAMDATA", folder.Path());
    EXPECT_EQ(GetDataFolderText(), folder / "UnknownCompany/UnknownProduct");
    EXPECT_EQ(GetLogsFolder(), folder / "UnknownCompany/UnknownProduct/logs");
    EXPECT_EQ(GetLogsFolderPath(), GetLogsFolder());
    EXPECT_EQ(GetSpecialFolderText(DataFolder), GetDataFolderText());
    EXPECT_EQ(GetSpecialFolderText(ProgramFolder), GetProgramFolder());
    EXPECT_EQ(GetProgramFolder(), platform::ProgramFolder());
    EXPECT_EQ(GetDefaultBrandingFilePath(), GetProgramFolder() + "/Backup.Branding.config");

    // With false the storage path is only computed. With true the folder is created, and calling
    // again with true on the existing folder returns the same path.
    const std::string storage = GetLocalStorageFolder("seed", false);
    EXPECT_EQ(storage, folder / "UnknownCompany/UnknownProduct/storage/seed");
    EXPECT_FALSE(fs::exists(storage));
    EXPECT_EQ(GetLocalStorageFolder("seed", true), storage);
    EXPECT_TRUE(fs::is_directory(storage));
    EXPECT_EQ(GetLocalStorageFolder("seed", true), storage);
}

TEST(ProductFoldersTest, AnUnknownSpecialFolderKindIsAnAssertion) {
    testsupport::AssertionRecorder assertions;
    // The unhandled kind yields an empty string, and the recorder captures the failed assertion's
    // expression text.
    EXPECT_EQ(GetSpecialFolder(2), "");
    EXPECT_EQ(assertions.Expressions(),
              (std::vector<std::string>{"!\"Unknown special directory location\""}));
}

TEST_F(EnvironmentFixture, TemporaryFolderFromTheEnvironmentOrTheDataFolder) {
    logtest::DefaultLoggerCapture capture(1);
    Set("PROGRAMDATA", folder.Path());
    fs::create_directory(folder / "tmp");
    const std::string dataTemp = folder / "UnknownCompany/UnknownProduct/Temp";
    const std::string warningStart = "Path in TMP variable is incorrect: ";
    const std::string fallBack =
        "Problem encountered during processing of TEMP path. Possible wrong TMP variable. "
        "Using application's program data as temp folder.";

    // The trailing "/./" is normalised away, and a usable folder logs nothing.
    SetTemporary(folder / "tmp/./");
    EXPECT_EQ(GetTemporaryFolderPath(false), folder / "tmp");
    EXPECT_TRUE(capture.Texts().empty());

    // The whole value is tried first; that fails and logs one warning, after which the value is
    // split on ';' and the existing part folder/tmp is used.
    SetTemporary(folder / "missing" + ";" + folder / "tmp");
    EXPECT_EQ(GetTemporaryFolderPath(true), folder / "tmp");
    ASSERT_EQ(capture.Texts().size(), 1u);
    EXPECT_EQ(capture.Texts()[0],
              warningStart + "No such file or directory" +
                  "Trying to use \";\" symbol as separator and parse TMP by parts...");

    // No part exists, so two more lines are logged, the warning and the fallback notice, for three
    // in total. The result is the data folder's Temp.
    SetTemporary(folder / "missing");
    EXPECT_EQ(GetTemporaryFolderPath(false), dataTemp);
    ASSERT_EQ(capture.Texts().size(), 3u);
    EXPECT_EQ(capture.Texts()[2], fallBack);

    // GetTemporaryFolderPath does not create the fallback folder; GetTemporaryFolder does.
    EXPECT_FALSE(fs::exists(dataTemp));
    EXPECT_EQ(GetTemporaryFolder(), dataTemp);
    EXPECT_TRUE(fs::is_directory(dataTemp));

    // With all three variables unset, /tmp is used. It is compared in canonical form because /tmp
    // may itself be a link.
    SetTemporary(std::nullopt);
    EXPECT_EQ(GetTemporaryFolderPath(false), fs::canonical("/tmp").string());
}

// The warnings name the variable the path came from: the first of TMP,
// TEMP and TMPDIR that is set and not empty.
TEST_F(EnvironmentFixture, AnUnusableTemporaryFolderNamesItsVariable) {
    Set("PROGRAMDATA", folder.Path());
    const std::string missing = folder / "missing";
    struct Case {
        std::optional<std::string> tmp;
        std::optional<std::string> temp;
        std::optional<std::string> tmpdir;
        const char* named;
    };
    // An empty string counts as unset. In the fourth case TEMP is therefore named, and the valid
    // TMPDIR is never reached.
    const Case cases[] = {
        {missing, std::nullopt, std::nullopt, "TMP"},
        {std::nullopt, missing, std::nullopt, "TEMP"},
        {std::nullopt, std::nullopt, missing, "TMPDIR"},
        {std::string(), missing, folder.Path(), "TEMP"},
        {std::nullopt, std::string(), missing, "TMPDIR"},
    };
    for (const Case& c : cases) {
        const std::string named = c.named;
        SCOPED_TRACE(named);
        // Each case sets all three variables, so values left over from the previous case cannot
        // leak into it.
        Set("TMP", c.tmp);
        Set("TEMP", c.temp);
        Set("TMPDIR", c.tmpdir);
        // A fresh capture per case makes the expected list exactly that case's two lines.
        logtest::DefaultLoggerCapture capture(1);
        EXPECT_EQ(GetTemporaryFolderPath(false), folder / "UnknownCompany/UnknownProduct/Temp");
        EXPECT_EQ(capture.Texts(),
                  (std::vector<std::string>{
                      "Path in " + named + " variable is incorrect: No such file or directoryTrying to use \";\" "
                      "symbol as separator and parse " + named + " by parts...",
                      "Problem encountered during processing of TEMP path. Possible wrong " + named +
                          " variable. Using application's program data as temp folder."}));
    }
}

// A temporary folder whose resolved name holds a character outside 7-bit
// ASCII is not used: the data folder's Temp folder is, with one Warning.
TEST_F(EnvironmentFixture, ATemporaryFolderWithANonAsciiNameGivesTheDataFoldersTemp) {
    Set("PROGRAMDATA", folder.Path());
    const std::string accented = folder / "t\xc3\xa9mp";
    fs::create_directory(accented);
    fs::create_directory(folder / "plain");
    // The link's own name is ASCII, but its resolved target is not, so the link is rejected too.
    fs::create_directory_symlink(accented, folder / "link");
    const std::string dataTemp = folder / "UnknownCompany/UnknownProduct/Temp";
    const std::string incorrect =
        "Path in TMP variable is incorrect: No such file or directoryTrying to use \";\" symbol as separator and "
        "parse TMP by parts...";
    const std::string fallBack =
        "Problem encountered during processing of TEMP path. Possible wrong TMP variable. "
        "Using application's program data as temp folder.";
    struct Case {
        const char* name;
        std::string tmp;
        std::vector<std::string> warnings;
    };
    // A non-ASCII folder that exists logs only the fallback line, while a missing part also logs
    // the "incorrect" line. In the ';' case the search stops at the first existing part, the
    // non-ASCII one, so the plain third part is never used.
    const Case cases[] = {
        {"an existing folder", accented, {fallBack}},
        {"a link to it", folder / "link", {fallBack}},
        {"the first part that exists", folder / "missing" + ";" + accented + ";" + folder / "plain",
         {incorrect, fallBack}},
        {"a missing folder", folder / "missing", {incorrect, fallBack}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTemporary(c.tmp);
        logtest::DefaultLoggerCapture capture(1);
        EXPECT_EQ(GetTemporaryFolderPath(false), dataTemp);
        std::vector<std::pair<int32_t, std::string>> expected;
        // Both kinds of line are expected at Warning level.
        for (const std::string& warning : c.warnings) expected.emplace_back(LogLevel::Warning, warning);
        EXPECT_EQ(capture.Records(), expected);
    }
    // GetTemporaryFolder falls back in the same way and creates the data Temp folder, putting
    // nothing in the rejected folder.
    SetTemporary(accented);
    EXPECT_EQ(GetTemporaryFolder(), dataTemp);
    EXPECT_TRUE(fs::is_directory(dataTemp));
    EXPECT_TRUE(fs::is_empty(accented));
}

TEST(ProductFoldersTest, NonAsciiDetection) {
    EXPECT_FALSE(HasNonAsciiCharacters("/var/lib/Acme"));
    EXPECT_TRUE(HasNonAsciiCharacters("/var/lib/Acm\xc3\xa9"));
    // Empty text reports no non-ASCII characters.
    EXPECT_FALSE(HasNonAsciiCharacters(""));
}

}  // namespace
