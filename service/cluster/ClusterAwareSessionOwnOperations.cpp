/*
 * Forwards the session's own queries (permissions, server info and environment info) through
 * CallOnNodes as Reading calls. The lambda already receives an ISoapManagementServiceSession, so
 * each static_cast is to the same type and changes nothing.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// ISoapManagementServiceSession: every operation forwarded to the current node.

std::unique_ptr<IForwardIterator<ActionPermission>> ClusterAwareSoapManagementServiceSession::EnumeratePermissions() {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumeratePermissions", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ISoapManagementServiceSession&>(node).EnumeratePermissions();
                       });
}

std::string ClusterAwareSoapManagementServiceSession::GetServerInfo() {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetServerInfo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ISoapManagementServiceSession&>(node).GetServerInfo();
                       });
}

void ClusterAwareSoapManagementServiceSession::GetEffectiveEnvironmentInfo(EffectiveEnvironmentInfo& environmentInfo) {
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::GetEffectiveEnvironmentInfo", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) {
            // environmentInfo is filled by the node's call through the captured reference; the
            // method itself returns nothing.
            return static_cast<ISoapManagementServiceSession&>(node).GetEffectiveEnvironmentInfo(environmentInfo);
        });
}
