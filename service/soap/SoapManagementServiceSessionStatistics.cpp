#include "core/config/NotImplementedException.h"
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

std::unique_ptr<IForwardIterator<StatisticsAggregateDescriptor>>
SoapManagementServiceSession::EnumerateStatisticsHistoryAggregateDescriptors() {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateStatisticsHistoryAggregateDescriptors");
}

std::unique_ptr<IForwardIterator<ColumnInfo>> SoapManagementServiceSession::EnumerateColumns(int32_t /*partnerId*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateColumns");
}

std::unique_ptr<IAggregatedStatisticsHistory> SoapManagementServiceSession::EnumerateAggregatedStatisticsHistory(
    const AggregatedStatisticsHistoryQuery& /*query*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateAggregatedStatisticsHistory");
}

std::unique_ptr<IForwardIterator<RecentAggregatedStatisticsHistoryInfo>>
SoapManagementServiceSession::EnumerateRecentAggregatedStatisticsHistory(
    const RecentAggregatedStatisticsHistoryQuery& /*query*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateRecentAggregatedStatisticsHistory");
}

std::unique_ptr<IForwardIterator<TrialActivityIndicators>>
SoapManagementServiceSession::EnumerateTrialActivityIndicators(const std::vector<int32_t>& /*query*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateTrialActivityIndicators");
}

void SoapManagementServiceSession::AddStatisticsHistoryAggregate(const StatisticsAggregateDescriptor& /*aggregate*/) {
    throw NotImplementedException("SoapManagementServiceSession::AddStatisticsHistoryAggregate");
}

void SoapManagementServiceSession::DeleteStatisticsHistoryAggregate(int32_t /*aggregateId*/) {
    throw NotImplementedException("SoapManagementServiceSession::DeleteStatisticsHistoryAggregate");
}

void SoapManagementServiceSession::UpdateStatistics(const std::string& /*token*/, const std::string& /*installationId*/,
                                                    const CommonStatisticsEntry& /*commonStatisticsEntry*/,
                                                    const StatisticsValues& /*commonStatistics*/,
                                                    const PluginStatisticsEntry& /*backupPluginStatisticsEntry*/,
                                                    const PluginStatisticsMap& /*backupPluginStatisticsMap*/,
                                                    const PluginStatisticsEntry& /*restorePluginStatisticsEntry*/,
                                                    const PluginStatisticsMap& /*restorePluginStatisticsMap*/) {
    throw NotImplementedException("SoapManagementServiceSession::UpdateStatistics");
}

bool SoapManagementServiceSession::GetCommonStatisticsByToken(const std::string& /*token*/,
                                                              CommonStatisticsEntry& /*commonStatisticsEntry*/,
                                                              StatisticsValues* /*statistics*/) {
    throw NotImplementedException("SoapManagementServiceSession::GetCommonStatisticsByToken");
}

std::unique_ptr<IForwardIterator<IndicativeInfo>> SoapManagementServiceSession::EnumerateIndicativeInfos(
    const std::vector<int32_t>& /*parentPartners*/, const std::string& /*monthDate*/) {
    throw NotImplementedException("SoapManagementServiceSession::EnumerateIndicativeInfos");
}
