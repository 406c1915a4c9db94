#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/StorageNodeInfo.h"

namespace normalizetest {

// A storage node with the given account counts.
StorageNodeInfo CountedNode(int32_t id, const std::string& name, int32_t active, int32_t total);

// Writes the nodes into the tables of a folder, then one account whose
// cabinet and two account nodes (a main one and a cabinet one) are on node 1.
void WriteNodesAndOneAccount(const std::string& folder, const std::vector<StorageNodeInfo>& nodes);

}  // namespace normalizetest
