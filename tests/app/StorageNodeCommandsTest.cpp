// Command lines of the storage-node commands: which arguments are mandatory,
// how values convert, and the argument rules the commands check themselves.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "commands/cloud/CloudConverters.h"
#include "commands/storagenode/MakeExtraCabinetsObsoleteCommand.h"
#include "commands/storagenode/StorageNodeConverters.h"
#include "core/util/Scrambler.h"

namespace {

using apptest::CommandLineCase;
using apptest::ExpectRun;

TEST(StorageNodeCommandsTest, MandatoryArgumentsAndConverters) {
    // Holds every mandatory monitor argument, so each monitor case below adds only the one
    // argument it tests.
    const std::vector<std::string> monitor = {"cloud.nginx.monitor", "-storage-name", "s",
                                              "-node-name", "n", "-bind-address", "127.0.0.1",
                                              "-install-dir", "/opt/sn"};
    // Takes the extra arguments by value and appends them to a copy, leaving the base line
    // unchanged for the next case.
    auto withMonitor = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = monitor;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    // Each case gives the arguments, the exit code and the expected error text. It covers a
    // missing mandatory argument, values the converters refuse ("12a", "four", "1.5", "yes", and
    // 2147483648, one above the largest 32-bit signed value though all digits), and values they
    // accept, such as "-5". It also covers checks the commands make themselves, such as empty
    // folder paths. "-name=" gives an empty value, a repeated argument is refused, and unknown
    // ones like "-all" are reported as not supported.
    const CommandLineCase cases[] = {
        {{"file.checksum", "-type", "MD5"}, 1,
         "Error: Argument `-path' for command `file.checksum' is mandatory but not present.\n"},
        {{"file.checksum", "-type", "MD5", "-path", "/x"}, 1,
         "Error: Command `file.checksum' failed: File not found at: /x\n"},
        // Without a management service the credentials are not found: logged, not failed.
        {withMonitor({}), 0, ""},
        {withMonitor({"-memory-threshold", "-5"}), 0, ""},
        {withMonitor({"-memory-threshold", "12a"}), 1,
         "Error: Argument `-memory-threshold' for command `cloud.nginx.monitor' was provided "
         "an invalid value \"12a\".\n"},
        {withMonitor({"-memory-threshold", "2147483648"}), 1,
         "...was provided an invalid value \"2147483648\".\n"},
        {{"cloud.nginx.monitor", "-storage-name", "s", "-node-name", "n", "-install-dir", "d"},
         1,
         "Error: Argument `-bind-address' for command `cloud.nginx.monitor' is mandatory but "
         "not present.\n"},
        {{"accounts.data.copy", "-server", "https://m", "-partner", "p", "-username", "u",
          "-user-password", "x", "-provisioning", "f", "-nodeid", "n", "-storageroot", "r",
          "-invalid-cabinets", "i", "-threadcount", "four"},
         1,
         "Error: Argument `-threadcount' for command `accounts.data.copy' was provided an "
         "invalid value \"four\".\n"},
        {{"accounts.data.copy", "-server", "https://m", "-partner", "p", "-username", "u",
          "-user-password", "x", "-provisioning", "f", "-nodeid", "n", "-storageroot", "r",
          "-threadcount", "4"},
         1,
         "Error: Argument `-invalid-cabinets' for command `accounts.data.copy' is mandatory but "
         "not present.\n"},
        // An empty folder would be the current one.
        {{"accounts.data.copy", "-server", "https://m", "-partner", "p", "-username", "u",
          "-user-password", "x", "-provisioning", "f", "-nodeid", "n", "-storageroot", "",
          "-invalid-cabinets", "i", "-threadcount", "4"},
         1,
         "Error: Command `accounts.data.copy' failed: Invalid value for argument `-storageroot': the folder "
         "path is empty\n"},
        {{"accounts.data.copy", "-server", "https://m", "-partner", "p", "-username", "u",
          "-user-password", "x", "-provisioning", "f", "-nodeid", "n", "-storageroot", "r",
          "-invalid-cabinets", "", "-threadcount", "4"},
         1,
         "Error: Command `accounts.data.copy' failed: Invalid value for argument `-invalid-cabinets': the "
         "folder path is empty\n"},
        {{"cabinets.validate", "-storage", "", "-pocket", "p", "-run-in-cycle", "0", "-read-only-mode", "0"},
         1,
         "Error: Command `cabinets.validate' failed: Invalid value for argument `-storage': the folder path is "
         "empty\n"},
        {{"cabinets.validate", "-storage", "s", "-pocket", "", "-run-in-cycle", "0", "-read-only-mode", "0"},
         1,
         "Error: Command `cabinets.validate' failed: Invalid value for argument `-pocket': the folder path is "
         "empty\n"},
        // Boolean values are 1 or 0; camel-case names are typed in kebab case too.
        {{"cabinets.validate", "-storage", "s", "-pocket", "p", "-run-in-cycle", "1",
          "-readOnlyMode", "0"},
         1, "Error: Command `cabinets.validate' failed: Storage folder \"s\" does not exist\n"},
        {{"cabinets.validate", "-storage", "s", "-pocket", "p", "-run-in-cycle", "yes",
          "-read-only-mode", "0"},
         1,
         "Error: Argument `-run-in-cycle' for command `cabinets.validate' was provided an "
         "invalid value \"yes\".\n"},
        {{"cabinets.validate", "-storage", "s", "-pocket", "p", "-run-in-cycle", "1"}, 1,
         "Error: Argument `-read-only-mode' for command `cabinets.validate' is mandatory but "
         "not present.\n"},
        {{"cloud.storage.node.state.update", "-node-name", "n", "-node-used-storage", "-5",
          "-node-total-storage", "500"},
         1, "...failed: Branding file open error"},
        {{"cloud.storage.node.state.update", "-node-name", "n", "-node-used-storage", "1.5"}, 1,
         "Error: Argument `-node-used-storage' for command `cloud.storage.node.state.update' "
         "was provided an invalid value \"1.5\".\n"},
        {{"cloud.storage.node.add", "-node-name", "n", "-node-family", "WEBDAVN", "-node-user",
          "u", "-node-password", "p", "-node-host", "h", "-node-path", "/"},
         1,
         "Error: Argument `-node-gateway-host' for command `cloud.storage.node.add' is mandatory "
         "but not present.\n"},
        {{"cloud.storage.node.info.update", "-storage-name=", "-node-name", "n"}, 1,
         "...failed: Branding file open error"},
        {{"cloud.storage.node.info.update", "-node-family", "f"}, 1,
         "Error: Argument `-node-name' for command `cloud.storage.node.info.update' is "
         "mandatory but not present.\n"},
        {{"storage.node.configs.render", "-destination-path", "d", "-templates-path", "t",
          "-sn-private-config-path="},
         1, "Error: Command `storage.node.configs.render' failed: Failed to read file: \n"},
        {{"storage.node.configs.render", "-templates-path", "t", "-templates-path", "u",
          "-destination-path", "d"},
         1,
         "Error: Argument `-templates-path' for command `storage.node.configs.render' should "
         "not be specified more than once.\n"},
        {{"dumps.clean", "-all"}, 1,
         "Error: Argument `-all' for command `dumps.clean' is not supported.\n"},
        {{"scramble"}, 1,
         "Error: Argument `-data' for command `scramble' is mandatory but not present.\n"},
        {{"storage.node.nginx.custom.config.create", "-nginx-configuration-file", "n",
          "-custom-configuration-path", "c"},
         1,
         "Error: Argument `-default-custom-configuration-path' for command "
         "`storage.node.nginx.custom.config.create' is mandatory but not present.\n"},
    };
    // Runs the table in order through ExpectRun, which compares each run with its case.
    for (const CommandLineCase& testCase : cases) ExpectRun(testCase);
}

// These rules live in the commands' own code, so their messages come as "Command ... failed"
// rather than from the argument parser.
TEST(StorageNodeCommandsTest, ArgumentRulesCheckedBeforeTheWork) {
    const std::string report = "cloud.storage.node.environment.report";
    // Shared by the report cases that mix the two argument groups or give only the private
    // configuration path.
    const std::string eitherOr =
        "Error: Command `" + report +
        "' failed: You should specify either `-storageNodePrivateConfigPath' and `-intention' "
        "or `-storageName', `-storageNodeName' and `-intention'.\n";
    // "-machine-readable" before the command switches the error to the "ERROR(105):" form. A flag
    // given "=1" is refused. The report cases each drop one of storage name, node name and
    // intention. Once the private configuration path and intention are both given, the command
    // gets past the rule and fails reading "p". "config.parameter.set" refuses both, or neither,
    // of "-value" and "-use-default-value", but takes an empty "-value=". An obsolete-cabinets
    // path directly under the storage is refused, while one deeper down passes that rule and fails
    // on the missing storage.
    const CommandLineCase cases[] = {
        {{"nginx.temp-folder.clean", "-nginx-config-path="}, 1,
         "Error: Command `nginx.temp-folder.clean' failed: Argument `-nginx-config-path' is not "
         "specified or has an empty value.\n"},
        {{"-machine-readable", "nginx.temp-folder.clean", "-nginx-config-path", ""}, 1,
         "ERROR(105):Command `nginx.temp-folder.clean' failed: Argument `-nginx-config-path' "
         "is not specified or has an empty value.\n"},
        // An unreadable configuration is logged, not failed.
        {{"nginx.temp-folder.clean", "-nginx-config-path", "/nonexistent/nginx.conf"}, 0, ""},
        {{"nginx.temp-folder.clean", "-nginx-config-path", "n", "-clear-all=1"}, 1,
         "Error: Argument `-clear-all' for command `nginx.temp-folder.clean' should not have a "
         "value.\n\n"},
        {{report, "-intention", "InstallStarted"}, 1,
         "Error: Argument `-storageName' for command `" + report +
             "' is mandatory but not present.\n"},
        {{report, "-storage-name", "s", "-intention", "x"}, 1,
         "Error: Argument `-storageNodeName' for command `" + report +
             "' is mandatory but not present.\n"},
        {{report, "-storage-name", "s", "-storage-node-name", "n"}, 1,
         "Error: Argument `-intention' for command `" + report +
             "' is mandatory but not present.\n"},
        {{report, "-storage-name", "s", "-storage-node-name", "n", "-intention", "updatefailed"},
         1, "...failed: Branding file open error"},
        {{report, "-storage-node-private-config-path", "p", "-storage-name", "s", "-intention",
          "InstallStarted"},
         1, eitherOr},
        {{report, "-storage-node-private-config-path", "p"}, 1, eitherOr},
        {{report, "-storage-node-private-config-path", "p", "-intention", "InstallStarted"}, 1,
         "Error: Command `" + report + "' failed: Failed to read file: p\n"},
        {{"config.parameter.set", "-key", "RootLiveBRPath"}, 1,
         "Error: Command `config.parameter.set' failed: Failed to set config parameter "
         "RootLiveBRPath. Specify -value or -use-default-value\n"},
        {{"config.parameter.set", "-key", "K", "-value", "v", "-use-default-value"}, 1,
         "Error: Command `config.parameter.set' failed: Failed to set config parameter K. "
         "Specify -value or -use-default-value\n"},
        // No config.ini beside the test program: nothing is created.
        {{"config.parameter.set", "-key", "K", "-value="}, 1,
         "...Error: Command `config.parameter.set' failed: Failed to set config parameter K. "
         "Failed to read configuration file: "},
        {{"config.parameter.set", "-key", "K", "-use-default-value", "-duplicate-to-private"}, 1,
         "Error: Command `config.parameter.set' failed: Failed to set config parameter K. Failed to "
         "calculate default value for \"K\": Unsupported section:key pair\n"},
        {{"extra-cabinets.make-obsolete", "-storage-path", "/st", "-obsolete-cabinets-path",
          "/st/obs", "-server", "s", "-partner", "p", "-user", "u", "-password", "x"},
         1,
         "Error: Command `extra-cabinets.make-obsolete' failed: Storage path and obsolete "
         "cabinets path must differ. Obsolete cabinets must not be located in main storage "
         "directory.\n"},
        {{"extra-cabinets.make-obsolete", "-storage-path", "/st", "-obsolete-cabinets-path",
          "/st/a/obs", "-server", "s", "-partner", "p", "-user", "u", "-password", "x"},
         1, "Error: Command `extra-cabinets.make-obsolete' failed: Storage path /st doesn't exist.\n"},
    };
    // Same runner as the mandatory-argument table above.
    for (const CommandLineCase& testCase : cases) ExpectRun(testCase);
}

// The output is compared exactly: the command is named twice to show that each run prints one
// digit with nothing after it, giving "00". The last call shows the command takes no arguments.
TEST(StorageNodeCommandsTest, NginxSlaSupportPrintsOneDigitWithoutLineEnd) {
    ExpectRun({{"storage.node.nginx.sla.supported"}, 0, "", "0"});
    ExpectRun({{"storage.node.nginx.sla.supported", "storage.node.nginx.sla.supported"}, 0, "",
               "00"});
    ExpectRun({{"storage.node.nginx.sla.supported", "-x"}, 1,
               "Error: Argument `-x' for command `storage.node.nginx.sla.supported' is not "
               "supported.\n"});
}

// Both commands fail inside their own work, which shows the dispatcher found them by name.
TEST(StorageNodeCommandsTest, HiddenCommandsRunWhenNamed) {
    ExpectRun({{"config.parameter.get", "-key", "RootLiveBRPath"}, 1,
               "...Error: Command `config.parameter.get' failed: Failed to get default value for "
               "config parameter RootLiveBRPath. Failed to calculate default value for "
               "\"RootLiveBRPath\": failed to read configuration file "});
    ExpectRun({{"certificate.import", "-certificate-file", "c.pem"}, 1,
               "Error: Command `certificate.import' failed: Cannot import certificate: \"c.pem\" cannot be read\n"});
}

// Repeats the refusal rule of "extra-cabinets.make-obsolete": the obsolete path may equal neither
// the storage nor have it as its direct parent.
TEST(StorageNodeCommandsTest, ObsoleteCabinetsPathMustNotBeInsideStorage) {
    struct Case {
        std::string obsolete;
        bool refused;
    };
    const std::string storage = "D:\\st";
    // "D:/st/obs" is refused, so both separators count as the same. "d:\st\obs" passes, so the
    // drive letter's case matters. "D:\st\a\obs" passes because only the direct parent is checked,
    // and "D:\stx\obs" shows that a plain text prefix is not enough.
    const Case cases[] = {
        {"D:\\st", true},      {"D:\\st\\obs", true},    {"D:/st/obs", true},
        {"D:\\st\\", true},    {"D:\\st\\a\\obs", false}, {"d:\\st\\obs", false},
        {"D:\\stx\\obs", false}, {"D:\\", false},         {"obs", false},
    };
    for (const Case& testCase : cases) {
        // Both checks are needed: the path itself catches "D:\st", and the parent catches
        // "D:\st\obs".
        const bool refused = IsSamePathText(testCase.obsolete, storage) ||
                             IsSamePathText(ParentPathText(testCase.obsolete), storage);
        EXPECT_EQ(refused, testCase.refused) << testCase.obsolete;
    }
}

TEST(StorageNodeCommandsTest, ParentPathKeepsRoots) {
    // A trailing separator is dropped ("/srv/st/" gives "/srv/st"), roots are kept ("/srv" gives
    // "/", "D:\a" gives "D:\"), and a drive-relative path gives its drive. A root, a bare name or
    // an empty path gives "", and a doubled separator goes with the last part ("a//b" gives "a").
    const std::pair<std::string, std::string> cases[] = {
        {"/srv/st/obs", "/srv/st"}, {"/srv/st/", "/srv/st"}, {"/srv", "/"},
        {"/", ""},                  {"D:\\a", "D:\\"},       {"D:a", "D:"},
        {"obs", ""},                {"a//b", "a"},           {"", ""},
    };
    for (const auto& [path, parent] : cases) EXPECT_EQ(ParentPathText(path), parent) << path;
}

}  // namespace

namespace {

// Secret arguments may be given in the form the "scramble" command prints.
TEST(StorageNodeCommandsTest, SecretArgumentsAreUnscrambled) {
    // A known secret in scrambled form, as the converters receive it from the command line.
    const std::string scrambled = Scrambler().Scramble("node secret");
    std::string plain;
    // The scrambled argument comes back as the plain secret.
    StorageNodeConverters::ConvertUnscrambledText("node-password", scrambled, plain);
    EXPECT_EQ(plain, "node secret");
    // Text not in scrambled form is passed through unchanged.
    StorageNodeConverters::ConvertUnscrambledText("node-password", "plain text", plain);
    EXPECT_EQ(plain, "plain text");

    // The optional variant behaves the same and marks the value present.
    OptionalValue<std::string> optional;
    CloudConverters::ConvertUnscrambledOptionalText("password", scrambled, optional);
    EXPECT_TRUE(optional.IsPresent());
    EXPECT_EQ(optional.Value(), "node secret");
    // An empty argument yields a present empty value, not an absent one.
    CloudConverters::ConvertUnscrambledOptionalText("password", "", optional);
    EXPECT_TRUE(optional.IsPresent());
    EXPECT_EQ(optional.Value(), "");
}

}  // namespace
