/*
 * Two helpers for tests that inspect the running system. One asks the kernel for an unused
 * loopback TCP port. The other reads one field from a process's /proc status file and converts it
 * from kB to bytes.
 */
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/core/util/FileTestSupport.h"
#include "tests/support/TempFolder.h"

// A loopback port that was free a moment ago.
inline int FreeLoopbackPort() {
    // Binding to port 0 makes the kernel pick a port, which getsockname reads back. The socket is
    // closed before returning, so the caller must bind the port itself and may lose it to another
    // process.
    const int socketDescriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(socketDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socketDescriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(socketDescriptor);
    // If socket, bind or getsockname fails, port stays 0 and 0 is returned.
    return port;
}

// The value in kB of a line of /proc/<pid>/status, times 1024.
inline unsigned long long StatusBytes(int processId, const std::string& key) {
    std::ifstream file("/proc/" + std::to_string(processId) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        // Matching key plus ':' at position 0 keeps a key from matching a longer key that starts
        // with it. For "VmRSS:     1234 kB", stoull skips the spaces, stops at " kB" and gives
        // 1234, so the result is 1263616.
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoull(line.substr(key.size() + 1)) * 1024ULL;
        }
    }
    // An unreadable file (for example, a process that has gone) and an absent key both give 0.
    return 0;
}
