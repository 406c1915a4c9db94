#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/util/ProcessTestSupport.h"
#include "tests/net/NetTestSupport.h"
#include "tests/support/TextFile.h"

namespace seedtest {

// The holding WebDAV node (peers/holding_webdav.py) over TLS: it serves
// the files of `served`, but the download of a file named `held` stops half
// way until the program goes, and a marker file in `folder` says when it
// began. A run that downloads it cannot end before the test has acted.
class HoldingNode {
public:
    HoldingNode(const std::string& served, const std::string& keyFile, const std::string& held,
                const std::string& folder)
        : m_marker(folder + "/held"), m_log(folder + "/holder.log") {
        nettest::StartedPeer started = nettest::StartPeerOnFreshPorts(1, [&](const std::vector<int>& ports) {
            return nettest::PeerCommand{{"/usr/bin/python3",
                                         QUINDLE_SOURCE_DIR "/tests/commands/cloud/peers/holding_webdav.py",
                                         std::to_string(ports[0]), keyFile, served, held, m_marker},
                                        m_log};
        });
        m_process = std::move(started.process);
        port = started.ports[0];
    }

    bool Listening() const { return nettest::WaitForPort(port); }
    std::string Log() const { return testsupport::ReadTextFile(m_log); }

    // True once the held download has begun; false when the run ended first
    // or the hang guard ran out.
    bool WaitUntilHeld(pid_t pid) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            if (std::filesystem::exists(m_marker, error)) return true;
            siginfo_t ended{};
            // Looked at, not reaped: the caller still waits for the program.
            if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                ended.si_pid == pid) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The last in name order of the folder's files whose names start with
    // `prefix` (a register slice to hold: "cl.d_..."); "" for none.
    static std::string LastFileStartingWith(const std::string& folder, const std::string& prefix) {
        std::string last;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && name > last) last = name;
        }
        return last;
    }
    // Ready for the next held run.
    void Reset() const { std::filesystem::remove(m_marker); }

    int port = 0;

private:
    std::string m_marker;
    std::string m_log;
    std::unique_ptr<nettest::PeerProcess> m_process;
};

}  // namespace seedtest
