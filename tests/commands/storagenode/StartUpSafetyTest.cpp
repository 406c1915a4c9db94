#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config/BrandingConfig.h"
#include "tests/commands/storagenode/PrivateInstallation.h"
#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {

const char kStartUpSafetyFileLogOff[] = "Warning: Logging to a file is off, the log folder \"";

using StartUpSafetyTest = PrivateInstallation;

// A log folder that cannot be used costs the file log, not the command:
// one warning names the folder, and the setting can be repaired.
TEST_F(StartUpSafetyTest, AnUnusableLogFolderDoesNotStopTheCommands) {
    const std::string aFile = m_scratch / "plain-file";
    WriteTestFile(aFile, "x");
    struct Case {
        std::string logsLocation;
        std::string shownFolder;
    };
    const std::vector<Case> cases = {
        {"/proc/nonexistent", "/proc/nonexistent"},
        {aFile, aFile},
        {aFile + "/below", aFile + "/below"},
    };
    const std::string repaired = m_scratch / "logs";
    for (const Case& c : cases) {
        WriteTestFile(Config(), "[General]\nRootStoragePath=/srv\n\n[Logging]\nLogsLocation=" + c.logsLocation + "\n");
        // "-version" ends before any command; the second run has a reading
        // command, the command that repairs the setting for the next start,
        // and help.
        for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
                 {"-version"},
                 {"config.parameter.get", "-section", "Database", "-key", "CacheSize", "config.parameter.set",
                  "-section", "Logging", "-key", "LogsLocation", "-value", repaired, "help"}}) {
            const testsupport::ProgramResult result = Run(arguments);
            EXPECT_EQ(result.exitCode, 0) << arguments[0] << ": " << result.err;
            EXPECT_EQ(CountOf(result.err, kStartUpSafetyFileLogOff), 1u) << arguments[0] << ": " << result.err;
            EXPECT_NE(result.err.find(kStartUpSafetyFileLogOff + c.shownFolder + "\""), std::string::npos) << result.err;
        }
        const testsupport::ProgramResult after = Run({"-version"});
        EXPECT_EQ(after.exitCode, 0);
        EXPECT_EQ(after.err, "");
        EXPECT_TRUE(fs::exists(repaired + "/quindle"));
    }
}

