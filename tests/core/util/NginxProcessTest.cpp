/*
 * Exercises the process manager against a real nginx daemon. The test starts the daemon, waits for
 * its pid file, finds the master and its worker by enumeration, attaches to the master to check
 * its path, working set and memory, and then stops it while a ProcessStateCenter waiter watches
 * for the exit. The fixture points every nginx path into a temporary folder. It skips when nginx
 * is absent and stops any daemon still running at teardown.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/util/PosixProcessManager.h"
#include "core/util/ProcessStateCenter.h"
#include "tests/core/util/PortStartSupport.h"
#include "tests/core/util/ProcessTestSupport.h"

namespace {

// The same path is compared with GetExecutablePath and with the file names in /proc maps.
const char* const kNginx = "/usr/sbin/nginx";

// Debian's nginx under a private prefix on a free loopback port.
class NginxProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kNginx)) {
            GTEST_SKIP() << "nginx is not installed (scripts/bootstrap --test installs it)";
        }
        // The logs folder must exist before start, because error_log is set to a file inside it.
        std::filesystem::create_directories(m_folder.File("logs"));
    }

    void WriteConfiguration(int port) {
        const std::string prefix = m_folder.Path();
        // All writable paths (pid, error log, temp folders) live under the temporary prefix. A
        // single worker makes the enumeration below expect exactly two processes. The server
        // listens only on loopback.
        std::ofstream(Configuration()) << "worker_processes 1;\n"
                                       << "pid " << prefix << "/nginx.pid;\n"
                                       << "error_log " << prefix << "/logs/error.log;\n"
                                       << "events { worker_connections 16; }\n"
                                       << "http {\n"
                                       << "  access_log off;\n"
                                       << "  client_body_temp_path " << prefix << "/body;\n"
                                       << "  proxy_temp_path " << prefix << "/proxy;\n"
                                       << "  fastcgi_temp_path " << prefix << "/fastcgi;\n"
                                       << "  uwsgi_temp_path " << prefix << "/uwsgi;\n"
                                       << "  scgi_temp_path " << prefix << "/scgi;\n"
                                       << "  server { listen 127.0.0.1:" << port
                                       << "; location / { return 200 \"ok\"; } }\n"
                                       << "}\n";
    }

    void TearDown() override {
        // Whatever a failed test left running goes.
        if (std::filesystem::exists(PidFile())) {
            // A pid file means a daemon may still be running, so it is stopped even after an
            // assertion failure.
            RunNginx({"-s", "stop"});
        }
    }

    std::string Configuration() const { return m_folder.File("nginx.conf"); }
    std::string PidFile() const { return m_folder.File("nginx.pid"); }

    // Starts the nginx daemon on a fresh port: the starting process ends
    // once the master listens, or when the port was taken.
    void StartDaemon() {
        // One port is requested. Failures that mention "Address already in use" are reported as
        // PortTaken, and any other failure as Failed with nginx's stderr.
        portstart::StartOnFreshPorts(1, [&](const std::vector<int>& ports) {
            WriteConfiguration(ports[0]);
            std::string errors;
            // With no extra arguments nginx starts the daemon. Passing errors means a nonzero exit
            // does not fail the test here.
            if (RunNginx({}, &errors) == 0) return portstart::Attempt{portstart::Attempt::Outcome::Serving, ""};
            const bool taken = errors.find("Address already in use") != std::string::npos;
            return portstart::Attempt{
                taken ? portstart::Attempt::Outcome::PortTaken : portstart::Attempt::Outcome::Failed, errors};
        });
    }

    // Runs nginx with "-p <folder>", the arguments and "-c <configuration>"
    // in its folder and returns its exit code; a failure fails the test
    // unless the caller takes what nginx said in `errorsTaken`.
    int32_t RunNginx(const std::vector<std::string>& arguments, std::string* errorsTaken = nullptr) {
        ProcessStartInfo request;
        request.AddArgument(kNginx);
        request.AddArgument("-p");
        request.AddArgument(m_folder.Path());
        for (const std::string& argument : arguments) {
            request.AddArgument(argument);
        }
        request.AddArgument("-c");
        request.AddArgument(Configuration());
        request.SetWorkingDirectory(m_folder.Path());
        // Only stderr is redirected, so its full text can be read once the process has exited.
        request.redirectionMask = ProcessStreamFlag::Error;
        auto process = m_manager.StartProcess(request);
        // The process is waited for before stderr is drained, so the stream holds everything nginx
        // wrote.
        process->WaitForExit();
        const int32_t code = process->GetExitCode();
        std::string errors(std::istreambuf_iterator<char>(process->GetErrorStream()), {});
        if (errorsTaken != nullptr) {
            *errorsTaken = errors;
        } else {
            EXPECT_EQ(code, 0) << errors;
        }
        return code;
    }

    testsupport::TempFolder m_folder;
    ProcessManager m_manager;
};

// Any state change counts as the end. The flag is set under the mutex before notifying, so a
// change that arrives before WaitForEnd is not lost. WaitForEnd returns false after 60 seconds
// without one.
class EndWaiter : public IProcessStateWaiter {
public:
    void OnProcessStateChanged(int32_t) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
        }
        m_changed.notify_all();
    }
    bool WaitForEnd() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_ended; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
};

// The address of the executable's first mapping, where its ELF header lies.
uint64_t ExecutableMappingStart(uint32_t processId, const std::string& executable) {
    std::ifstream maps("/proc/" + std::to_string(processId) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // Each maps line reads as range, permissions, offset, device, inode and path. The
        // executable's mapping at file offset 0 begins with its ELF header. The start of the range
        // is parsed as hex, and 0 means no such mapping was found.
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        fields >> range >> permissions >> offset >> device >> inode >> path;
        if (path == executable && std::stoull(offset, nullptr, 16) == 0) {
            return std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        }
    }
    return 0;
}

TEST_F(NginxProcessTest, StartFindInspectAndStop) {
    StartDaemon();  // the master goes to the background
    // The daemon writes its pid file after the starting process has ended.
    uint32_t masterId = 0;
    const auto written = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The pid file is polled every 20 ms for up to 60 seconds; the read fails until the file holds
    // a number.
    while (!(std::ifstream(PidFile()) >> masterId) && std::chrono::steady_clock::now() < written) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(masterId, 0u);

    // Found by image name among all processes: our master and its worker
    // (which the master starts a moment after writing its pid file).
    std::vector<ProcessInfo> ours;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polling continues until both are seen. The master matches by its own id and the worker by
    // its parent id.
    while (ours.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        ours.clear();
        auto processes = m_manager.EnumerateProcesses();
        ProcessInfo info;
        while (processes->Next(info)) {
            if (info.executableName == "nginx" &&
                (info.processId == masterId || info.parentProcessId == masterId)) {
                ours.push_back(info);
            }
        }
        if (ours.size() < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_EQ(ours.size(), 2u);

    auto master = m_manager.AttachToProcess(static_cast<int32_t>(masterId));
    EXPECT_TRUE(master->IsRunning());
    EXPECT_EQ(master->GetExecutablePath(), kNginx);
    const uint64_t workingSet = master->GetWorkingSetSize();
    const unsigned long long rss = StatusBytes(static_cast<int>(masterId), "VmRSS");
    EXPECT_GT(workingSet, 0u);
    // The working set must be within 25% of VmRSS from /proc status; for an RSS of 8 MiB that
    // allows 2 MiB either way.
    EXPECT_NEAR(static_cast<double>(workingSet), static_cast<double>(rss), rss * 0.25);

    const uint64_t header = ExecutableMappingStart(masterId, kNginx);
    ASSERT_NE(header, 0u);
    char magic[4] = {};
    // Reading 4 bytes at the mapping start must return the ELF magic, 0x7f followed by "ELF".
    EXPECT_EQ(master->ReadMemory(header, sizeof magic, magic), sizeof magic);
    EXPECT_EQ(std::string(magic, sizeof magic), "\x7f" "ELF");

    EndWaiter waiter;
    ProcessStateCenter centre;
    // The waiter is registered before the stop, so the exit cannot slip past unobserved.
    centre.RegisterWaiter(&waiter, static_cast<int32_t>(masterId));

    // "-s stop" signals the master found through the pid file. The master then has to end within
    // the Fraction(20, 1) wait and be reported to the waiter.
    ASSERT_EQ(RunNginx({"-s", "stop"}), 0);
    EXPECT_TRUE(master->Wait(Fraction(20, 1)));
    EXPECT_FALSE(master->IsRunning());
    EXPECT_TRUE(waiter.WaitForEnd());
    // Unregistering leaves the centre without a pointer to the local waiter.
    centre.UnregisterWaiter(&waiter);
}

}  // namespace
