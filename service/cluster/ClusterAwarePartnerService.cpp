#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IPartnerService: every operation forwarded to the current node.

int32_t ClusterAwareSoapManagementServiceSession::ChangePartnerState(int32_t partnerId, PartnerAction::Enum action,
                                                                     const std::string& reason) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ChangePartnerState", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).ChangePartnerState(partnerId, action, reason);
                       });
}

std::unique_ptr<IForwardIterator<ServiceRecordC>>
ClusterAwareSoapManagementServiceSession::EnumeratePartnerStateTransitions() {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumeratePartnerStateTransitions",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumeratePartnerStateTransitions();
                       });
}

std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>>
ClusterAwareSoapManagementServiceSession::EnumeratePartnerStatesByPeriod(UnixTime startTime, UnixTime endTime) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumeratePartnerStatesByPeriod",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumeratePartnerStatesByPeriod(startTime,
                                                                                                     endTime);
                       });
}

std::unique_ptr<IForwardIterator<PartnerStateChangeRecord>>
ClusterAwareSoapManagementServiceSession::EnumerateUniquePartnerStatesByPeriod(UnixTime startTime, UnixTime endTime) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateUniquePartnerStatesByPeriod",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumerateUniquePartnerStatesByPeriod(startTime,
                                                                                                           endTime);
                       });
}

std::unique_ptr<IForwardIterator<PartnerInfo>> ClusterAwareSoapManagementServiceSession::EnumeratePartners(
    int32_t parentPartnerId, bool fetchRecursively, const PartnerFieldSet& fields) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumeratePartners", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumeratePartners(parentPartnerId,
                                                                                        fetchRecursively, fields);
                       });
}

std::unique_ptr<IForwardIterator<PartnerInfo>> ClusterAwareSoapManagementServiceSession::EnumerateAncestorPartners(
    int32_t partnerId) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAncestorPartners", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumerateAncestorPartners(partnerId);
                       });
}

std::unique_ptr<IForwardIterator<PartnerInfo>> ClusterAwareSoapManagementServiceSession::EnumeratePartnersAtTime(
    int32_t parentPartnerId, bool fetchRecursively, UnixTime time) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumeratePartnersAtTime", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumeratePartnersAtTime(parentPartnerId,
                                                                                              fetchRecursively, time);
                       });
}

std::unique_ptr<IForwardIterator<RemovedPartnerInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateRemovedPartners(int32_t parentPartnerId, UnixTime startTime,
                                                                   UnixTime endTime) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateRemovedPartners", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerService&>(node).EnumerateRemovedPartners(parentPartnerId,
                                                                                               startTime, endTime);
                       });
}