// A configuration line that starts with an unprintable byte stops the
// reading of the file; standard error says which file and which line.
TEST_F(StartUpSafetyTest, AnUnreadableConfigurationLineNamesTheFileAndLine) {
    WriteTestFile(Config(), "[General]\nRootStoragePath=/srv\n\n[Logging]\n\x01oops\nLogLevel=Debug\n");
    const testsupport::ProgramResult result = Run({"-version"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("Failing on char 1 in line 5 of " + Config() + "\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("Failing on char"), std::string::npos) << result.out;
}

TEST_F(StartUpSafetyTest, ADataFolderThatCannotBeCreatedDoesNotStopTheCommands) {
    // PROGRAMDATA names a file: no data folder can be made below it.
    const std::string aFile = m_scratch / "programdata-file";
    WriteTestFile(aFile, "x");
    ::setenv("PROGRAMDATA", aFile.c_str(), 1);
    testsupport::ProgramResult result =
        Run({"config.parameter.get", "-section", "Database", "-key", "CacheSize"});
    ::setenv("PROGRAMDATA", m_data.Path().c_str(), 1);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "130000");
    EXPECT_EQ(CountOf(result.err, kStartUpSafetyFileLogOff), 1u) << result.err;

    // A monitoring user without write access to the data folder.
    result = RunAsNobody({"config.parameter.get", "-section", "Database", "-key", "CacheSize"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "130000");
    EXPECT_EQ(CountOf(result.err, kStartUpSafetyFileLogOff), 1u) << result.err;
    EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << result.err;
}

// A run for each pair of damage and secret argument: a suite of its own,
// so that it runs beside the other start-up cases.
class SecretArgumentMaskingTest : public StartUpSafetyTest {};

// Secrets given scrambled on the command line never appear in an error or
// a log, whatever is wrong with the key material.
TEST_F(SecretArgumentMaskingTest, SecretArgumentsAreMaskedInErrors) {
    const std::string secret = "S3cretPassw0rd";
    const std::vector<std::vector<std::string>> commands = {
        {"cloud", "-password", secret},
        {"cloud", "-http-password", secret},
        {"cloud", "-user", secret},
        {"cloud", "-partner", secret},
        {"cloud", "-http-user", secret},
        {"cloud.storage.node.add", "-node-name", "n", "-node-family", "f", "-node-user", "u", "-node-password",
         secret, "-node-host", "h", "-node-path", "p", "-node-gateway-host", "g"},
        {"cloud.storage.node.info.update", "-node-name", "n", "-node-password", secret},
    };
    struct Damage {
        std::string name;
        std::string text;  // empty: secure_config.ini is a folder
    };
    const std::vector<Damage> damages = {
        {"line without =", "[KeyMaterial]\nScramblerMarker\n"},
        {"bad salt", "[KeyMaterial]\nScramblerSigningSalt=0011\n"},
        {"odd digits", "[KeyMaterial]\nScramblerKeyText=ABC\n"},
        {"folder", ""},
    };
    for (const Damage& damage : damages) {
        fs::remove_all(SecureConfig());
        if (damage.text.empty()) {
            fs::create_directory(SecureConfig());
        } else {
            WriteTestFile(SecureConfig(), damage.text);
        }
        for (const std::vector<std::string>& arguments : commands) {
            const testsupport::ProgramResult result = Run(arguments);
            EXPECT_EQ(result.exitCode, 1) << damage.name << " " << arguments[0];
            EXPECT_EQ((result.out + result.err).find(secret), std::string::npos)
                << damage.name << " " << arguments[0] << ": " << result.err;
            // Damage the unscrambling does not meet fails later, also safely.
            if (result.err.find("invalid value") != std::string::npos) {
                EXPECT_NE(result.err.find("invalid value \"***\""), std::string::npos) << result.err;
            }
        }
        EXPECT_EQ(AllFileText(m_data.Path()).find(secret), std::string::npos) << damage.name;
    }
}

// A branding file that is there but cannot be read is said once, on the
// console and in the log, instead of silently using the default names.
TEST_F(StartUpSafetyTest, AnUnreadableBrandingFileIsReported) {
    const std::string branding = BrandingConfig::Scramble("p001=Vault\np002=Acme\n", BrandingConfig::GetInitialKey());
    struct Case {
        std::string name;
        std::string keyMaterial;
        std::string brandingBytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"damaged key material", "[KeyMaterial]\nScramblerMarker\n", branding, "line 2 has no \"=\""},
        {"damaged file", "", std::string("\x01\x02garbage", 9), "Bad branding file format"},
    };
    for (const Case& c : cases) {
        WriteTestFile(SecureConfig(), c.keyMaterial);
        WriteTestFile(Branding(), c.brandingBytes);
        const testsupport::ProgramResult result =
            Run({"branding-config.parameter.get", "-key", "ProductName"});
        EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
        const std::string warning = "Warning: The branding file \"" + Branding() + "\" could not be read: ";
        EXPECT_EQ(CountOf(result.err, warning), 1u) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.name << ": " << result.err;
        const std::string log = AllFileText(DefaultLogs());
        EXPECT_NE(log.find("could not be read: "), std::string::npos) << c.name;
        fs::remove_all(m_data / "UnknownCompany");
    }
    // A wrong initial key garbles only the first byte: that line's name is
    // no parameter's and the line is passed over, not the file refused.
    WriteTestFile(SecureConfig(), "[KeyMaterial]\nBrandingInitialKey=01\n");
    WriteTestFile(Branding(), branding);
    const testsupport::ProgramResult wrongKey = Run({"branding-config.parameter.get", "-key", "ProductName"});
    EXPECT_EQ(wrongKey.exitCode, 0) << wrongKey.err;
    EXPECT_EQ(wrongKey.err, "");
}

TEST_F(StartUpSafetyTest, BrandingNamesMustBePlainFolderNames) {
    const std::vector<std::string> names = {"..", "a/b", "Va\rult", "."};
    for (const std::string& name : names) {
        WriteTestFile(Branding(), BrandingConfig::Scramble("p001=" + name + "\np002=Acme\n",
                                                           BrandingConfig::GetInitialKey()));
        const testsupport::ProgramResult result = Run({"storage.node.version.log"});
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("The branding product name \"" + name + "\" is not a single plain folder name."),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find("Warning: Logging to a file is off: The branding product name"), std::string::npos)
            << result.err;
        // Nothing was written next to or above the data folder.
        EXPECT_FALSE(fs::exists(m_data / "logs"));
        EXPECT_FALSE(fs::exists(m_data / "Acme/logs"));
        EXPECT_FALSE(fs::exists(m_data / "Acme/a"));
    }
}

TEST_F(StartUpSafetyTest, OutputThatCannotBeWrittenFailsTheRun) {
    testsupport::ProgramRunOptions full;
    full.stdoutPath = "/dev/full";
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"-version"}, {"config.parameter.get", "-section", "Database", "-key", "CacheSize"},
                                               {"help"}}) {
        const testsupport::ProgramResult result = Run(arguments, full);
        EXPECT_EQ(result.exitCode, 1) << arguments[0];
        EXPECT_NE(result.err.find("Error: Failed to write the output to standard output"), std::string::npos)
            << result.err;
    }
}

// A symbolic link planted as the log folder or the log file would send the
// program's log lines elsewhere: the file log is refused with one warning.
TEST_F(StartUpSafetyTest, LogWritesNeverFollowAPlantedLink) {
    struct Case {
        const char* name;
        bool linkTheFolder;
    };
    for (const Case& c : {Case{"folder", true}, Case{"file", false}}) {
        SCOPED_TRACE(c.name);
        const std::string logs = m_scratch / (std::string("logs-") + c.name);
        const std::string elsewhere = m_scratch / (std::string("elsewhere-") + c.name);
        fs::create_directories(logs);
        fs::create_directories(elsewhere);
        const std::string target = elsewhere + "/quindle.log";
        WriteTestFile(target, "kept\n");
        if (c.linkTheFolder) {
            fs::create_directory_symlink(elsewhere, logs + "/quindle");
        } else {
            fs::create_directories(logs + "/quindle");
            fs::create_symlink(target, logs + "/quindle/quindle.log");
        }
        // Undated file names, so that the planted file link has the name used.
        WriteTestFile(Config(), "[General]\nRootStoragePath=/srv\n\n[Logging]\nLogsLocation=" + logs +
                                    "\nExternalLogRotation=1\nLoggingLevel=Debug\n");
        const testsupport::ProgramResult result =
            Run({"config.parameter.get", "-section", "Database", "-key", "CacheSize"});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "130000");
        EXPECT_EQ(CountOf(result.err, kStartUpSafetyFileLogOff), 1u) << result.err;
        EXPECT_NE(result.err.find(kStartUpSafetyFileLogOff + logs + "/quindle\""), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("symbolic link"), std::string::npos) << result.err;
        EXPECT_EQ(testsupport::ReadTextFile(target), "kept\n");
        EXPECT_EQ(fs::directory_iterator(elsewhere)->path().filename(), "quindle.log");
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
    }
}

}  // namespace
