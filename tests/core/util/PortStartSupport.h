#pragma once

#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/core/util/ProcessTestSupport.h"

// Servers that tests start on loopback ports picked a moment before
// (FreeLoopbackPort). Between the pick and the server's own bind another
// test program running at the same time can get the same port from the
// kernel: then the server cannot listen, and a test that only connects to
// the port may even reach the other program. So a start counts once the
// server itself says it serves, and a start that found a port taken is
// made again on fresh ports.
namespace portstart {

// Hands out loopback ports to try; FreeLoopbackPort unless a test steers
// the pick.
using PortPicker = std::function<int()>;

// How one start went.
struct Attempt {
    enum class Outcome { Serving, PortTaken, Failed };
    Outcome outcome = Outcome::Failed;
    // What the server wrote to its logs, when it does not serve.
    std::string report;
};

// What a server writes to its log files from now on: files written in
// append mode keep what earlier starts wrote (a file emptied since is read
// whole).
class LogsFromNow {
public:
    explicit LogsFromNow(std::vector<std::string> files) : m_files(std::move(files)) {
        for (const std::string& file : m_files) {
            std::error_code error;
            const auto size = std::filesystem::file_size(file, error);
            m_starts.push_back(error ? 0 : static_cast<std::streamoff>(size));
        }
    }
    // Each file's new text (its last few kilobytes), under the file's name.
    std::string Text() const {
        std::string text;
        for (size_t i = 0; i < m_files.size(); ++i) {
            std::error_code error;
            const auto size = std::filesystem::file_size(m_files[i], error);
            std::ifstream file(m_files[i], std::ios::binary);
            if (!error && static_cast<std::streamoff>(size) >= m_starts[i]) file.seekg(m_starts[i]);
            std::string added{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            if (added.size() > kTail) added = "..." + added.substr(added.size() - kTail);
            text += "--- " + m_files[i] + ":\n" + added;
        }
        return text;
    }

private:
    static constexpr size_t kTail = 4000;
    std::vector<std::string> m_files;
    std::vector<std::streamoff> m_starts;
};

// Polls until `serving` holds or `ended` (the server's process is gone),
// with a hang guard of 60 s. A server that ended found a port taken when
// its logs say `portTakenText`.
inline Attempt AwaitStart(const std::function<bool()>& serving, const std::function<bool()>& ended,
                          const LogsFromNow& logs, const std::string& portTakenText = "Address already in use") {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        if (serving()) return {Attempt::Outcome::Serving, ""};
        if (ended()) {
            const std::string report = logs.Text();
            const bool taken = report.find(portTakenText) != std::string::npos;
            return {taken ? Attempt::Outcome::PortTaken : Attempt::Outcome::Failed, "ended\n" + report};
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return {Attempt::Outcome::Failed, "not serving after 60 s\n" + logs.Text()};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Picks `count` distinct ports and hands them to `start`, which starts the
// server on them and says how that went. A start that found a port taken
// is made again on fresh ports, `attempts` starts in all. Returns the
// ports the server serves on; throws std::runtime_error with every
// start's report when it never served.
inline std::vector<int> StartOnFreshPorts(size_t count, const std::function<Attempt(const std::vector<int>&)>& start,
                                          const PortPicker& pick = FreeLoopbackPort, int attempts = 5) {
    std::string reports;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        std::vector<int> ports;
        for (int picks = 0; ports.size() < count && picks < 100; ++picks) {
            const int port = pick();
            if (port > 0 && std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
        }
        if (ports.size() < count) throw std::runtime_error("no free loopback ports to start a server on");
        const Attempt result = start(ports);
        std::string named;
        for (int port : ports) named += " " + std::to_string(port);
        if (result.outcome == Attempt::Outcome::Serving) return ports;
        reports += "start " + std::to_string(attempt) + " on ports" + named + ": " + result.report + "\n";
        if (result.outcome == Attempt::Outcome::Failed) break;
    }
    throw std::runtime_error("the server did not start:\n" + reports);
}

// True when process `processId` holds a listening TCP socket on `port` of
// 127.0.0.1 (or of every IPv4 address): read from /proc, so that another
// program's listener on the port does not count.
inline bool ListensOnLoopbackPort(uint32_t processId, int port) {
    std::set<std::string> listening;  // "socket:[inode]"
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, user, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> user >> timeout >> inode;
        const size_t colon = local.find(':');
        if (state != "0A" || colon == std::string::npos || inode.empty()) continue;  // 0A: LISTEN
        // The address as the kernel holds it (network order), printed as
        // a number: compared the same way, it needs no byte swapping.
        const uint32_t address = static_cast<uint32_t>(std::stoul(local.substr(0, colon), nullptr, 16));
        const int localPort = static_cast<int>(std::stoul(local.substr(colon + 1), nullptr, 16));
        if (localPort == port && (address == htonl(INADDR_LOOPBACK) || address == htonl(INADDR_ANY))) {
            listening.insert("socket:[" + inode + "]");
        }
    }
    if (listening.empty()) return false;
    // The process may end while its descriptors are read: errors, not throws.
    std::error_code error;
    std::filesystem::directory_iterator entry("/proc/" + std::to_string(processId) + "/fd", error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::error_code unreadable;
        const std::string target = std::filesystem::read_symlink(entry->path(), unreadable).string();
        if (!unreadable && listening.count(target) > 0) return true;
    }
    return false;
}

}  // namespace portstart
