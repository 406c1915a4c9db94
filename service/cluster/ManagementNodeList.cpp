#include "service/cluster/ManagementNodeList.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>

#include "core/config/ManagementStallLimit.h"
#include "net/addressing/ConnectionTest.h"
#include "net/management/StalledManagementNodes.h"

const double kUnmeasuredNodeSeconds = std::numeric_limits<double>::max();

namespace {

// Hands out its own copy of the nodes, so that MarkFailed and Refresh made
// while it runs do not change what it yields.
class ManagementNodeIterator : public IForwardIterator<ManagementNodeLocation> {
public:
    explicit ManagementNodeIterator(std::vector<ManagementNodeEntry> snapshot) : m_snapshot(std::move(snapshot)) {}

    bool Next(ManagementNodeLocation& location) override {
        if (m_position >= m_snapshot.size()) return false;
        location = m_snapshot[m_position++].location;
        return true;
    }

private:
    std::vector<ManagementNodeEntry> m_snapshot;
    size_t m_position = 0;
};

std::vector<std::string> SplitNodeAddressText(const std::string& text) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == ',' || c == ';') {
            pieces.emplace_back();
        } else {
            pieces.back() += c;
        }
    }
    return pieces;
}

// Scheme, user information, path and query are dropped. Blanks around a
// piece ("a, b") would otherwise make a host that never resolves.
std::string ReduceToHostAndPort(const std::string& piece) {
    const size_t first = piece.find_first_not_of(" \t");
    const size_t last = piece.find_last_not_of(" \t");
    const Uri uri = Uri::Parse(first == std::string::npos ? std::string() : piece.substr(first, last - first + 1));
    return uri.Port.empty() ? uri.Host : uri.Host + ":" + uri.Port;
}

}  // namespace

ManagementNodeGroup BuildManagementNodeGroup(const std::string& addressText, const std::string& httpUserName,
                                             const std::string& httpPassword) {
    ManagementNodeGroup group;
    group.httpUserName = httpUserName;
    group.httpPassword = httpPassword;
    for (const std::string& piece : SplitNodeAddressText(addressText)) {
        const std::string hostAndPort = ReduceToHostAndPort(piece);
        // A piece without a host ("https://") names no node; a request
        // without a host would be written to standard output instead.
        if (hostAndPort.empty() || hostAndPort[0] == ':') continue;
        ManagementNodeLocation location;
        location.Address = NetworkAddress::Parse(hostAndPort);
        location.HttpUserName = httpUserName;
        location.HttpPassword = httpPassword;
        group.entries.push_back({location, kUnmeasuredNodeSeconds});
    }
    return group;
}

double MeasureManagementNodeTime(const NetworkAddress& address, const ProxySettings& proxy) {
    // A node that takes longer to connect would fail its calls' connect anyway.
    const int64_t limitMilliseconds = ManagementConnectSeconds() * 1000;
    const auto start = std::chrono::steady_clock::now();
    try {
        return TestConnection(address, ConnectionMethod::Ssl, &proxy, limitMilliseconds).seconds;
    } catch (const std::exception&) {
        // A test that waited out its limit met a node that takes connections
        // and never finishes the handshake (a frozen process): a stall, which
        // every session of the run is spared. A refusal comes at once.
        // The event loop may wake a little early.
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(limitMilliseconds * 9 / 10)) {
            RememberStalledManagementNode(address);
        }
        throw;
    }
}

ManagementNodeList::ManagementNodeList(const std::string& addressText, const std::string& httpUserName,
                                       const std::string& httpPassword, const ProxySettings& proxy)
    : ManagementNodeList(addressText, httpUserName, httpPassword, proxy, &MeasureManagementNodeTime) {}

ManagementNodeList::ManagementNodeList(const std::string& addressText, const std::string& httpUserName,
                                       const std::string& httpPassword, const ProxySettings& proxy,
                                       ManagementNodeTimer timer)
    : m_timer(std::move(timer)) {
    m_groups.push_back(BuildManagementNodeGroup(addressText, httpUserName, httpPassword));
    Refresh(proxy);
}

ManagementNodeList::~ManagementNodeList() = default;

std::unique_ptr<IForwardIterator<ManagementNodeLocation>> ManagementNodeList::EnumerateLocations() {
    return std::make_unique<ManagementNodeIterator>(m_nodes);
}

void ManagementNodeList::Refresh(const ProxySettings& proxy) {
    // The first build leaves a node that stalled earlier in the run last and
    // untested; every rebuild after it tests each node anew, so that a node
    // that has recovered ranks by its time again.
    const bool rebuild = m_built;
    // Built aside and swapped in: a refresh that fails part-way keeps the
    // previous order instead of leaving no node at all.
    std::vector<ManagementNodeEntry> nodes;
    for (const ManagementNodeGroup& group : m_groups) {
        std::vector<ManagementNodeEntry> entries = group.entries;
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return NodeLocationLess(a.location, b.location);
        });
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const auto& a, const auto& b) { return a.location == b.location; }),
                      entries.end());
        for (ManagementNodeEntry& entry : entries) {
            NetworkAddress address = entry.location.Address;
            if (address.Port.empty()) address.Port = "443";
            if (rebuild) ForgetStalledManagementNode(address);
            // Placed last below whatever it answers: not worth a connection test.
            if (ManagementNodeHasStalled(address)) continue;
            try {
                entry.responseTime = m_timer(address, proxy);
            } catch (const std::exception&) {
                // The test logs its own failure; the node is tried last.
                entry.responseTime = kUnmeasuredNodeSeconds;
            }
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.responseTime < b.responseTime; });
        // A node that stalled a call in this run answers its connection test
        // as fast as ever; it is asked last all the same.
        PutStalledManagementNodesLast(entries, [](const auto& entry) { return entry.location.Address; });
        nodes.insert(nodes.end(), entries.begin(), entries.end());
    }
    m_nodes.swap(nodes);
    m_built = true;
}

void ManagementNodeList::MarkFailed(const ManagementNodeLocation& location) {
    const auto found = std::find_if(m_nodes.begin(), m_nodes.end(),
                                    [&](const ManagementNodeEntry& entry) { return entry.location == location; });
    if (found == m_nodes.end()) return;
    std::rotate(found, found + 1, m_nodes.end());
}
