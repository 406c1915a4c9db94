// quindle-fake-service as a process: ports announced on standard output,
// rules from the command line, ended by closing standard input.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/fakes/test/FakeServiceTestSupport.h"

namespace {

// The fake process with pipes to its standard input and output.
class FakeServiceProcess {
public:
    // Starts the fake binary with the given arguments, with its standard input and output
    // connected to pipes held by this object. If creating either pipe fails, the constructor
    // returns without starting a child.
    explicit FakeServiceProcess(std::vector<std::string> arguments) {
        int input[2];
        int output[2];
        // O_CLOEXEC keeps the original pipe descriptors from surviving execv. The copies made by
        // dup2 onto 0 and 1 don't carry the flag, so they stay open in the child.
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            return;
        }
        // The binary's path becomes argv[0], as execv expects.
        arguments.insert(arguments.begin(), QUINDLE_FAKE_SERVICE);
        m_pid = ::fork();
        // The child wires the pipe ends to its stdin and stdout, then execs. Exit code 127 reports
        // that execv itself failed.
        if (m_pid == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            // These pointers refer into `arguments`, which stays alive until execv replaces the
            // process.
            std::vector<char*> argv;
            for (std::string& argument : arguments) {
                argv.push_back(argument.data());
            }
            // execv needs a null-terminated argument array.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        // The parent keeps the write end of the child's stdin and the read end of its stdout. The
        // other ends were closed above, so end-of-file can reach each side.
        m_input = input[1];
        m_output = output[0];
    }

    // Closing standard input first is what ends the fake. If the fake has not exited within Wait's
    // 60 s, it is killed and reaped.
    ~FakeServiceProcess() {
        CloseInput();
        if (m_pid > 0 && Wait() == -1) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0) {
            ::close(m_output);
        }
    }

    // The standard output until it has `lines` lines or ends; at most 60 s.
    std::string ReadLines(int lines) {
        // Reading stops at `lines` newlines, at end of output, on a read error or at the deadline.
        // The text may therefore end in a partial line, or hold more lines than asked for.
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::count(text.begin(), text.end(), '\n') < lines && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{m_output, POLLIN, 0};
            // The 100 ms poll keeps the deadline checked. Timeouts and poll errors simply loop
            // again.
            if (::poll(&ready, 1, 100) <= 0) {
                continue;
            }
            char buffer[256];
            const ssize_t count = ::read(m_output, buffer, sizeof buffer);
            // A count of 0 means the child closed its stdout, and a negative count is a read
            // error; in both cases the text read so far is returned.
            if (count <= 0) {
                break;
            }
            text.append(buffer, static_cast<size_t>(count));
        }
        return text;
    }

    // Safe to call more than once, because the descriptor is set to -1 and the destructor's later
    // call then does nothing.
    void CloseInput() {
        if (m_input >= 0) {
            ::close(m_input);
            m_input = -1;
        }
    }

    // The exit status, or -1 when the process has not ended within 60 s.
    int Wait() {
        // 6000 rounds of 10 ms give the 60 s limit.
        for (int waited = 0; waited < 6000; ++waited) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                // For a process ended by a signal, the result is 128 plus the signal number; for
                // example, SIGKILL (9) gives 137. Resetting m_pid keeps the destructor from
                // waiting again.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    // Holds -1 while no child is running or once the child has been reaped.
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
};

// The process should print one "kind port" line per listener: 2 plain plus 1 TLS makes 3 lines.
TEST(FakeServiceProcessTest, AnnouncesPortsServesRulesAndEndsWithItsInput) {
    FakeServiceTestCredentials credentials;
    FakeServiceProcess process({"--plain", "2", "--tls", "1", "--key", credentials.keyFile, "--rule",
                                "Login*1=server-fault:6305:Node is switching", "--log",
                                credentials.folder.File("requests.jsonl")});
    // The output is read as whitespace-separated pairs, and any kind other than "plain" is counted
    // as TLS.
    std::istringstream announced(process.ReadLines(3));
    std::string kind;
    int port = 0;
    std::vector<int> plain, tls;
    while (announced >> kind >> port) {
        (kind == "plain" ? plain : tls).push_back(port);
    }
    ASSERT_EQ(2u, plain.size());
    ASSERT_EQ(1u, tls.size());

    const std::string url = "https://127.0.0.1:" + std::to_string(tls[0]) + "/manserv";
    ManagementServiceProxy proxy(url.c_str());
    FakeServiceTestConfigure(proxy.soap, credentials.caFile);
    mansvc__LoginRequest login;
    login.partnerName = "Acme";
    login.userName = "admin";
    login.password = "secret";
    mansvc__EmptyResponse empty;
    // The Login*1 rule faults only the first Login, with code 6305; the second Login then
    // succeeds.
    EXPECT_EQ(SOAP_SVR_FAULT, proxy.Login(&login, empty));
    EXPECT_EQ(6305, FakeServiceTestErrorCode(proxy.soap));
    EXPECT_EQ(SOAP_OK, proxy.Login(&login, empty));

    // Closing stdin asks the process to end, and exit status 0 is expected.
    process.CloseInput();
    EXPECT_EQ(0, process.Wait());
}

TEST(FakeServiceProcessTest, RefusesAMalformedRule) {
    // "explode" is not an accepted action, so the process must exit with status 2.
    FakeServiceProcess process({"--rule", "Login=explode"});
    EXPECT_EQ(2, process.Wait());
}

TEST(FakeServiceProcessTest, RefusesAMalformedJsonResult) {
    // Covers three malformed forms: an incomplete JSON value, a missing '=', and an empty name
    // before '='.
    for (const char* answer : {"GetThing={", "GetThing", "={}"}) {
        SCOPED_TRACE(answer);
        FakeServiceProcess process({"--json-result", answer});
        EXPECT_EQ(2, process.Wait());
    }
}

}  // namespace
