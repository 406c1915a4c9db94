// "cloud" as an operator runs it: the real program against the fake
// management service over TLS.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "core/util/Scrambler.h"
#include "tests/commands/cloud/CloudProgramFixture.h"
#include "tests/support/SilentListener.h"
#include "tests/support/TextFile.h"

namespace {

using LoginCommandTest = CloudProgramFixture;

TEST_F(LoginCommandTest, CredentialsLogInOnceAndPrintTheIssuedVisa) {
    // Runs twice, once with "-machine-readable" placed before everything else. Both runs must
    // print the same one-line visa.
    for (const bool machineReadable : {false, true}) {
        SCOPED_TRACE(machineReadable);
        std::vector<std::string> line = LoggedIn({"-print-visa"});
        if (machineReadable) line.insert(line.begin(), "-machine-readable");
        const testsupport::ProgramResult result = Run(line);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Partner 12, user 4, role 2, then the stamp and tokens.
        EXPECT_EQ(result.out.rfind("12-4-2-0-", 0), 0u) << result.out;
        EXPECT_EQ(CountOf(result.out, "\n"), 1u);
    }
    // No log-out is ever sent.
    EXPECT_EQ(Operations(), (std::vector<std::string>{"Authenticate", "Authenticate"}));
}

TEST_F(LoginCommandTest, AGivenVisaIsPrintedUnchangedWithoutLogIn) {
    // A given visa is printed as it is, even one this service never issued, and no request at all
    // is made.
    const testsupport::ProgramResult result =
        Run({"cloud", "-server", Servers(), "-visa", "77-1-1-0-5-a-b-c-d-e", "-print-visa"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "77-1-1-0-5-a-b-c-d-e\n");
    EXPECT_TRUE(Operations().empty());
}

TEST_F(LoginCommandTest, ScrambledValuesAreUsedInTheirPlainForm) {
    Scrambler scrambler;
    // The partner and password are given scrambled while the user is plain, and the log-in must
    // still succeed.
    const testsupport::ProgramResult result =
        Run({"cloud", "-server", Servers(), "-partner", scrambler.Scramble(kPartner), "-user", kUser,
             "-password", scrambler.Scramble(kPassword), "-print-visa"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.rfind("12-4-2-", 0), 0u);
}

TEST_F(LoginCommandTest, RefusedCredentialsEndWithTheServiceText) {
    // The wrong password is added to the list of secrets alongside the fixture's own.
    m_secrets.push_back("wrong-Pw-41");
    const testsupport::ProgramResult result =
        Run({"cloud", "-server", Servers(), "-partner", kPartner, "-user", kUser, "-password", "wrong-Pw-41",
             "cloud.storages.list"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Wrong partner, user name or password."), std::string::npos) << result.err;
    // The refused password must not be echoed in the error.
    EXPECT_EQ(result.err.find("wrong-Pw-41"), std::string::npos);
    // The later command does not run.
    EXPECT_EQ(Operations(), (std::vector<std::string>{"Authenticate"}));
}

TEST_F(LoginCommandTest, AnOmittedServerTakesTheBrandingDefault) {
    // Only the address value is written to the branding file. No "-server" is given on the command
    // line.
    WriteBrandingFile({{8, Node(1)}});
    const testsupport::ProgramResult result = Run({"cloud", "-partner", kPartner, "-user", kUser, "-password",
                                                   kPassword, "-print-visa", "cloud.storages.list"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The storage list follows the printed visa line, so "Main" appears between two newlines.
    EXPECT_NE(result.out.find("\nMain\n"), std::string::npos) << result.out;
}

// A branding file with a garbled line still gives its address; one
// without an address fails naming the branding value.
TEST_F(LoginCommandTest, TheBrandingDefaultSurvivesABadLineAndIsNamedWhenMissing) {
    std::string plain =
        StoredName(46) + "=" + ScrambleValue(testsupport::ReadTextFile(m_credentials.caFile)) + "\n";
    // A line whose name is garbled bytes sits between the CA value and the address. Reading must
    // skip it and still find the address after it.
    plain += "p\xE9\xFF=garbled\n" + StoredName(8) + "=" + Node(1) + "\n";
    // The plain text is scrambled with the initial key before being written as the branding file.
    WriteTestFile(Branding(), BrandingConfig::Scramble(plain, BrandingConfig::GetInitialKey()));
    const std::vector<std::string> line = {"cloud", "-partner", kPartner, "-user", kUser, "-password", kPassword,
                                           "cloud.storages.list"};
    const testsupport::ProgramResult garbled = Run(line);
    EXPECT_EQ(garbled.exitCode, 0) << garbled.err;
    EXPECT_NE(garbled.out.find("Main\n"), std::string::npos) << garbled.out;

    // An empty branding file has no address, so the error must point to the branding value as a
    // place to give one.
    WriteBrandingFile({});
    const testsupport::ProgramResult missing = Run(line);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("or as the branding value p009"), std::string::npos) << missing.err;
}

TEST_F(LoginCommandTest, PrivateConfigurationGivesAddressAndScrambledCredentials) {
    Scrambler scrambler;
    const std::string config = m_scratch / "private.ini";
    // The private configuration holds the address and partner plainly, and the user and password
    // scrambled. No server or credential argument is given.
    WriteTestFile(config, "[General]\n%40%40MAN_SERV_ADDRESS%40%40=" + Node(0) +
                              "\n%40%40PARTNER_NAME%40%40=" + kPartner + "\n%40%40PARTNER_USER_NAME%40%40=" +
                              scrambler.Scramble(kUser) + "\n%40%40PARTNER_USER_PASSWORD%40%40=" +
                              scrambler.Scramble(kPassword) + "\n");
    const testsupport::ProgramResult result =
        Run({"cloud", "-sn-private-config-path", config, "-print-visa"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.rfind("12-4-2-", 0), 0u);

    // Without the keys the address "https://" names no node: refused
    // before any request (which would otherwise go to standard output).
    WriteTestFile(config, "[General]\nOther=1\n");
    const testsupport::ProgramResult empty = Run({"cloud", "-sn-private-config-path", config});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err,
              "Error: Command `cloud' failed: OpenManagementSession: The management server address \"https://\" "
              "names no host: give one with the argument \"server\" of the command \"cloud\".\n");
}

TEST_F(LoginCommandTest, UnreadablePrivateConfigurationIsNamed) {
    const std::string missing = m_scratch / "absent.ini";
    const testsupport::ProgramResult result =
        Run({"cloud", "-sn-private-config-path", missing, "cloud.storages.list"});
    EXPECT_EQ(result.exitCode, 1);
    // The command stops before logging in, so the service sees no operation at all.
    EXPECT_EQ(result.err, "Error: Command `cloud' failed: Failed to read file: " + missing + "\n");
    EXPECT_TRUE(Operations().empty());
}

}  // namespace

namespace {

std::string ProcessCommandLine(pid_t pid) {
    // The arguments in cmdline are separated by NUL bytes, each ending in one. Replacing them with
    // spaces leaves a trailing space after the last argument, which the patterns in the tests
    // depend on.
    std::string text = testsupport::ReadTextFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

// Once read, the passwords are no longer in the command line other local
// users can see (/proc/PID/cmdline); everything else still is.
TEST_F(LoginCommandTest, PasswordsLeaveTheProcessCommandLineOnceRead) {
    const std::string httpPassword = "Hp-5e1c-77";
    m_secrets.push_back(httpPassword);
    // The listing waits: the program is still running when it is looked at.
    m_server->Rules().Add(ParseFakeRule("EnumerateStorages=slow:60000"));
    const std::vector<std::string> arguments = {Binary(),    "cloud",    "-server",       Servers(),    "-partner",
                                                kPartner,    "-user",    kUser,           "-password",  kPassword,
                                                "-http-password=" + httpPassword, "cloud.storages.list"};
    const pid_t pid =
        testsupport::SpawnProgram(arguments, m_scratch / "listing.out", m_scratch / "listing.err");
    // Each masked password is the same number of 'x' characters as its length, and the trailing
    // space is the last argument's final NUL.
    const std::string hidden = "-password " + std::string(std::strlen(kPassword), 'x') + " -http-password=" +
                               std::string(httpPassword.size(), 'x') + " cloud.storages.list ";
    std::string seen;
    // Polls every 50 ms, up to 1200 times, about 60 s, until the masked form appears.
    for (int waited = 0; waited < 1200 && seen.find(hidden) == std::string::npos; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        seen = ProcessCommandLine(pid);
    }
    ::kill(pid, SIGKILL);
    testsupport::WaitForProgram(pid, 60);
    EXPECT_NE(seen.find(hidden), std::string::npos) << seen;
    EXPECT_NE(seen.find(" -server " + Servers() + " -partner " + kPartner + " -user " + kUser + " "),
              std::string::npos)
        << seen;
    // Neither password may remain anywhere in the command line, while the server, partner and user
    // must stay unchanged.
    EXPECT_EQ(seen.find(kPassword), std::string::npos) << seen;
    EXPECT_EQ(seen.find(httpPassword), std::string::npos) << seen;
}

// The command line of the program started with `arguments`, read once
// the program has reached `listener`.
std::string CommandLineWhenHeld(const testsupport::SilentListener& listener, const std::string& binary,
                                const std::vector<std::string>& arguments, const std::string& scratch) {
    // Spawns the binary with the arguments, reads its command line once it connects to the
    // listener, then kills and reaps it. If no connection comes, it returns "(never reached)" so
    // that the callers' expectations fail.
    std::vector<std::string> line = {binary};
    line.insert(line.end(), arguments.begin(), arguments.end());
    const pid_t pid = testsupport::SpawnProgram(line, scratch + "/held.out", scratch + "/held.err");
    const std::string seen =
        listener.WaitForConnection(60000) ? ProcessCommandLine(pid) : std::string("(never reached)");
    ::kill(pid, SIGKILL);
    testsupport::WaitForProgram(pid, 60);
    return seen;
}

// A visa is a credential like the passwords ("-print-visa" hands it out):
// in every form and position the parser takes, it leaves the command line
// once the line is read, and only its bytes do.
TEST_F(LoginCommandTest, AGivenVisaLeavesTheProcessCommandLine) {
    const std::string visa = "12-4-2-0-9051-Vz-41c7";
    // The mask has the visa's length, so only the visa's own bytes change.
    const std::string masked(visa.size(), 'x');
    struct Case {
        const char* form;
        std::function<std::vector<std::string>(const std::string& held)> line;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"separate value",
         [&](const std::string& held) {
             // Each case uses the silent listener as the server, so the program stops in its first
             // connection while the line is read.
             return std::vector<std::string>{"cloud", "-server", held, "-visa", visa, "cloud.storages.list"};
         },
         " -visa " + masked + " cloud.storages.list "},
        {"with equals sign",
         [&](const std::string& held) {
             return std::vector<std::string>{"cloud", "-server", held, "-visa=" + visa,
                                             "cloud.storages.list"};
         },
         " -visa=" + masked + " cloud.storages.list "},
        {"double dash, first",
         [&](const std::string& held) {
             return std::vector<std::string>{"cloud", "--visa=" + visa, "-server", held,
                                             "cloud.storages.list"};
         },
         "cloud --visa=" + masked + " -server "},
        {"abbreviated name",
         [&](const std::string& held) {
             // The abbreviated option "-vis" is accepted as "-visa" and must be masked in the same
             // way.
             return std::vector<std::string>{"cloud", "-server", held, "-vis", visa, "cloud.storages.list"};
         },
         " -vis " + masked + " cloud.storages.list "},
        // The first command is held in its log-in while the later one's
        // visa is looked for.
        {"later command",
         [&](const std::string& held) {
             // Here the first "cloud" logs in with a password and is held at the listener. The
             // visa belongs to a later "cloud" that has not run yet.
             std::vector<std::string> line = {"cloud", "-server", held,        "-partner", kPartner,
                                              "-user", kUser,     "-password", kPassword};
             line.insert(line.end(), {"cloud", "-visa", visa, "cloud.storages.list"});
             return line;
         },
         " cloud -visa " + masked + " cloud.storages.list "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const testsupport::SilentListener listener;
        ASSERT_NE(listener.Port(), 0);
        const std::string seen =
            CommandLineWhenHeld(listener, Binary(), c.line(listener.Address()), m_scratch.Path());
        EXPECT_EQ(seen.find(visa), std::string::npos) << seen;
        EXPECT_NE(seen.find(c.shown), std::string::npos) << seen;
        // The server address must stay visible. Only the credential is masked.
        EXPECT_NE(seen.find(" -server " + listener.Address() + " "), std::string::npos) << seen;
    }
}

// Every password of the line leaves the command line when the line is
// read, not when its command's turn comes: here the first command is held
// in its log-in by a listener that never answers while the line is looked at.
TEST_F(LoginCommandTest, EveryPasswordOfTheLineLeavesTheCommandLineAtOnce) {
    const testsupport::SilentListener listener;
    ASSERT_NE(listener.Port(), 0);
    // The first "cloud" points at the silent listener, so it never gets past its log-in. The
    // second "cloud", with the real servers, never starts.
    const std::string held = listener.Address();
    const std::string first = "First-Pw-31";
    const std::string second = "Second-Pw-47";
    m_secrets.push_back(first);
    m_secrets.push_back(second);
    const std::string seen =
        CommandLineWhenHeld(listener, Binary(),
                            {"cloud", "-server", held, "-partner", kPartner, "-user", kUser, "-password",
                             first, "cloud", "-server", Servers(), "-partner", kPartner, "-user", kUser,
                             "-password=" + second, "cloud.storages.list"},
                            m_scratch.Path());
    EXPECT_EQ(seen.find(first), std::string::npos) << seen;
    EXPECT_EQ(seen.find(second), std::string::npos) << seen;
    // The second password, given with "=", is masked in place and the rest of its argument is
    // kept.
    EXPECT_NE(seen.find(" -password=" + std::string(second.size(), 'x') + " cloud.storages.list "), std::string::npos)
        << seen;
    EXPECT_NE(seen.find(" -server " + held + " "), std::string::npos) << seen;
}

}  // namespace
