#pragma once

#include <algorithm>
#include <vector>

#include "core/util/Uri.h"

// The management nodes that stalled a call in this process (sent nothing,
// or too little, for a whole stall, or never finished the TLS handshake).
// Such a node is asked last for the rest of the run: every session and
// node list made later puts it behind the others, so that it costs a
// command one stall, not one a session. A port left out is 443. Safe to
// use from several threads.
void RememberStalledManagementNode(const NetworkAddress& node);
bool ManagementNodeHasStalled(const NetworkAddress& node);
// Moves the nodes that stalled behind the others, each part in the order
// it had: the order in which a session or a call asks them.
template <typename Node, typename AddressOf>
void PutStalledManagementNodesLast(std::vector<Node>& nodes, AddressOf addressOf) {
    std::stable_partition(nodes.begin(), nodes.end(),
                          [&](const Node& node) { return !ManagementNodeHasStalled(addressOf(node)); });
}
// The node is asked by its measured time again (a node list's periodic
// rebuild, which tests every node anew).
void ForgetStalledManagementNode(const NetworkAddress& node);
// Tests: forgets every node.
void ForgetStalledManagementNodes();
