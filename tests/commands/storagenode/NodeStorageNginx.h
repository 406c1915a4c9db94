#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/core/util/ProcessTestSupport.h"
#include "tests/net/NetTestSupport.h"

// Storage nodes as a node serves its storage: WebDAV at the root of the
// address, behind basic authentication (user "quindle", password
// "s3cret"). One nginx, one plain HTTP port per node, each port with a
// storage folder of its own.
class NodeStorageNginx {
public:
    explicit NodeStorageNginx(size_t nodes) {
        const std::string prefix = m_folder.Path();
        std::ofstream(prefix + "/htpasswd") << "quindle:{PLAIN}s3cret\n";
        nettest::StartedPeer started = nettest::StartNginx(prefix, "", nodes, [&](const std::vector<int>& ports) {
            std::string listens;
            for (int port : ports) {
                std::filesystem::create_directories(m_folder.File("nodes/") + std::to_string(port));
                listens += "listen 127.0.0.1:" + std::to_string(port) + "; ";
            }
            return "  server { " + listens + "root " + prefix + "/nodes/$server_port;\n" +
                   "    location / { auth_basic \"node\"; auth_basic_user_file " + prefix + "/htpasswd;\n" +
                   "      dav_methods PUT DELETE MKCOL COPY MOVE; dav_ext_methods PROPFIND OPTIONS;\n" +
                   "      create_full_put_path on; } }\n";
        });
        m_process = std::move(started.process);
        m_ports = started.ports;
    }

    size_t Count() const { return m_ports.size(); }
    // "127.0.0.1:<port>" of node `index`.
    std::string Host(size_t index) const { return "127.0.0.1:" + std::to_string(m_ports.at(index)); }
    // The folder node `index` serves at its root.
    std::string Storage(size_t index) const {
        return m_folder.File("nodes/") + std::to_string(m_ports.at(index));
    }

private:
    testsupport::TempFolder m_folder;
    std::vector<int> m_ports;
    std::unique_ptr<nettest::PeerProcess> m_process;
};
