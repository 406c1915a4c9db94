// "cloud.nginx.monitor" as the real program: a private nginx installation
// (Debian's nginx copied into "<install-dir>/nginx") serving WebDAV over
// TLS, the storage node's credentials from the fake management service.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <filesystem>
#include <fstream>
#include <thread>

#include "commands/storagenode/NginxMonitorCommand.h"
#include "tests/commands/cloud/CloudProgramFixture.h"
#include "tests/core/util/PortStartSupport.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

namespace fs = std::filesystem;

// True once the child has ended; looked at, not reaped.
bool MonitoredPidEnded(pid_t pid) {
    // WNOWAIT leaves an ended child waitable, so MonitoredPidEndsWithin or TearDown can still reap
    // it later. WNOHANG makes waitid return 0 at once even when nothing has ended, with si_pid
    // left at zero; that is why si_pid is compared as well.
    siginfo_t ended{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid;
}

// True when the child ended within the seconds given.
bool MonitoredPidEndsWithin(pid_t pid, int seconds) {
    // Polls every 50 ms on the steady clock. Unlike MonitoredPidEnded, a successful waitpid here
    // reaps the child, so a pid that gave true must not be waited on or killed again. On timeout
    // it returns false and kills nothing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class NginxMonitorTest : public CloudProgramFixture {
protected:
    static constexpr const char* kNodePassword = "Np-mon-6b1e";

    // The base SetUp must run first, since m_server, m_credentials and m_install are used below.
    // The node's user and password match the htpasswd line StartNginx writes, and its WEBDAVS
    // family matches the ssl listener.
    void SetUp() override {
        CloudProgramFixture::SetUp();
        m_secrets.push_back(kNodePassword);
        FakeCloud& cloud = m_server->Cloud();
        const int storage = cloud.AddStorage(FakeStorage{0, "Default", 12, 1});
        FakeStorageNode node;
        node.storageId = storage;
        node.name = "sn-m";
        node.family = "WEBDAVS";
        node.user = "monitor";
        node.password = kNodePassword;
        node.host = "127.0.0.1";
        m_nodeId = cloud.AddStorageNode(node);
        StartNginx(m_credentials.keyFile);
    }

    // Each tracked child is killed and reaped before the base teardown. A case that has already
    // seen nginx end sets m_nginxPid to 0, so no pid that was already reaped gets signalled here.
    void TearDown() override {
        if (m_nginxPid > 0) {
            ::kill(m_nginxPid, SIGKILL);
            MonitoredPidEndsWithin(m_nginxPid, 10);
        }
        for (pid_t pid : m_others) {
            ::kill(pid, SIGKILL);
            MonitoredPidEndsWithin(pid, 10);
        }
        CloudProgramFixture::TearDown();
    }

    // The folder below the directory passed as -install-dir, holding the copied nginx binary and
    // its prefix.
    std::string NginxFolder() const { return m_install / "nginx"; }

    // nginx with the PEM file (key and certificate) for TLS; one process
    // without workers, so that ending it leaves nothing behind.
    void StartNginx(const std::string& pem) {
        const std::string folder = NginxFolder();
        // www/monitoring exists before any run; AWorkingUploadLeavesNginxRunning expects it to be
        // still there, and empty, afterwards.
        for (const char* name : {"conf", "logs", "www/monitoring"}) fs::create_directories(folder + "/" + name);
        // The binary is copied only once, so a restart in the same case reuses the copy; it runs
        // from inside the installation folder.
        if (!fs::exists(folder + "/nginx")) fs::copy_file("/usr/sbin/nginx", folder + "/nginx");
        // With {PLAIN} the password is stored as is, and it must equal node.password for the
        // upload to authenticate.
        WriteTestFile(folder + "/htpasswd", std::string("monitor:{PLAIN}") + kNodePassword + "\n");
        const std::string pidFile = folder + "/logs/nginx.pid";
        // The lambda gets the ports to try (one is asked for) and returns an Attempt; the first
        // port of the result becomes m_port.
        m_port = portstart::StartOnFreshPorts(1, [&](const std::vector<int>& ports) {
            // With daemon off and master_process off, the spawned pid is nginx itself, so killing
            // it ends everything. client_max_body_size 0 lifts the upload size limit, and one PEM
            // file serves as both certificate and key.
            WriteTestFile(folder + "/conf/nginx.conf",
                          "load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;\n"
                          "daemon off; master_process off;\npid logs/nginx.pid;\nerror_log logs/error.log;\n"
                          "events { worker_connections 64; }\nhttp {\n  access_log off; client_max_body_size 0;\n"
                          "  client_body_temp_path body;\n  server {\n    listen 127.0.0.1:" +
                              std::to_string(ports[0]) + " ssl;\n    ssl_certificate " + pem +
                              ";\n    ssl_certificate_key " + pem + ";\n    root " + folder +
                              "/www;\n    location / {\n      auth_basic \"node\"; auth_basic_user_file " + folder +
                              "/htpasswd;\n      dav_methods PUT DELETE MKCOL COPY MOVE;\n"
                              "      dav_ext_methods PROPFIND OPTIONS; create_full_put_path on;\n    }\n  }\n}\n");
            const portstart::LogsFromNow logs({folder + "/logs/error.log", m_scratch / "nginx.err"});
            const pid_t pid = testsupport::SpawnProgram(
                {folder + "/nginx", "-p", folder + "/", "-c", folder + "/conf/nginx.conf"},
                m_scratch / "nginx.out", m_scratch / "nginx.err");
            // The first callback tells whether nginx serves, the second whether it already ended.
            // MonitoredPidEnded does not reap, so the kill and wait below still apply to a child
            // that died early.
            const portstart::Attempt attempt = portstart::AwaitStart(
                [&] { return nettest::NginxServes(pidFile, static_cast<uint32_t>(pid), ports); },
                [&] { return MonitoredPidEnded(pid); }, logs);
            // A failed attempt's process is killed and reaped here so that it does not outlive the
            // attempt; only a serving pid is kept for TearDown.
            if (attempt.outcome == portstart::Attempt::Outcome::Serving) {
                m_nginxPid = pid;
            } else {
                ::kill(pid, SIGKILL);
                MonitoredPidEndsWithin(pid, 10);
            }
            return attempt;
        }).front();
    }

    // The extra flags go after the fixed ones. The bind address and port point the command at this
    // nginx, and -install-dir points it at the installation whose processes it may act on.
    testsupport::ProgramResult Monitor(const std::string& nodeName, std::vector<std::string> extra = {}) {
        std::vector<std::string> line = {"cloud.nginx.monitor", "-storage-name", "Default", "-node-name", nodeName,
                                         "-bind-address", "127.0.0.1", "-bind-port", std::to_string(m_port),
                                         "-install-dir", m_install.Path()};
        line.insert(line.end(), extra.begin(), extra.end());
        return Run(LoggedIn(line));
    }

    int m_port = 0;  // where nginx serves
    // 0 means there is no nginx for TearDown to kill.
    pid_t m_nginxPid = 0;
    // Sibling processes a case started; TearDown kills and reaps each one still listed.
    std::vector<pid_t> m_others;
    int m_nodeId = 0;
};

TEST_F(NginxMonitorTest, AWorkingUploadLeavesNginxRunning) {
    const testsupport::ProgramResult result = Monitor("sn-m");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    // A false result after the 1 s poll means nginx is still running, and it is left unreaped.
    EXPECT_FALSE(MonitoredPidEndsWithin(m_nginxPid, 1));
    const std::string logs = Logs();
    EXPECT_NE(logs.find("Uploading file https://127.0.0.1:" + std::to_string(m_port) + "/monitoring/"),
              std::string::npos)
        << logs;
    EXPECT_NE(logs.find("Removing uploaded file..."), std::string::npos);
    EXPECT_EQ(logs.find("Restart of nginx will apply."), std::string::npos);
    // The file went and came: the folder stays, empty.
    EXPECT_TRUE(fs::is_directory(NginxFolder() + "/www/monitoring"));
    EXPECT_TRUE(fs::is_empty(NginxFolder() + "/www/monitoring"));
}

TEST_F(NginxMonitorTest, AFailedUploadStopsNginx) {
    // The service's password no longer opens the node: 401.
    FakeStorageNode node = *m_server->Cloud().StorageNode(m_nodeId);
    // Only the fake service gets the new password. The htpasswd file keeps the old one, so nginx
    // refuses the upload.
    node.password = "Np-wrong-44";
    m_server->Cloud().UpdateStorageNode(node);
    m_secrets.push_back("Np-wrong-44");
    const testsupport::ProgramResult result = Monitor("sn-m");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(MonitoredPidEndsWithin(m_nginxPid, 60));
    // MonitoredPidEndsWithin reaped nginx, so the pid is cleared to keep TearDown from signalling
    // a pid that may since have been reused.
    m_nginxPid = 0;
    const std::string logs = Logs();
    EXPECT_NE(logs.find("[NginxMonitorCommand::Execute] Failed to upload/remove remote file. Restart of nginx will "
                        "apply."),
              std::string::npos)
        << logs;
    EXPECT_NE(logs.find("[`anonymous-namespace'::StopNginx] Stopping nginx..."), std::string::npos);
}

TEST_F(NginxMonitorTest, AnUntrustedNodeCertificateFailsTheUpload) {
    const std::string pem = m_scratch / "self.pem";
    const testsupport::ProgramResult made =
        testsupport::RunProgram({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
                                 "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-days", "1",
                                 "-keyout", pem, "-out", m_scratch / "cert.pem"},
                                testsupport::ProgramRunOptions{"", 60});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // Key and certificate are joined into one file, because StartNginx gives the same path to both
    // directives.
    WriteTestFile(pem, testsupport::ReadTextFile(pem) + testsupport::ReadTextFile(m_scratch / "cert.pem"));
    ::kill(m_nginxPid, SIGKILL);
    ASSERT_TRUE(MonitoredPidEndsWithin(m_nginxPid, 60));
    // The new nginx starts on a fresh port, and m_port is reassigned, so Monitor targets it.
    StartNginx(pem);
    const testsupport::ProgramResult result = Monitor("sn-m");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // No byte of the password went to a server the program does not trust.
    EXPECT_TRUE(MonitoredPidEndsWithin(m_nginxPid, 60));
    m_nginxPid = 0;
    EXPECT_EQ(Logs().find("Removing uploaded file..."), std::string::npos);
    EXPECT_NE(Logs().find("Restart of nginx will apply."), std::string::npos);
}

// Without credentials no upload is tried, so nginx must not be stopped.
TEST_F(NginxMonitorTest, UnknownNodeIsLoggedAndNginxKeepsRunning) {
    const testsupport::ProgramResult result = Monitor("sn-x");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(MonitoredPidEndsWithin(m_nginxPid, 1));
    EXPECT_NE(Logs().find("Failed to get storage node credentials for storage node sn-x within storage Default. "
                          "Error: Storage node \"sn-x\" not found"),
              std::string::npos)
        << Logs();
}

TEST_F(NginxMonitorTest, OnlyTheInstallationsOwnProcessesAreKilled) {
    // Two copies of a sibling service's executable, one inside the
    // installation and one outside it, each holding more than 1% of memory.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t totalKiB = 0;
    // The first line of /proc/meminfo is the total in kB. For 8,000,000 kB: ×1024 = 8,192,000,000,
    // /100 = 81,920,000, ×3/2 = 122,880,000 bytes, which is 1.5% of memory and so above the 1%
    // threshold.
    meminfo >> key >> totalKiB;
    const uint64_t bytes = totalKiB * 1024 / 100 * 3 / 2;
    // Sleeping 120 s keeps the memory held well past the 60 s waits.
    const std::string program = "import time\nx = b'1' * " + std::to_string(bytes) + "\ntime.sleep(120)\n";
    // The same executable name in both places, so only the location tells them apart.
    std::vector<std::string> copies = {m_install / "services/zorv-storage-service",
                                       m_scratch / "elsewhere/zorv-storage-service"};
    for (const std::string& copy : copies) {
        fs::create_directories(fs::path(copy).parent_path());
        // The interpreter is copied under the service's name so that the process carries that
        // name.
        fs::copy_file("/usr/bin/python3", copy);
        m_others.push_back(testsupport::SpawnProgram({copy, "-S", "-E", "-c", program}, m_scratch / "py.out",
                                                     m_scratch / "py.err"));
    }
    // Both have taken their memory.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // One 60 s deadline covers both processes. Each is polled until its resident size reaches
    // `bytes`.
    for (pid_t pid : m_others) {
        uint64_t rss = 0;
        while (rss < bytes && std::chrono::steady_clock::now() < deadline) {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            std::string line;
            while (std::getline(status, line)) {
                // rfind(…, 0) tests for a prefix. substr(6) leaves " <n> kB", and stoull skips the
                // leading spaces and stops at " kB"; the value is in kB, hence ×1024.
                if (line.rfind("VmRSS:", 0) == 0) rss = std::stoull(line.substr(6)) * 1024;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_GE(rss, bytes) << testsupport::ReadTextFile(m_scratch / "py.err");
    }
    const testsupport::ProgramResult result = Monitor("sn-m", {"-memory-threshold", "1"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(MonitoredPidEndsWithin(m_others[0], 60));
    // The run is over: whatever it sent has been sent. The copy outside
    // was never looked at, and nginx is far below the threshold.
    const std::string logs = Logs();
    EXPECT_NE(logs.find("'zorv-storage-service' instances found: 1"), std::string::npos) << logs;
    const auto reached = [&logs](pid_t pid) {
        // The trailing space keeps pid 123 from matching a line about 1234.
        return logs.find("Memory threshold 1% reached by process id: " + std::to_string(pid) + " ") !=
               std::string::npos;
    };
    EXPECT_TRUE(reached(m_others[0])) << logs;
    EXPECT_FALSE(reached(m_others[1])) << logs;
    EXPECT_FALSE(reached(m_nginxPid)) << logs;
    // waitpid with WNOHANG returns 0 while the child is still running.
    EXPECT_EQ(::waitpid(m_others[1], nullptr, WNOHANG), 0) << "the copy outside the installation was ended";
    EXPECT_EQ(::waitpid(m_nginxPid, nullptr, WNOHANG), 0) << "nginx was ended";
    // The first copy was reaped by MonitoredPidEndsWithin, so it is dropped before TearDown kills
    // the rest.
    m_others.erase(m_others.begin());
}

// A threshold of 0 would stop nginx on any memory use at all, and one above
// 100 would never stop it: both ends are pulled back before the test runs.
TEST(NginxMonitorThresholdTest, OutOfRangeValuesAreClamped) {
    struct Case {
        int32_t given, used;
    };
    // Per the cases, 0 and below give 70, above 100 gives 100, and 1 to 100 are kept as given.
    const Case cases[] = {
        {std::numeric_limits<int32_t>::min(), 70}, {-1, 70}, {0, 70},     {1, 1},
        {70, 70}, {99, 99}, {100, 100}, {101, 100}, {std::numeric_limits<int32_t>::max(), 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NginxMonitorCommand::EffectiveMemoryThreshold(c.given), c.used) << c.given;
    }
}

}  // namespace
