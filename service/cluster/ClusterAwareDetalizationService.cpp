/*
 * Sends the partner detalization request through CallOnNodes as a Reading call, with a lambda that
 * views the node session as IDetalizationService, passes partnerId, date and
 * withDetailedStatistics unchanged and returns the node's std::string.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IDetalizationService: every operation forwarded to the current node.

std::string ClusterAwareSoapManagementServiceSession::GetPartnerDetalizationData(int32_t partnerId, UnixTime date,
                                                                                 bool withDetailedStatistics) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::GetPartnerDetalizationData", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IDetalizationService&>(node).GetPartnerDetalizationData(
                               partnerId, date, withDetailedStatistics);
                       });
}
