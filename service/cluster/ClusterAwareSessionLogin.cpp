/*
 * Forwards log-in by auth id and log-out through CallOnNodes as Reading calls, casting the node
 * session to ISessionLogin.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// ISessionLogin: every operation forwarded to the current node.

int32_t ClusterAwareSoapManagementServiceSession::LoginWithAuthId(const std::string& authId, UserInfo& user) {
    // user is filled by the node's call through the captured reference. The int32_t is the node's
    // result.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::LoginWithAuthId", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<ISessionLogin&>(node).LoginWithAuthId(authId, user);
                       });
}

void ClusterAwareSoapManagementServiceSession::Logout() {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::Logout", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) { return static_cast<ISessionLogin&>(node).Logout(); });
}
