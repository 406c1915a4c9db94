#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IStatisticsService: every operation forwarded to the current node.

std::unique_ptr<IForwardIterator<AccountStatisticsInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateAccountHistoryStatistics(const AccountStatisticsQuery& query,
                                                                            UnixTime timeslice, Settings& totals) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAccountHistoryStatistics",
                       SoapCallKind::Reading, [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStatisticsService&>(node).EnumerateAccountHistoryStatistics(
                               query, timeslice, totals);
                       });
}

std::unique_ptr<IForwardIterator<AccountStatisticsInfo>>
ClusterAwareSoapManagementServiceSession::EnumerateAccountStatistics(const AccountStatisticsQuery& query,
                                                                     Settings& totals) {
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateAccountStatistics", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IStatisticsService&>(node).EnumerateAccountStatistics(query, totals);
                       });
}
