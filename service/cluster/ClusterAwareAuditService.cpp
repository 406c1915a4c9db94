#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IAuditService: every operation forwarded to the current node.

std::unique_ptr<IForwardIterator<AuditActionInfo>> ClusterAwareSoapManagementServiceSession::EnumerateAuditActions(
    const AuditActionInfo& actionInfo, UnixTime from, UnixTime to, int32_t countLimit, bool includeAllSubPartners,
    bool reverseOrder) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAuditActions", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAuditService&>(node).EnumerateAuditActions(
                               actionInfo, from, to, countLimit, includeAllSubPartners, reverseOrder);
                       });
}

std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateAuditActionEntityTypes() {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAuditActionEntityTypes",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAuditService&>(node).EnumerateAuditActionEntityTypes();
                       });
}

std::unique_ptr<IForwardIterator<AuditActionOperationTypeInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateAuditActionOperationTypes() {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAuditActionOperationTypes",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAuditService&>(node).EnumerateAuditActionOperationTypes();
                       });
}

std::unique_ptr<IForwardIterator<AuditActionResultTypeInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateAuditActionResultTypes() {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAuditActionResultTypes",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAuditService&>(node).EnumerateAuditActionResultTypes();
                       });
}
