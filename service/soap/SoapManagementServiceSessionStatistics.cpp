#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapResultIterator.h"
#include "service/soap/SoapStatisticsConverters.h"

namespace {

template <typename Response>
std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> StatisticsIterator(
    std::unique_ptr<SoapClientContext> context, std::unique_ptr<Response> response) {
    using Iterator = SoapResultIterator<AccountStatisticsInfo, Response, mansvc_16_7_1__AccountStatisticsInfo>;
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const Response& r) -> const std::vector<mansvc_16_7_1__AccountStatisticsInfo>& {
            return r.accountStatistics.accountStatisticsInfo;
        },
        &AccountStatisticsInfoFromSoap);
}

}  // namespace

std::unique_ptr<IForwardIterator<AccountStatisticsInfo>> SoapManagementServiceSession::EnumerateAccountStatistics(
    const AccountStatisticsQuery& query, Settings& totals) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_15_0_0__EnumerateAccountStatisticsRequest request;
    request.query = AccountStatisticsQueryToSoap(query);
    auto response = std::make_unique<mansvc_16_7_1__EnumerateAccountStatisticsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_15_0_0__EnumerateAccountStatisticsRequest* r,
           mansvc_16_7_1__EnumerateAccountStatisticsResponse& s) { return proxy.EnumerateAccountStatistics(r, s); },
        "EnumerateAccountStatistics", SoapCallKind::Reading, &request, *response);
    StatisticsTotalsFromSoap(response->totalStatistics, totals);
    return StatisticsIterator(std::move(context), std::move(response));
}

std::unique_ptr<IForwardIterator<AccountStatisticsInfo>>
SoapManagementServiceSession::EnumerateAccountHistoryStatistics(const AccountStatisticsQuery& query,
                                                                UnixTime timeslice, Settings& totals) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateAccountHistoryStatisticsRequest request;
    request.query = AccountHistoryStatisticsQueryToSoap(query);
    request.timeslice = static_cast<common__DateTime>(timeslice.Seconds());
    auto response = std::make_unique<mansvc_16_7_1__EnumerateAccountHistoryStatisticsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateAccountHistoryStatisticsRequest* r,
           mansvc_16_7_1__EnumerateAccountHistoryStatisticsResponse& s) {
            return proxy.EnumerateAccountHistoryStatistics(r, s);
        },
        "EnumerateAccountHistoryStatistics", SoapCallKind::Reading, &request, *response);
    StatisticsTotalsFromSoap(response->totalStatistics, totals);
    return StatisticsIterator(std::move(context), std::move(response));
}
