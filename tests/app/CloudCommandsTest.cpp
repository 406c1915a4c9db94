// Command lines of the cloud commands: which arguments are mandatory, how
// values convert, and the argument rules the commands check themselves.
#include <gtest/gtest.h>

#include "AppTestSupport.h"

namespace {

using apptest::CommandLineCase;
using apptest::ExpectRun;

// In-process runs have no branding file to complete the login record
// from: the commands get as far as opening their session. No case gives
// "server": the login record outlives each case.
std::string NoServer(const std::string& command) {
    // The leading "..." makes ExpectRun search standard error for this text, since the message
    // runs on past the parenthesis.
    return "...Error: Command `" + command + "' failed: Branding file open error (";
}

// The login rule's message, shared by cases with no source, an incomplete partner, user and
// password triple, two sources at once, or a config path with -server or -http-user; standard
// error ends with its newline.
const std::string kLoginCombination =
    "Error: Command `cloud' failed: You should specify either `-visa' or "
    "`-sn-private-config-path' or `-partner', `-user' and `-password'.\n";

// -print-visa is no login source by itself; with a valid source the command goes on until it fails
// to open its session or to read the config file.
TEST(CloudCommandsTest, LoginAcceptsOneSourceOfLoginValues) {
    const CommandLineCase cases[] = {
        {{"cloud"}, 1, kLoginCombination},
        {{"cloud", "-print-visa"}, 1, kLoginCombination},
        {{"cloud", "-partner", "p", "-user", "u"}, 1, kLoginCombination},
        {{"cloud", "-visa", "v", "-partner", "p"}, 1, kLoginCombination},
        {{"cloud", "-sn-private-config-path", "c.ini", "-server", "s"}, 1, kLoginCombination},
        {{"cloud", "-sn-private-config-path", "c.ini", "-http-user", "h"}, 1, kLoginCombination},
        {{"cloud", "-partner", "p", "-user", "u", "-password", "x", "-visa", "v"}, 1,
         kLoginCombination},
        // Empty values count as given.
        {{"cloud", "-partner=", "-user=", "-password="}, 1, NoServer("cloud")},
        {{"cloud", "-partner", "p", "-user", "u", "-password", "x", "-http-user", "h",
          "-http-password", "hp", "-print-visa"},
         1, NoServer("cloud")},
        {{"cloud", "-visa", "v", "-print-visa"}, 1, NoServer("cloud")},
        {{"cloud", "-sn-private-config-path", "c.ini", "-print-visa"}, 1,
         "Error: Command `cloud' failed: Failed to read file: c.ini\n"},
        {{"cloud", "-print-visa=1"}, 1,
         "Error: Argument `-print-visa' for command `cloud' should not have a value.\n\n"},
    };
    // ExpectRun uses non-fatal checks under a trace of the command line, so every case runs and a
    // failure names its line.
    for (const CommandLineCase& testCase : cases) ExpectRun(testCase);
}

// Whole decimal texts that fit the argument are accepted; the parser refuses a unit suffix, a
// leading space or plus, a fraction and empty text, while a zero thread count passes it and is
// refused by the command.
TEST(CloudCommandsTest, NumbersAreWholeDecimalTexts) {
    const std::string seed = "seed.download";
    // Every mandatory argument of seed.download; the command itself refuses the path /seed, so
    // reaching that error shows that all extra arguments parsed.
    const std::vector<std::string> download = {seed, "-account", "a", "-password", "p", "-path",
                                               "/seed"};
    // Copies the base line, so each case extends it afresh.
    auto withDownload = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = download;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    // The bounds are fixed widths: -partner-id takes -3 but not 2147483648, one past the largest
    // 32-bit signed value; -retry-count refuses -1 and 4294967296, which is 2 to the 32nd;
    // -thread-count takes 18446744073709551615, the largest 64-bit unsigned value, and refuses one
    // more. The first case's standard output, printed before its session fails, announces a
    // -difference-percent of 0 as 1%. In the last case the three flags take no value and the
    // command fails listing the local folder.
    const CommandLineCase cases[] = {
        {{"cloud.monitor", "-timeout", "21", "-partner-id", "-3", "-difference-percent", "0"}, 1,
         NoServer("cloud.monitor"), "Monitoring cloud every 21 sec for indicators difference of 1%\n"},
        {{"cloud.monitor", "-timeout", "5m"}, 1,
         "Error: Argument `-timeout' for command `cloud.monitor' was provided an invalid value "
         "\"5m\".\n"},
        {{"cloud.monitor", "-partner-id", "2147483648"}, 1,
         "...`-partner-id' for command `cloud.monitor' was provided an invalid value "
         "\"2147483648\".\n"},
        {{"cloud.monitor", "-timeout", " 30"}, 1, "...was provided an invalid value \" 30\".\n"},
        {{"cloud.monitor", "-timeout", "+30"}, 1, "...was provided an invalid value \"+30\".\n"},
        {{"cloud.monitor", "-timeout="}, 1, "...was provided an invalid value \"\".\n"},
        {withDownload({}), 1,
         "Error: Command `seed.download' failed: Invalid snapshot path specified: '/seed'\n"},
        {withDownload({"-retry-count", "0", "-thread-count", "18446744073709551615",
                       "-legacy-mode"}),
         1, "Error: Command `seed.download' failed: Invalid snapshot path specified: '/seed'\n"},
        {withDownload({"-retry-count", "-1"}), 1,
         "Error: Argument `-retry-count' for command `seed.download' was provided an invalid "
         "value \"-1\".\n"},
        {withDownload({"-retry-count", "4294967296"}), 1,
         "...was provided an invalid value \"4294967296\".\n"},
        {withDownload({"-thread-count", "18446744073709551616"}), 1,
         "...was provided an invalid value \"18446744073709551616\".\n"},
        {withDownload({"-thread-count", "0"}), 1,
         "Error: Command `seed.download' failed: Invalid value for argument `-thread-count'. "
         "Valid value is positive integer number greater than zero.\n"},
        {{seed, "-account", "a", "-path", "/seed"}, 1,
         "Error: Argument `-password' for command `seed.download' is mandatory but not "
         "present.\n"},
        {{"seeds.upload", "-path", "/seed", "-threadscount", "1.0"}, 1,
         "Error: Argument `-threadscount' for command `seeds.upload' was provided an invalid "
         "value \"1.0\".\n"},
        {{"seeds.upload", "-path", "/seed"}, 1,
         "Error: Argument `-threadscount' for command `seeds.upload' is mandatory but not "
         "present.\n"},
        {{"seeds.upload", "-path", "/seed", "-threadscount", "4", "-post",
          "-ignore-ssl-certificates", "-invalidate-missing-data"},
         1,
         "Error: Command `seeds.upload' failed: Failed to list directory: No such file or directory "
         "(/seed)\n"},
    };
    for (const CommandLineCase& testCase : cases) ExpectRun(testCase);
}

// The listing and import commands, and the argument rules of the hidden tessarine commands.
TEST(CloudCommandsTest, ListsImportsAndCustomerRecords) {
    // Nothing listens on port 1: a search that gets that far fails at once.
    const std::vector<std::string> search = {"tessarine.search", "-I", "https://127.0.0.1:1/x", "-U", "u",
                                             "-P", "p"};
    // Appends to a tessarine.search line that carries the address and credentials, leaving -page
    // and -psize to each case.
    auto withSearch = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = search;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    // An empty -storage-name is accepted like any other value. Given -page but not -psize, the
    // search fails on a mandatory argument, and x50 is no number. With every argument given, the
    // command prints its arguments to standard output, the password masked as '***' and unset
    // names empty, before it fails; its error is matched from the start only. The delimiter "|" is
    // accepted and the import fails reading the file f. -contact refuses Billing as a value.
    const CommandLineCase cases[] = {
        {{"cloud.storages.list"}, 1, NoServer("cloud.storages.list")},
        {{"cloud.storage.nodes.list", "-storage-name="}, 1, NoServer("cloud.storage.nodes.list")},
        {{"cloud.accounts.import"}, 1,
         "Error: Argument `-import-file-name' for command `cloud.accounts.import' is mandatory "
         "but not present.\n"},
        {{"cloud.custom-columns.import", "-import-file-name", "f", "-delimiter", "|"}, 1,
         "Error: Command `cloud.custom-columns.import' failed: Failed to read file: f (No such file or "
         "directory)\n"},
        {withSearch({"-page", "1"}), 1,
         "Error: Argument `-psize' for command `tessarine.search' is mandatory but not "
         "present.\n"},
        {withSearch({"-page", "1", "-psize", "x50"}), 1,
         "Error: Argument `-psize' for command `tessarine.search' was provided an invalid value "
         "\"x50\".\n"},
        {withSearch({"-page", "1", "-psize", "50", "-fname", "Ann"}), 1,
         "...Error: Command `tessarine.search' failed: ",
         "[ARGS]\n(!) URI:  'https://127.0.0.1:1/x'\n(!) USER: 'u'\n(!) PASS: '***'\ncompany:  ''\n"
         "email:    ''\nfname:    'Ann'\nlname:    ''\npage:      1\npage size: 50\n\n"},
        // "-p" is a prefix of both "page" and "psize"; "P" is another name.
        {withSearch({"-p", "1"}), 1,
         "...Argument `-p' for command `tessarine.search' is ambiguous.\n"},
        {{"tessarine.create", "-I", "https://t", "-U", "u", "-P", "p", "-contact", "Billing"}, 1,
         "Error: Argument `-contact' for command `tessarine.create' was provided an invalid "
         "value \"Billing\".\n"},
    };
    for (const CommandLineCase& testCase : cases) ExpectRun(testCase);
}

}  // namespace
