/*
 * Forwards the account statistics report listing through CallOnNodes as a Reading call, casting
 * the node session to IReportService.
 */
#include "service/cluster/ClusterAwareSoapManagementServiceSession.h"

// IReportService: every operation forwarded to the current node.

std::unique_ptr<IForwardIterator<PartnerAccountStatisticsReportPair>>
ClusterAwareSoapManagementServiceSession::EnumerateReports(const AccountStatisticsQuery& query,
                                                           AccountStatisticsReportFormat::Enum format,
                                                           AccountStatisticsReportGranularity::Enum granularity,
                                                           UnixTime timestamp,
                                                           AccountStatisticsReportSizeFormat::Enum sizeFormat) {
    // query, format, granularity, timestamp and sizeFormat all reach the node unchanged. The
    // report pairs are built there and returned as the node's iterator.
    return CallOnNodes("ClusterAwareSoapManagementServiceSession::EnumerateReports", SoapCallKind::Reading,
                       [&](ISoapManagementServiceSession& node) {
                           return static_cast<IReportService&>(node).EnumerateReports(query, format, granularity,
                                                                                      timestamp, sizeFormat);
                       });
}
