#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config/ProxySettings.h"
#include "core/util/IForwardIterator.h"
#include "core/util/Uri.h"
#include "net/management/IManagementNodeProvider.h"

// One node of the list and the seconds its last connection test took
// (kUnmeasuredNodeSeconds when it was not reached).
struct ManagementNodeEntry {
    ManagementNodeLocation location;
    double responseTime;
};

// The largest finite double: not measured, or not reached.
extern const double kUnmeasuredNodeSeconds;

// One configured address text with its HTTP credentials: the nodes in the
// order of the text, duplicates kept.
struct ManagementNodeGroup {
    std::vector<ManagementNodeEntry> entries;
    std::string httpUserName;
    std::string httpPassword;
};

// Seconds to connect to one node (port already completed); throws when the
// node cannot be reached.
using ManagementNodeTimer = std::function<double(const NetworkAddress& address, const ProxySettings& proxy)>;

// The management nodes a cluster-aware session may talk to, fastest first.
// Built from the configured address text (nodes separated by ',' or ';'),
// rebuilt and measured anew on Refresh; a node that failed goes behind the
// others. One that stalled in this process (StalledManagementNodes: a call,
// or a connection test that waited out its limit) is placed last, untested,
// when a list is first built; the list's periodic rebuild forgets that and
// tests it like the others. Not synchronised: one thread.
class ManagementNodeList : public IManagementNodeProvider {
public:
    // Measures every node before it returns.
    ManagementNodeList(const std::string& addressText, const std::string& httpUserName,
                       const std::string& httpPassword, const ProxySettings& proxy);
    // The same with the connection test replaced (tests).
    ManagementNodeList(const std::string& addressText, const std::string& httpUserName,
                       const std::string& httpPassword, const ProxySettings& proxy, ManagementNodeTimer timer);
    ~ManagementNodeList() override;

    std::unique_ptr<IForwardIterator<ManagementNodeLocation>> EnumerateLocations() override;
    void Refresh(const ProxySettings& proxy) override;
    void MarkFailed(const ManagementNodeLocation& location) override;

    // The current order with the measured times.
    const std::vector<ManagementNodeEntry>& Nodes() const { return m_nodes; }

private:
    std::vector<ManagementNodeGroup> m_groups;
    std::vector<ManagementNodeEntry> m_nodes;
    ManagementNodeTimer m_timer;
    bool m_built = false;
};

// The group of an address text: each piece between separators reduced to
// its host and port; pieces without a host ("", "https://") name no node.
ManagementNodeGroup BuildManagementNodeGroup(const std::string& addressText, const std::string& httpUserName,
                                             const std::string& httpPassword);

// The system's connection test over TLS; port 443 when the address has none.
// A test that waits out the connect limit remembers the node as stalled.
double MeasureManagementNodeTime(const NetworkAddress& address, const ProxySettings& proxy);
