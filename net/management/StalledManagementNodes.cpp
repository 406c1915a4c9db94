/*
 * Keeps one process-wide set of "host:port" keys for the nodes that stalled. Every function takes
 * the same mutex before it reads or changes the set.
 */
#include "net/management/StalledManagementNodes.h"

#include <mutex>
#include <set>
#include <string>

namespace {

std::mutex g_stalledMutex;
std::set<std::string>& StalledNodes() {
    // A function-local static, built on first use.
    static std::set<std::string> nodes;
    return nodes;
}

std::string StalledNodeKey(const NetworkAddress& node) {
    // An empty port maps to 443, so host "a" with no port and host "a" with port "443" share the
    // key "a:443".
    return node.Host + ":" + (node.Port.empty() ? std::string("443") : node.Port);
}

}  // namespace

void RememberStalledManagementNode(const NetworkAddress& node) {
    const std::lock_guard<std::mutex> lock(g_stalledMutex);
    StalledNodes().insert(StalledNodeKey(node));
}

bool ManagementNodeHasStalled(const NetworkAddress& node) {
    const std::lock_guard<std::mutex> lock(g_stalledMutex);
    return StalledNodes().count(StalledNodeKey(node)) != 0;
}

void ForgetStalledManagementNode(const NetworkAddress& node) {
    const std::lock_guard<std::mutex> lock(g_stalledMutex);
    StalledNodes().erase(StalledNodeKey(node));
}

void ForgetStalledManagementNodes() {
    const std::lock_guard<std::mutex> lock(g_stalledMutex);
    StalledNodes().clear();
}
