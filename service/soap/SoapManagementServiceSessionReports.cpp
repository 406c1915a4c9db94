#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"

std::unique_ptr<IForwardIterator<PartnerAccountStatisticsReportPair>> SoapManagementServiceSession::EnumerateReports(
    const AccountStatisticsQuery& /*query*/, AccountStatisticsReportFormat::Enum /*format*/,
    AccountStatisticsReportGranularity::Enum /*granularity*/, UnixTime /*timestamp*/,
    AccountStatisticsReportSizeFormat::Enum /*sizeFormat*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateReports");
}
