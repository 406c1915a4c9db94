/*
 * Forwards the partner statistics queries of the cluster-aware session through CallOnNodes as
 * Reading calls. Each lambda casts the node session to IPartnerStatisticsService and returns the
 * node's iterator unchanged.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IPartnerStatisticsService: every operation forwarded to the current node.

std::unique_ptr<IForwardIterator<PartnerStatistics>> ClusterAwareSoapManagementServiceSession::ReportPartnerStatistics(
    const std::vector<int32_t>& partners, const std::vector<ReportStatisticsField::Enum>& fields, UnixTime from,
    UnixTime to) {
    // partners and fields are vectors captured by reference, so no copy is made for each node
    // attempt. from and to are passed as given.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::ReportPartnerStatistics", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerStatisticsService&>(node).ReportPartnerStatistics(
                               partners, fields, from, to);
                       });
}

std::unique_ptr<IForwardIterator<IndicativeInfo>> ClusterAwareSoapManagementServiceSession::EnumerateIndicativeInfos(
    const std::vector<int32_t>& parentPartners, const std::string& monthDate) {
    // monthDate is forwarded as an unparsed string. Checking its format is left to the node.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateIndicativeInfos", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerStatisticsService&>(node).EnumerateIndicativeInfos(parentPartners,
                                                                                                         monthDate);
                       });
}

std::unique_ptr<IForwardIterator<DetailedPartnerInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateDetailedPartnerInfo(int32_t partnerId, UnixTime date,
                                                                       bool withDetailedStatistics) {
    // date and withDetailedStatistics reach the node untouched. The detailed entries are produced
    // there.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateDetailedPartnerInfo", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IPartnerStatisticsService&>(node).EnumerateDetailedPartnerInfo(
                               partnerId, date, withDetailedStatistics);
                       });
}
