/*
 * Measures the program's whole-process peak memory and processor time while a fake service on one
 * TLS port answers it with replies that run past the program's byte cap, then with honest account
 * listings. MeasureProgramReplies builds an Installation, which prepares a private folder,
 * certificates and environment, and starts the fake with the installation's key. For each case it
 * swaps in one fake rule and starts the program through MeasuredRun. MeasuredRun wraps the program
 * in GNU time inside its own process group and sends its output to files. WaitForOutput polls
 * those files for a marker, and Finish stops or reaps the run and reads time's figures.
 */
#include "bench/soap/CappedReplyProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/logging/TlsTestSupport.h"
#include "tests/fakes/FakeServer.h"

// Passed to posix_spawn so the program inherits the SSL_CERT_FILE and PROGRAMDATA values that
// Installation sets with setenv.
extern char** environ;

namespace {

// 400 MiB is 419430400, which still fits the int that rule.number takes at 883, and it runs 144
// MiB past the cap below.
constexpr int kProgramRunOnBytes = 400 * 1024 * 1024;
// The program's cap on a reply's bytes.
constexpr int64_t kProgramCapBytes = 256LL * 1024 * 1024;

// Stops inside the open common:visa element: the "visa" shape repeats its unit right after it, and
// the other replies close it with kProgramVisaEnd.
const char kProgramEnvelope[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc=\"urn:zorv-com:cloud:mansvc\" "
    "xmlns:mansvc-16-7-1=\"urn:zorv-com:cloud:mansvc:16.7.1\"><SOAP-ENV:Header><common:visa>";
const char kProgramVisaEnd[] = "12-3-2-0-1-a-b-c-d-e</common:visa></SOAP-ENV:Header><SOAP-ENV:Body>";
const char kProgramEnvelopeEnd[] = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

// A reply as the fake's run-on rule takes it: start, repeated unit, end.
struct ProgramShape {
    // Printed before each run's figures.
    const char* name;
    // The operation the fake's rule answers with the run-on reply; log-in replies use
    // Authenticate.
    const char* operation;
    // Arguments after the log-in options; the first one is printed and decides whether the run is
    // treated as the monitor at 890.
    std::vector<std::string> command;
    // Joined as start|unit|end into the rule text at 884, with unit repeated in between.
    std::string start, unit, end;
    bool chunked = false;  // in chunks instead of with its length
};

std::string Statistics(const std::string& inside) {
    return "<mansvc-16-7-1:EnumerateAccountStatisticsResponse>" + inside;
}

// Returns eight shapes: three on Authenticate, two on EnumerateStorages and three on
// EnumerateAccountStatistics, the last three under "cloud.monitor".
std::vector<ProgramShape> Shapes() {
    const std::string envelope = std::string(kProgramEnvelope) + kProgramVisaEnd;
    const std::string statisticsEnd =
        "</mansvc-16-7-1:EnumerateAccountStatisticsResponse>" + std::string(kProgramEnvelopeEnd);
    // The 21 s period puts the monitor's second failing cycle within reach of the two-cycle wait
    // at 894.
    const std::vector<std::string> monitor = {"cloud.monitor", "-timeout", "21"};
    const std::vector<std::string> storages = {"cloud.storages.list"};
    const std::string pair = "<pair><first>a</first><second/></pair>";
    std::string shortPairs;
    for (int i = 0; i < 8; ++i) shortPairs += pair;
    // The unit repeats inside the quoted value of authId's attribute a, so the value never closes
    // until authIdEnd.
    const std::string authId = envelope +
                               "<mansvc:AuthenticateResponse><authenticationStage>NotStarted</authenticationStage>"
                               "<authId a=\"";
    const std::string authIdEnd = "\">id</authId></mansvc:AuthenticateResponse>" + std::string(kProgramEnvelopeEnd);
    return {
        {"visa", "Authenticate", storages, kProgramEnvelope, std::string(880, 'A'),
         "</common:visa></SOAP-ENV:Header><SOAP-ENV:Body><mansvc:AuthenticateResponse/>" +
             std::string(kProgramEnvelopeEnd)},
        {"authId's attribute value", "Authenticate", storages, authId, std::string(880, 'A'), authIdEnd},
        {"authId's attribute value, chunked", "Authenticate", storages, authId, std::string(880, 'A'), authIdEnd,
         true},
        {"fault text", "EnumerateStorages", storages,
         envelope + "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>",
         std::string(880, 'A'), "</faultstring></SOAP-ENV:Fault>" + std::string(kProgramEnvelopeEnd)},
        {"storage rows", "EnumerateStorages", storages,
         envelope + "<mansvc:EnumerateStoragesResponse><storages>",
         "<storageInfo><id>1</id><name>s</name><partnerId>12</partnerId><locationId>1</locationId></"
         "storageInfo>",
         "</storages></mansvc:EnumerateStoragesResponse>" + std::string(kProgramEnvelopeEnd)},
        {"statistics rows", "EnumerateAccountStatistics", monitor,
         envelope + Statistics("<accountStatistics>"),
         "<accountStatisticsInfo><accountId>123456</accountId><partnerId>12</"
         "partnerId><accountStatisticsInfoItem>"
         "<pair><first>AccountName</first><second>account-123456</second></pair></accountStatisticsInfoItem>"
         "</accountStatisticsInfo>",
         "</accountStatistics><totalStatistics/>" + statisticsEnd},
        {"rows of short pairs", "EnumerateAccountStatistics", monitor,
         envelope + Statistics("<accountStatistics>"),
         "<accountStatisticsInfo><accountStatisticsInfoItem>" + shortPairs +
             "</accountStatisticsInfoItem></accountStatisticsInfo>",
         "</accountStatistics><totalStatistics/>" + statisticsEnd},
        {"statistics pairs", "EnumerateAccountStatistics", monitor,
         envelope + Statistics("<totalStatistics><totalStatisticsInfoItem>"),
         "<pair><first>a</first><second>1</second></pair>",
         "</totalStatisticsInfoItem></totalStatistics>" + statisticsEnd},
    };
}

// A missing or unreadable file yields an empty string; ResidentMiB and Finish rely on that to fall
// back to -1 or zeros.
std::string ReadWhole(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Each search restarts one byte past the last hit, so overlapping hits count: Count("aaa",
    // "aa") is 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The program of a private installation under GNU time, in a process group
// of its own.
class MeasuredRun {
public:
    MeasuredRun(const std::string& folder, const std::vector<std::string>& arguments) : m_folder(folder) {
        // time writes "%M %U %S" (peak resident KiB, user seconds, system seconds) to the peak
        // file, not to standard error, which stays the program's.
        std::vector<std::string> line = {"/usr/bin/time", "--quiet", "--format=%M %U %S", "--output=" + Peak()};
        line.insert(line.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : line) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is /dev/null and both outputs go to files; the program inherits these
        // from time.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, Out().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, Err().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Process group 0 makes time's pid the group id, so Finish's kill(-m_pid) reaches time and
        // the program together.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        m_start = std::chrono::steady_clock::now();
        if (posix_spawn(&m_pid, "/usr/bin/time", &actions, &attributes, argv.data(), environ) != 0) {
            std::perror("posix_spawn");
            std::exit(1);
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    std::string Out() const { return m_folder + "/out"; }
    std::string Err() const { return m_folder + "/err"; }

    // Seconds until `text` was seen `times` in the standard output, or -1
    // when the program ended first, `failure` was seen (when given) or ten
    // minutes passed.
    double WaitForOutput(const std::string& text, size_t times, const std::string& failure = std::string()) {
        // Rereads the whole output file every 20 ms. The failure marker is checked before the
        // success count, so when both appear the result is -1.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (std::chrono::steady_clock::now() < giveUp) {
            const std::string out = ReadWhole(Out());
            if (!failure.empty() && Count(out, failure) > 0) return -1;
            if (Count(out, text) >= times) {
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
            }
            // Reaping here sets m_ended, so Finish won't wait on a pid that is already gone.
            if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_ended = true;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    // The program's resident memory now, in MiB (GNU time's child).
    double ResidentMiB() const {
        // m_pid is time itself. Its task's children file lists child pids separated by spaces, and
        // atoi takes the first, the program. If none is listed, atoi gives 0, /proc/0/status reads
        // empty and the result is -1.
        const std::string children =
            ReadWhole("/proc/" + std::to_string(m_pid) + "/task/" + std::to_string(m_pid) + "/children");
        const std::string status =
            ReadWhole("/proc/" + std::to_string(std::atoi(children.c_str())) + "/status");
        const size_t at = status.find("VmRSS:");
        // VmRSS is in kB: "VmRSS:  524288 kB" gives 512.0 MiB.
        return at == std::string::npos ? -1 : std::atof(status.c_str() + at + 6) / 1024.0;
    }

    // Stops a program that runs until stopped; returns its whole peak in MB.
    double Finish(bool interrupt) {
        // Without interrupt this waits for the program to end by itself, as the hostile
        // non-monitor runs are expected to.
        if (!m_ended) {
            if (interrupt) ::kill(-m_pid, SIGINT);
            ::waitpid(m_pid, &m_status, 0);
            m_ended = true;
        }
        // Measured after the wait, so it includes the time spent stopping the program.
        m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        const std::string peak = ReadWhole(Peak());
        // Searching from size-2 skips the file's final newline, so only its last line is parsed:
        // "...\n812345 3.10 0.42\n" gives 812345 KiB, which is 831.8 MB, and 3.52 s of processor
        // time. An empty file leaves all three at zero.
        const size_t line = peak.find_last_of('\n', peak.size() > 1 ? peak.size() - 2 : 0);
        std::istringstream figures(peak.substr(line == std::string::npos ? 0 : line + 1));
        double kib = 0, user = 0, system = 0;
        figures >> kib >> user >> system;
        m_cpuSeconds = user + system;
        // Returns decimal MB, not the MiB that ResidentMiB reports.
        return kib * 1024.0 / 1e6;
    }

    // The program's processor time (user and system), once finished: the
    // machine's load changes the wall-clock time more than this.
    double CpuSeconds() const { return m_cpuSeconds; }
    double Seconds() const { return m_seconds; }

private:
    std::string Peak() const { return m_folder + "/peak"; }

    std::string m_folder;
    pid_t m_pid = 0;
    int m_status = 0;
    bool m_ended = false;
    double m_seconds = 0;
    double m_cpuSeconds = 0;
    std::chrono::steady_clock::time_point m_start;
};

// The program's last line of standard error or output worth showing.
std::string Outcome(const MeasuredRun& run) {
    // A "failed: " line on standard error takes precedence over an "EXCEPTION: " line on standard
    // output. Either way the rest of that line is returned, or the rest of the text when no
    // newline follows.
    std::string text = ReadWhole(run.Err());
    size_t at = text.find("failed: ");
    if (at != std::string::npos) return text.substr(at + 8, text.find('\n', at) - at - 8);
    text = ReadWhole(run.Out());
    at = text.find("EXCEPTION: ");
    if (at != std::string::npos) return text.substr(at + 11, text.find('\n', at) - at - 11);
    return "no failure";
}

// Owns a temporary folder holding the program, its config, CA and server key, a data folder and
// one folder per run; the destructor removes all of it, run outputs included.
class Installation {
public:
    explicit Installation(const std::string& program) {
        char pattern[] = "/tmp/bench-capped-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        m_root = made;
        std::filesystem::create_directories(m_root + "/install");
        std::filesystem::create_directories(m_root + "/data");
        std::filesystem::create_directories(m_root + "/storage");
        std::error_code linked;
        // Copies the program only when the hard link fails.
        std::filesystem::create_hard_link(program, Program(), linked);
        if (linked) std::filesystem::copy_file(program, Program());
        std::ofstream(m_root + "/install/config.ini")
            << "[General]\nRootStoragePath=" << m_root << "/storage\n";
        // The CA goes to ca.pem for the program's trust via SSL_CERT_FILE; the server's PEM goes
        // to the fake through KeyFile.
        const ServerPki pki = NewServerPki("Capped Reply Bench CA");
        std::ofstream(CaFile()) << pki.caPem;
        std::ofstream(KeyFile()) << pki.serverPem;
        // The program trusts the system's store, which OpenSSL reads from
        // this file when it is set.
        ::setenv("SSL_CERT_FILE", CaFile().c_str(), 1);
        ::setenv("PROGRAMDATA", (m_root + "/data").c_str(), 1);
    }
    ~Installation() { std::filesystem::remove_all(m_root); }

    std::string Program() const { return m_root + "/install/quindle"; }
    std::string KeyFile() const { return m_root + "/server.pem"; }
    std::string RunFolder(const std::string& name) const {
        const std::string folder = m_root + "/" + name;
        std::filesystem::create_directories(folder);
        return folder;
    }

private:
    std::string CaFile() const { return m_root + "/ca.pem"; }

    std::string m_root;
};

// The program's command line, logged in to the fake on the loopback TLS port, followed by `tail`.
std::vector<std::string> LoggedIn(const Installation& installation, int port,
                                  const std::vector<std::string>& tail) {
    std::vector<std::string> line = {installation.Program(),
                                     "cloud",
                                     "-server",
                                     "127.0.0.1:" + std::to_string(port),
                                     "-partner",
                                     "Acme",
                                     "-user",
                                     "admin",
                                     "-password",
                                     "secret"};
    line.insert(line.end(), tail.begin(), tail.end());
    return line;
}

}  // namespace

// With hostile false the run-on shapes are skipped and only the history and honest listings are
// measured.
void MeasureProgramReplies(const std::string& program, int accounts, bool hostile) {
    const Installation installation(program);
    FakeServerOptions options;
    // No plain port, so every run goes through TLS with the installation's certificate.
    options.plainPorts = 0;
    options.tlsPorts = 1;
    options.keyFile = installation.KeyFile();
    FakeServer server(options);
    const int port = server.TlsPorts()[0];
    std::printf("\nthe program (%s), each reply running on for 400 MiB over TLS:\n", program.c_str());
    int index = 0;
    for (const ProgramShape& shape : hostile ? Shapes() : std::vector<ProgramShape>()) {
        // Clearing first leaves only this shape's rule in force; rules from earlier shapes would
        // otherwise still apply.
        server.Rules().Clear();
        FakeRule rule;
        rule.operation = shape.operation;
        rule.action = shape.chunked ? FakeAction::RunOnChunked : FakeAction::RunOn;
        rule.number = kProgramRunOnBytes;
        rule.text = shape.start + "|" + shape.unit + "|" + shape.end;
        server.Rules().Add(rule);
        MeasuredRun run(installation.RunFolder("run-" + std::to_string(++index)),
                        LoggedIn(installation, port, shape.command));
        std::printf("%s (%s)\n", shape.name, shape.command[0].c_str());
        std::fflush(stdout);
        // The monitor keeps running after a failed cycle, so it is sampled after up to two
        // failures and then interrupted; other commands are awaited until they exit.
        const bool monitor = shape.command[0] == "cloud.monitor";
        if (monitor) {
            // The next cycle comes one period (21 s) later.
            for (size_t cycle = 1; cycle <= 2; ++cycle) {
                // A -1 (program ended, or ten minutes passed) stops the sampling; Finish then
                // reaps it.
                if (run.WaitForOutput("EXCEPTION: ", cycle) < 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                std::printf("  resident after failed cycle %zu: %.1f MiB\n", cycle, run.ResidentMiB());
                std::fflush(stdout);
            }
        }
        const double peak = run.Finish(monitor);
        std::printf("  %s\n  whole process peak %.0f MB, %.2f s of processor time\n", Outcome(run).c_str(), peak,
                    run.CpuSeconds());
    }

    // Honest account-history listings as "cloud.monitor -partner-id" asks
    // for them, three columns a row: four fifths of ACCOUNTS rows, as many
    // as the size cap holds, and as many of the densest rows an honest
    // service writes (values of one digit, names of seven characters).
    const std::string historyRow =
        "<accountStatisticsInfo><accountId>812345</accountId><partnerId>42</partnerId>"
        "<accountStatisticsInfoItem>"
        "<pair><first>AN</first><second>account-812345</second></pair>"
        "<pair><first>US</first><second>52428800</second></pair>"
        "<pair><first>T3</first><second>1024</second></pair>"
        "</accountStatisticsInfoItem></accountStatisticsInfo>";
    const std::string denseRow =
        "<accountStatisticsInfo><accountId>812345</accountId><partnerId>42</partnerId>"
        "<accountStatisticsInfoItem>"
        "<pair><first>AN</first><second>a812345</second></pair>"
        "<pair><first>US</first><second>0</second></pair>"
        "<pair><first>T3</first><second>0</second></pair>"
        "</accountStatisticsInfoItem></accountStatisticsInfo>";
    const std::string historyStart = std::string(kProgramEnvelope) + kProgramVisaEnd +
                                     "<mansvc-16-7-1:EnumerateAccountHistoryStatisticsResponse><accountStatistics>";
    const std::string historyEnd = "</accountStatistics><totalStatistics><totalStatisticsInfoItem/></totalStatistics>"
                                   "</mansvc-16-7-1:EnumerateAccountHistoryStatisticsResponse>" +
                                   std::string(kProgramEnvelopeEnd);
    // The cap counts the HTTP head too.
    const auto capRows = [&](const std::string& row) {
        // The cap less 1024 bytes for the HTTP head and the envelope parts, divided by a row's
        // size. historyRow is 323 bytes, giving about 831,000 rows; denseRow is 306 bytes, giving
        // about 877,000.
        return (kProgramCapBytes - 1024 - static_cast<int64_t>(historyStart.size() + historyEnd.size())) /
               static_cast<int64_t>(row.size());
    };
    // With the default 1000000 accounts the first listing is 800000 rows of 323 bytes, 258.4 MB,
    // below the cap's row count.
    for (const auto& [row, rows] : {std::pair{historyRow, static_cast<int64_t>(accounts) * 4 / 5},
                                    std::pair{historyRow, capRows(historyRow)},
                                    std::pair{denseRow, capRows(denseRow)}}) {
        server.Rules().Clear();
        FakeRule rule;
        rule.operation = "EnumerateAccountHistoryStatistics";
        rule.action = FakeAction::RunOn;
        // Rows times row size in bytes: 800000 × 323 is 258400000, within int.
        rule.number = static_cast<int>(rows * static_cast<int64_t>(row.size()));
        rule.text = historyStart + "|" + row + "|" + historyEnd;
        server.Rules().Add(rule);
        MeasuredRun run(installation.RunFolder("history-" + std::to_string(rows)),
                        LoggedIn(installation, port, {"cloud.monitor", "-partner-id", "42", "-timeout", "3600"}));
        std::printf("honest account history of %lld accounts of %zu bytes, %.0f MB (cloud.monitor -partner-id)\n",
                    static_cast<long long>(rows), row.size(),
                    static_cast<double>(historyStart.size() + historyEnd.size() + rows * row.size()) / 1e6);
        std::fflush(stdout);
        // " Used: " marks a written sample; an "EXCEPTION: " line ends the wait early with -1.
        const double seconds = run.WaitForOutput(" Used: ", 1, "EXCEPTION: ");
        const double peak = run.Finish(true);
        std::printf("  %s after %.2f s\n  whole process peak %.0f MB, %.2f s of processor time\n",
                    seconds < 0 ? Outcome(run).c_str() : "sample written", seconds < 0 ? run.Seconds() : seconds,
                    peak, run.CpuSeconds());
        std::fflush(stdout);
    }

    // The honest listing: the whole-cloud monitor lists the accounts of
    // partner 1 twice a cycle (all of them, and those with a client).
    server.Rules().Clear();
    // Added after the rules are cleared, so this listing comes from the fake's own accounts rather
    // than a run-on rule.
    for (int i = 0; i < accounts; ++i) {
        FakeAccount account;
        account.name = "account-" + std::to_string(i);
        account.partnerId = 1;
        server.Cloud().AddAccount(account);
    }
    // The unfiltered totals' COUNT(1) matches the number of accounts added; the "VN != ''" filter
    // gets its own totals.
    server.Cloud().SetStatisticsTotals(
        "", {{"SUM(US)", "1"}, {"SUM(T3)", "2"}, {"COUNT(1)", std::to_string(accounts)}});
    server.Cloud().SetStatisticsTotals("VN != ''", {{"COUNT(1)", "3"}});
    // The 3600 s period, against WaitForOutput's ten-minute limit, leaves one cycle to measure
    // before the interrupt.
    MeasuredRun run(installation.RunFolder("honest"),
                    LoggedIn(installation, port, {"cloud.monitor", "-timeout", "3600"}));
    std::printf("honest listing of %d accounts, twice (cloud.monitor)\n", accounts);
    std::fflush(stdout);
    const double seconds = run.WaitForOutput(" Used: ", 1, "EXCEPTION: ");
    const double peak = run.Finish(true);
    std::printf("  %s after %.2f s\n  whole process peak %.0f MB, %.2f s of processor time\n",
                seconds < 0 ? Outcome(run).c_str() : "sample written", seconds, peak, run.CpuSeconds());
}
