/*
 * Sends the double-check authentication calls of ClusterAwareSoapManagementServiceSession through
 * CallOnNodes. Each call carries its qualified name, a SoapCallKind and a lambda that views the
 * node session as IDoubleCheckService. Pushing and cancelling a task are sent as Changing, and the
 * status query is sent as Reading.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IDoubleCheckService: every operation forwarded to the current node.

void ClusterAwareSoapManagementServiceSession::PushDoubleCheckNotification(const std::string& task) {
    // task is captured by reference, so the lambda holds no copy of the string, and the void
    // result propagates through the return statement.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::PushDoubleCheckNotification", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IDoubleCheckService&>(node).PushDoubleCheckNotification(task);
                       });
}

void ClusterAwareSoapManagementServiceSession::CancelAuthentication(const std::string& task) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::CancelAuthentication", SoapCallKind::Changing,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IDoubleCheckService&>(node).CancelAuthentication(task);
                       });
}

DoubleCheckAuthenticationStatus ClusterAwareSoapManagementServiceSession::GetDoubleCheckAuthenticationStatus(
    const std::string& task, UserInfo& user) {
    // user is a non-const reference captured by reference, so any fields the node writes into it
    // land directly in the caller's UserInfo, and the returned DoubleCheckAuthenticationStatus
    // comes back alongside it.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetDoubleCheckAuthenticationStatus",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IDoubleCheckService&>(node).GetDoubleCheckAuthenticationStatus(task,
                                                                                                             user);
                       });
}

void ClusterAwareSoapManagementServiceSession::LoginAbort() {
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::LoginAbort", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) { return static_cast<IDoubleCheckService&>(node).LoginAbort(); });
}
