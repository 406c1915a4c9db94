// A management node that dies while it serves a command: the real program
// against two fake services run as processes, one of which is killed once
// the command's session has logged in on it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/commands/cloud/CloudProgramFixture.h"

namespace {

// quindle-fake-service as a process of its own, so that it can die.
class FakeNodeProcess {
public:
    explicit FakeNodeProcess(std::vector<std::string> arguments) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return;
        arguments.insert(arguments.begin(), QUINDLE_FAKE_SERVICE);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            std::vector<char*> argv;
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = output[0];
        // "plain PORT" and "tls PORT", within 60 s.
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::count(text.begin(), text.end(), '\n') < 2 && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{m_output, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char buffer[128];
            const ssize_t count = ::read(m_output, buffer, sizeof buffer);
            if (count <= 0) break;
            text.append(buffer, static_cast<size_t>(count));
        }
        std::istringstream lines(text);
        std::string kind;
        int port = 0;
        while (lines >> kind >> port) (kind == "tls" ? m_tlsPort : m_plainPort) = port;
    }

    ~FakeNodeProcess() {
        if (m_input >= 0) ::close(m_input);
        Kill();
        if (m_output >= 0) ::close(m_output);
    }

    void Kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(m_tlsPort); }

    // Drops the scripted rules through the control port.
    bool ClearRules() const {
        const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(m_plainPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool done = false;
        if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string request = "POST /control/clear HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
            char reply[64] = {};
            done = ::write(connection, request.data(), request.size()) == static_cast<ssize_t>(request.size()) &&
                   ::read(connection, reply, sizeof reply - 1) > 0 &&
                   std::string(reply).find(" 200") != std::string::npos;
        }
        ::close(connection);
        return done;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_plainPort = 0;
    int m_tlsPort = 0;
};

using ClusterPathTest = CloudProgramFixture;

TEST_F(ClusterPathTest, ANodeKilledMidRunIsLeftForTheOther) {
    const std::string logA = m_scratch / "node-a.jsonl";
    const std::string logB = m_scratch / "node-b.jsonl";
    // A holds every storage listing back; B refuses log-ins (6305, "move
    // on") until both sessions are on A. A's reconnections then fail at
    // once after short pauses.
    WriteNetworkSettings(kShortReconnectPause);
    FakeNodeProcess nodeA({"--plain", "1", "--tls", "1", "--key", m_credentials.keyFile, "--log", logA, "--rule",
                           "EnumerateStorages=slow:12000"});
    FakeNodeProcess nodeB({"--plain", "1", "--tls", "1", "--key", m_credentials.keyFile, "--log", logB, "--rule",
                           "Authenticate=server-fault:6305:Database revision does not fit"});
    std::vector<std::string> arguments = {Binary(), "cloud", "-server", nodeA.Address() + "," + nodeB.Address(),
                                          "-partner", "Acme", "-user", "admin", "-password", "secret",
                                          "cloud.storages.list"};
    const std::string outPath = m_scratch / "cluster.out";
    const pid_t pid = testsupport::SpawnProgram(arguments, outPath, m_scratch / "cluster.err");
    // A logs a request when its connection ends: a second log-in on A is
    // the listing's session, which is about to send, or is sending, the
    // listing there. Either way A dies under it; the per-node retries
    // (with their pauses) find A gone and the session moves to B, which
    // takes log-ins before A dies.
    bool listingOnA = false;
    for (int waited = 0; waited < 1200 && !listingOnA; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        listingOnA = CountOf(testsupport::ReadTextFile(logA), "/Authenticate") >= 2;
    }
    EXPECT_TRUE(listingOnA);
    EXPECT_TRUE(nodeB.ClearRules());
    nodeA.Kill();
    const int exitCode = testsupport::WaitForProgram(pid, 300);
    EXPECT_EQ(exitCode, 0) << testsupport::ReadTextFile(m_scratch / "cluster.err");
    EXPECT_EQ(testsupport::ReadTextFile(outPath), "Main\n");
    const std::string failover =
        "Operation [ClusterAwareSoapManagementServiceSession::EnumerateStorages] failed for node " + nodeA.Address();
    EXPECT_NE(Logs().find(failover), std::string::npos) << Logs();
}

}  // namespace
