/*
 * Runs the built program against a configuration folder of its own and checks the config.parameter
 * get and set commands, the scramble command and branding-config.parameter.get through exit codes,
 * printed output and the exact file text left behind. Each test writes config.ini, and sometimes
 * the private file, before calling Run, which puts the program's path in front of the arguments.
 * SetUp must have placed the program in m_folder before any Run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/config/BrandingConfig.h"
#include "core/config/ConfigFile.h"
#include "core/config/IniFile.h"
#include "core/util/Scrambler.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// A private installation: the program linked in its own folder, so that
// its configuration files are the test's own.
class ConfigCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A link, not a copy: the sanitized program is half a gigabyte.
        std::error_code error;
        // The error_code overload keeps a failed link from throwing; only then is the program
        // copied, and that copy throws if it fails too.
        fs::create_hard_link(QUINDLE_BINARY, Binary(), error);
        if (error) fs::copy_file(QUINDLE_BINARY, Binary());
    }

    std::string Binary() const { return m_folder / "quindle"; }
    std::string Config() const { return m_folder / "config.ini"; }
    std::string Private() const { return m_folder / "storage_node_config.ini"; }

    testsupport::ProgramResult Run(std::vector<std::string> arguments) {
        // The program's own path becomes the first argument, so callers pass only the command and
        // its options.
        arguments.insert(arguments.begin(), Binary());
        return testsupport::RunProgram(arguments);
    }

    testsupport::TempFolder m_folder;
    testsupport::TempFolder m_scratch;
};

TEST_F(ConfigCommandsTest, SetThenGetCacheSize) {
    WriteTestFile(Config(), "[General]\nRootStoragePath=/srv/storage\n");
    testsupport::ProgramResult result =
        Run({"config.parameter.get", "-section", "Database", "-key", "CacheSize"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // With no Database section in the file, get prints the computed default, 130000, with no
    // trailing newline.
    EXPECT_EQ(result.out, "130000");

    result = Run({"config.parameter.set", "-section", "Database", "-key", "CacheSize", "-value", "4096"});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    result = Run({"config.parameter.get", "-section", "Database", "-key", "CacheSize"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "4096");
    EXPECT_EQ(testsupport::ReadTextFile(Config()),
              "[General]\nRootStoragePath=/srv/storage\n\n[Database]\nCacheSize=4096\n\n");
}

TEST_F(ConfigCommandsTest, SetStoresValuesAsGivenAndDuplicatesToPrivate) {
    WriteTestFile(Config(), "[General]\nRootStoragePath=/srv/storage\n");
    WriteTestFile(Private(), "[Other]\nx=1\n");
    testsupport::ProgramResult result = Run({"config.parameter.set", "-key", "Password", "-value", "pw"});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    result = Run({"config.parameter.set", "-key", "RootLiveBRPath", "-use-default-value", "-duplicate-to-private"});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // The default stored for RootLiveBRPath is built on RootStoragePath, so /srv/storage is its
    // prefix; -duplicate-to-private writes the same value into the private file under the key
    // shown below.
    const std::string live = "/srv/storage/br_21cc71bd-69fa-4140-82cd-b4c9983fa928";
    EXPECT_EQ(testsupport::ReadTextFile(Config()),
              "[General]\nRootStoragePath=/srv/storage\nPassword=pw\nRootLiveBRPath=" + live + "\n\n");
    EXPECT_EQ(testsupport::ReadTextFile(Private()),
              "[Other]\nx=1\n\n[General]\n%40%40LIVEBR_DIR%40%40=" + live + "\n\n");
}

TEST_F(ConfigCommandsTest, FailuresExitWithOneAndTheText) {
    const std::string original = "[General]\nRootStoragePath=/srv\n";
    WriteTestFile(Config(), original);
    struct Case {
        std::vector<std::string> arguments;
        std::string text;
    };
    // Each case is refused: a key with no computable default, a set with neither or both of -value
    // and -use-default-value, and a value holding a newline, which fails when the file is written.
    const std::vector<Case> cases = {
        {{"config.parameter.get", "-key", "Server"},
         "Failed to get default value for config parameter Server. Failed to calculate default value for "
         "\"Server\": Unsupported section:key pair"},
        {{"config.parameter.set", "-key", "A"}, "Failed to set config parameter A. Specify -value or -use-default-value"},
        {{"config.parameter.set", "-key", "A", "-value", "1", "-use-default-value"},
         "Failed to set config parameter A. Specify -value or -use-default-value"},
        {{"config.parameter.set", "-key", "A", "-value", "1\nInjected=2"},
         "Failed to set config parameter A. Failed to write configuration file: " + Config()},
    };
    for (const Case& c : cases) {
        const testsupport::ProgramResult result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.text;
        EXPECT_NE((result.out + result.err).find(c.text), std::string::npos) << result.out << result.err;
        // Checked after every case, so a refusal that still saved is caught at the case that
        // caused it.
        EXPECT_EQ(testsupport::ReadTextFile(Config()), original);
    }
    // The private step fails after config.ini was saved.
    const testsupport::ProgramResult result =
        Run({"config.parameter.set", "-key", "RootLiveBRPath", "-value", "/live", "-duplicate-to-private"});
    // No private file exists, so the duplicating step fails to read it; config.ini was already
    // saved, so after this failure the two files disagree.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE((result.out + result.err)
                  .find("Failed to set config parameter RootLiveBRPath. Failed to read configuration file: " +
                        Private()),
              std::string::npos);
    EXPECT_NE(testsupport::ReadTextFile(Config()).find("RootLiveBRPath=/live"), std::string::npos);

    fs::remove(Config());
    // With config.ini gone, set fails instead of creating a new file.
    const testsupport::ProgramResult missing = Run({"config.parameter.set", "-key", "A", "-value", "1"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(fs::exists(Config()));
}

TEST_F(ConfigCommandsTest, AMalformedFileIsNeitherReadNorRewritten) {
    const std::string broken = "[General]\nRootStoragePath=/srv\n\x02" "binary\n[Database]\nCacheSize=9\n";
    WriteTestFile(Config(), broken);
    const std::string reason = "Failed to read configuration file: " + Config();
    const std::vector<std::vector<std::string>> runs = {
        {"config.parameter.set", "-section", "Database", "-key", "CacheSize", "-value", "1"},
        {"config.parameter.get", "-section", "Database", "-key", "CacheSize"},
        {"dumps.clean"}};
    for (const std::vector<std::string>& arguments : runs) {
        const testsupport::ProgramResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 1) << arguments[0];
        EXPECT_EQ(testsupport::ReadTextFile(Config()), broken) << arguments[0];
        // dumps.clean must also fail on the broken file, but its message is not checked.
        if (arguments[0] != "dumps.clean") {
            EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
        }
    }
}

TEST_F(ConfigCommandsTest, ScramblePrintsAStoredForm) {
    const testsupport::ProgramResult result = Run({"scramble", "-data", "secret"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.back(), '\n');
    const std::string scrambled = result.out.substr(0, result.out.size() - 1);
    // The stored form comes in whole 32-character units; an empty input still yields one unit, so
    // 32 characters plus the newline give 33.
    EXPECT_EQ(scrambled.size() % 32, 0u);
    EXPECT_EQ(scrambled, ScrambleValue("secret"));
    const testsupport::ProgramResult empty = Run({"scramble", "-data", ""});
    EXPECT_EQ(empty.out.size(), 33u);

    WriteTestFile(Config(), "[General]\nPassword=" + scrambled + "\n");
    Settings settings;
    // Reading the section turns the stored form back into the plain value, so scramble's output is
    // what config.ini may hold for Password.
    ConfigFile::ReadSection("General", settings, Config());
    EXPECT_EQ(settings.GetEntry("Password").GetString(""), "secret");
}

TEST_F(ConfigCommandsTest, BrandingValueByKeyName) {
    testsupport::ProgramResult result = Run({"branding-config.parameter.get", "-key", "DnsResolverList"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "\n");  // no branding file

    // The branding file is written scrambled with the initial key, in the form the program reads.
    WriteTestFile(m_folder / "Backup.Branding.config",
                  BrandingConfig::Scramble("p001=P\np029=1.1.1.1 8.8.8.8\n", BrandingConfig::GetInitialKey()));
    // The key name is matched regardless of case.
    result = Run({"branding-config.parameter.get", "-key", "dnsRESOLVERlist"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "1.1.1.1 8.8.8.8\n");
    result = Run({"branding-config.parameter.get", "-key", "ProductName"});
    EXPECT_EQ(result.exitCode, 0);
    // A key the branding file lacks prints nothing, not even the newline printed when there is no
    // file.
    EXPECT_EQ(result.out, "");
}

}  // namespace
