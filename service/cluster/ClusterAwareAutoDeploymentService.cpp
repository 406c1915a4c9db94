#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IAutoDeploymentService: every operation forwarded to the current node.

void ClusterAwareSoapManagementServiceSession::ModifyAutoDeploymentPartnerState(int32_t partnerId,
                                                                                int32_t autoDeploymentState) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ModifyAutoDeploymentPartnerState",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAutoDeploymentService&>(node).ModifyAutoDeploymentPartnerState(
                               partnerId, autoDeploymentState);
                       });
}

int32_t ClusterAwareSoapManagementServiceSession::GetAutoDeploymentPartnerState(int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetAutoDeploymentPartnerState", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IAutoDeploymentService&>(node).GetAutoDeploymentPartnerState(partnerId);
                       });
}

bool ClusterAwareSoapManagementServiceSession::IsAutoDeploymentAllowedForPartner(int32_t partnerId) {
    return CallOnNodes(
        "ClusterAwareSoapManagementServiceSession::IsAutoDeploymentAllowedForPartner", SoapCallKind::Reading,
        [&](ISoapManagementServiceSession& node) {
            return static_cast<IAutoDeploymentService&>(node).IsAutoDeploymentAllowedForPartner(partnerId);
        });
}
