// The test peers' start on picked loopback ports. Another test program can
// take a picked port before the peer binds it; here a listener of the
// test's own holds the first port picked. The start must notice (the peer
// ends, while a plain connect to the port would reach the other listener),
// pick fresh ports, and hand back the ports the peer really serves on.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/net/NetTestSupport.h"
#include "tests/support/SilentListener.h"

namespace {

// Picks `taken` first and free ports after it, noting every pick.
portstart::PortPicker PeerStartPicker(int taken, std::vector<int>& picks) {
    return [taken, &picks] {
        picks.push_back(picks.empty() ? taken : FreeLoopbackPort());
        return picks.back();
    };
}

// The reply to "GET <path>" on the loopback port (a 10 s hang guard).
std::string PeerStartGet(int port, const std::string& path) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval guard{10, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::recv(descriptor, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, got);
        }
    }
    ::close(descriptor);
    return reply;
}

bool NginxInstalled() {
    return std::filesystem::exists("/usr/sbin/nginx") &&
           std::filesystem::exists("/usr/lib/nginx/modules/ngx_http_dav_ext_module.so");
}

// nginx answering "served <port>" on each port.
nettest::StartedPeer StartAnsweringNginx(const testsupport::TempFolder& folder, size_t count,
                                         const portstart::PortPicker& pick,
                                         std::vector<std::vector<int>>& tried) {
    return nettest::StartNginx(
        folder.Path(), "", count,
        [&](const std::vector<int>& ports) {
            tried.push_back(ports);
            std::string listens;
            for (int port : ports) listens += "listen 127.0.0.1:" + std::to_string(port) + "; ";
            return "  server { " + listens + "location / { return 200 \"served $server_port\"; } }\n";
        },
        pick);
}

// Python's own HTTP server, serving a folder with "served <port>" in it.
nettest::StartedPeer StartAnsweringPython(const testsupport::TempFolder& folder, size_t,
                                          const portstart::PortPicker& pick,
                                          std::vector<std::vector<int>>& tried) {
    return nettest::StartPeerOnFreshPorts(
        1,
        [&](const std::vector<int>& ports) {
            tried.push_back(ports);
            std::ofstream(folder.File("port.txt")) << "served " << ports[0];
            return nettest::PeerCommand{{"python3", "-m", "http.server", std::to_string(ports[0]), "--bind",
                                         "127.0.0.1", "--directory", folder.Path()},
                                        folder.File("python.log")};
        },
        "Address already in use", pick);
}

TEST(PeerStartTest, ATakenPortCostsAStartOnFreshPortsAndThePortsServedAreHandedBack) {
    struct Case {
        const char* name;
        bool nginx;
        std::function<nettest::StartedPeer(const testsupport::TempFolder&, size_t, const portstart::PortPicker&,
                                           std::vector<std::vector<int>>&)>
            start;
        size_t ports;
        std::string path;  // what answers "served <port>"
    };
    // nginx tries a taken port for 2.5 s before it ends: one case of it.
    const std::vector<Case> cases = {
        {"nginx, the first of two ports taken", true, StartAnsweringNginx, 2, "/"},
        {"a peer program", false, StartAnsweringPython, 1, "/port.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.nginx && !NginxInstalled()) continue;
        const testsupport::SilentListener other;
        ASSERT_NE(other.Port(), 0);
        const testsupport::TempFolder folder;
        std::vector<int> picks;
        std::vector<std::vector<int>> tried;
        const nettest::StartedPeer started = c.start(folder, c.ports, PeerStartPicker(other.Port(), picks), tried);

        // The first start was on the taken port; the one that served on
        // fresh ports, and those are the ports handed back.
        ASSERT_EQ(tried.size(), 2u);
        EXPECT_EQ(tried.front().front(), other.Port());
        EXPECT_EQ(started.ports, tried.back());
        ASSERT_EQ(started.ports.size(), c.ports);
        ASSERT_NE(started.process, nullptr);
        for (int port : started.ports) {
            EXPECT_NE(port, other.Port());
            ASSERT_TRUE(portstart::ListensOnLoopbackPort(started.process->Id(), port)) << port;
            const std::string reply = PeerStartGet(port, c.path);
            EXPECT_NE(reply.find(" 200 "), std::string::npos) << reply;
            EXPECT_NE(reply.find("served " + std::to_string(port)), std::string::npos) << reply;
        }
        // Our own listener is ours still.
        EXPECT_FALSE(portstart::ListensOnLoopbackPort(started.process->Id(), other.Port()));
    }
}

// A start that fails for another reason is not made again, and the error
// names what the peer said; a port taken on every start gives up after a
// few starts, saying so.
TEST(PeerStartTest, AFailedStartThrowsWithWhatThePeerSaid) {
    const testsupport::SilentListener other;
    ASSERT_NE(other.Port(), 0);
    struct Case {
        const char* name;
        bool nginx;
        std::function<void(const testsupport::TempFolder&, std::vector<std::vector<int>>&)> start;
        size_t starts;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"nginx refuses its configuration", true,
         [](const testsupport::TempFolder& folder, std::vector<std::vector<int>>& tried) {
             nettest::StartNginx(folder.Path(), "", 1, [&](const std::vector<int>& ports) {
                 tried.push_back(ports);
                 return "  server { listen 127.0.0.1:" + std::to_string(ports[0]) + "; no_such_directive on; }\n";
             });
         },
         1, "unknown directive \"no_such_directive\""},
        {"every port picked is taken", false,
         [&other](const testsupport::TempFolder& folder, std::vector<std::vector<int>>& tried) {
             StartAnsweringPython(folder, 1, [&other] { return other.Port(); }, tried);
         },
         5, "Address already in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.nginx && !NginxInstalled()) continue;
        const testsupport::TempFolder folder;
        std::vector<std::vector<int>> tried;
        std::string error;
        try {
            c.start(folder, tried);
        } catch (const std::runtime_error& thrown) {
            error = thrown.what();
        }
        EXPECT_EQ(tried.size(), c.starts);
        EXPECT_NE(error.find("did not start"), std::string::npos) << error;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

}  // namespace
