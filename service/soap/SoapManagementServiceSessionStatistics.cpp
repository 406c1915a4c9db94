/*
 * Maps statistics queries of the management service session onto SOAP proxy calls. Each working
 * method creates a result context, fills a wire request, runs MakeSoapCall with a lambda that
 * forwards to the matching proxy method, and then moves the context and the heap-allocated
 * response into the object it returns. The two account statistics calls share one helper to build
 * their iterator. Before handing over the response, they copy its totals into the caller's
 * Settings. Aggregated history is returned as a SoapAggregatedStatisticsHistory rather than as an
 * iterator; the other enumerations each get a SoapResultIterator paired with their own selector
 * and converter.
 */
#include "core/config/NotImplementedException.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "service/soap/SoapResultIterator.h"
#include "service/soap/SoapStatisticsConverters.h"
#include "service/soap/SoapStatisticsHistoryConverters.h"
#include "service/soap/SoapAggregatedStatisticsHistory.h"

namespace {

// This helper builds the iterator for any response type that holds its rows at
// accountStatistics.accountStatisticsInfo. Both the plain and the history account statistics
// responses have that layout, so they share it. It takes ownership of the context and the
// response, and each row is converted with AccountStatisticsInfoFromSoap.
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
    // The query is converted with AccountStatisticsQueryToSoap, while the history call below uses
    // AccountHistoryStatisticsQueryToSoap.
    request.query = AccountStatisticsQueryToSoap(query);
    auto response = std::make_unique<mansvc_16_7_1__EnumerateAccountStatisticsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_15_0_0__EnumerateAccountStatisticsRequest* r,
           mansvc_16_7_1__EnumerateAccountStatisticsResponse& s) { return proxy.EnumerateAccountStatistics(r, s); },
        "EnumerateAccountStatistics", SoapCallKind::Reading, &request, *response);
    // The totals have to be copied out here, before the next line moves the response away. Once
    // moved, the local pointer is empty, and totals could no longer be read from it.
    StatisticsTotalsFromSoap(response->totalStatistics, totals);
    // The iterator now owns both the context and the response, so the rows stay readable after
    // this method returns.
    return StatisticsIterator(std::move(context), std::move(response));
}

std::unique_ptr<IForwardIterator<AccountStatisticsInfo>>
SoapManagementServiceSession::EnumerateAccountHistoryStatistics(const AccountStatisticsQuery& query,
                                                                UnixTime timeslice, Settings& totals) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateAccountHistoryStatisticsRequest request;
    request.query = AccountHistoryStatisticsQueryToSoap(query);
    // The timeslice goes out as its Seconds() value cast to common__DateTime.
    request.timeslice = static_cast<common__DateTime>(timeslice.Seconds());
    auto response = std::make_unique<mansvc_16_7_1__EnumerateAccountHistoryStatisticsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateAccountHistoryStatisticsRequest* r,
           mansvc_16_7_1__EnumerateAccountHistoryStatisticsResponse& s) {
            return proxy.EnumerateAccountHistoryStatistics(r, s);
        },
        "EnumerateAccountHistoryStatistics", SoapCallKind::Reading, &request, *response);
    // As in EnumerateAccountStatistics, the totals are taken before ownership of the response
    // moves into the iterator.
    StatisticsTotalsFromSoap(response->totalStatistics, totals);
    return StatisticsIterator(std::move(context), std::move(response));
}

std::unique_ptr<IForwardIterator<StatisticsAggregateDescriptor>>
SoapManagementServiceSession::EnumerateStatisticsHistoryAggregateDescriptors() {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    // This request type is sent exactly as default-constructed, because this method sets none of
    // its fields.
    mansvc__EnumerateStatisticsHistoryAggregateDescriptorsRequest request;
    auto response = std::make_unique<mansvc_14_0_0__EnumerateStatisticsHistoryAggregateDescriptorsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateStatisticsHistoryAggregateDescriptorsRequest* r,
           mansvc_14_0_0__EnumerateStatisticsHistoryAggregateDescriptorsResponse& s) {
            return proxy.EnumerateStatisticsHistoryAggregateDescriptors(r, s);
        },
        "EnumerateStatisticsHistoryAggregateDescriptors", SoapCallKind::Reading, &request, *response);
    using Iterator = SoapResultIterator<StatisticsAggregateDescriptor,
                                        mansvc_14_0_0__EnumerateStatisticsHistoryAggregateDescriptorsResponse,
                                        mansvc_14_0_0__StatisticsAggregateDescriptor>;
    // The descriptors are read from descriptors.elements in the owned response, and each one is
    // converted with StatisticsAggregateDescriptorFromSoap.
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_14_0_0__EnumerateStatisticsHistoryAggregateDescriptorsResponse& r)
            -> const std::vector<mansvc_14_0_0__StatisticsAggregateDescriptor>& { return r.descriptors.elements; },
        &StatisticsAggregateDescriptorFromSoap);
}

std::unique_ptr<IForwardIterator<ColumnInfo>> SoapManagementServiceSession::EnumerateColumns(int32_t partnerId) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateColumnsRequest request;
    // The partner id is the only input to this call. The returned columns are read from
    // columns.column.
    request.partnerId = partnerId;
    auto response = std::make_unique<mansvc__EnumerateColumnsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateColumnsRequest* r, mansvc__EnumerateColumnsResponse& s) {
            return proxy.EnumerateColumns(r, s);
        },
        "EnumerateColumns", SoapCallKind::Reading, &request, *response);
    using Iterator = SoapResultIterator<ColumnInfo, mansvc__EnumerateColumnsResponse, mansvc__ColumnInfo>;
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc__EnumerateColumnsResponse& r) -> const std::vector<mansvc__ColumnInfo>& {
            return r.columns.column;
        },
        &ColumnInfoFromSoap);
}

std::unique_ptr<IAggregatedStatisticsHistory> SoapManagementServiceSession::EnumerateAggregatedStatisticsHistory(
    const AggregatedStatisticsHistoryQuery& query) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc__EnumerateAggregatedStatisticsHistoryRequest request;
    // The range bounds From and To go out as their Seconds() values cast to common__DateTime. The
    // aggregate ids are copied in the order the query lists them, and duplicates are not removed.
    request.query.partnerId = query.PartnerId;
    request.query.from = static_cast<common__DateTime>(query.From.Seconds());
    request.query.to = static_cast<common__DateTime>(query.To.Seconds());
    request.query.aggregates.assign(query.Aggregates.begin(), query.Aggregates.end());
    auto response = std::make_unique<mansvc__EnumerateAggregatedStatisticsHistoryResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc__EnumerateAggregatedStatisticsHistoryRequest* r,
           mansvc__EnumerateAggregatedStatisticsHistoryResponse& s) {
            return proxy.EnumerateAggregatedStatisticsHistory(r, s);
        },
        "EnumerateAggregatedStatisticsHistory", SoapCallKind::Reading, &request, *response);
    // Unlike the enumerations, this result is wrapped in a SoapAggregatedStatisticsHistory, which
    // receives ownership of both the context and the response.
    return std::make_unique<SoapAggregatedStatisticsHistory>(std::move(context), std::move(response));
}

std::unique_ptr<IForwardIterator<RecentAggregatedStatisticsHistoryInfo>>
SoapManagementServiceSession::EnumerateRecentAggregatedStatisticsHistory(
    const RecentAggregatedStatisticsHistoryQuery& query) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_2_0__EnumerateRecentAggregatedStatisticsHistoryRequest request;
    // The partner and aggregate lists are copied element by element in their original order. An
    // empty list is sent as an empty list.
    request.query.partners.assign(query.Partners.begin(), query.Partners.end());
    request.query.aggregates.assign(query.Aggregates.begin(), query.Aggregates.end());
    auto response = std::make_unique<mansvc_13_2_0__EnumerateRecentAggregatedStatisticsHistoryResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_2_0__EnumerateRecentAggregatedStatisticsHistoryRequest* r,
           mansvc_13_2_0__EnumerateRecentAggregatedStatisticsHistoryResponse& s) {
            return proxy.EnumerateRecentAggregatedStatisticsHistory(r, s);
        },
        "EnumerateRecentAggregatedStatisticsHistory", SoapCallKind::Reading, &request, *response);
    using Iterator = SoapResultIterator<RecentAggregatedStatisticsHistoryInfo,
                                        mansvc_13_2_0__EnumerateRecentAggregatedStatisticsHistoryResponse,
                                        mansvc_13_2_0__RecentAggregatedStatisticsHistoryInfo>;
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_13_2_0__EnumerateRecentAggregatedStatisticsHistoryResponse& r)
            -> const std::vector<mansvc_13_2_0__RecentAggregatedStatisticsHistoryInfo>& {
            // The selector reaches the rows through
            // recentAggregatedStatistics.recentAggregatedStatistic in the owned response.
            return r.recentAggregatedStatistics.recentAggregatedStatistic;
        },
        &RecentAggregatedStatisticsHistoryInfoFromSoap);
}

std::unique_ptr<IForwardIterator<TrialActivityIndicators>>
SoapManagementServiceSession::EnumerateTrialActivityIndicators(const std::vector<int32_t>& query) {
    std::unique_ptr<SoapClientContext> context = CreateResultContext();
    mansvc_13_2_0__EnumerateTrialActivityIndicatorsRequest request;
    // The caller's partner ids are copied unchanged into query.partners, which is the only field
    // this method sets.
    request.query.partners.assign(query.begin(), query.end());
    auto response = std::make_unique<mansvc_13_2_0__EnumerateTrialActivityIndicatorsResponse>();
    MakeSoapCall(
        *context,
        [](ManagementServiceProxy& proxy, mansvc_13_2_0__EnumerateTrialActivityIndicatorsRequest* r,
           mansvc_13_2_0__EnumerateTrialActivityIndicatorsResponse& s) {
            return proxy.EnumerateTrialActivityIndicators(r, s);
        },
        "EnumerateTrialActivityIndicators", SoapCallKind::Reading, &request, *response);
    using Iterator =
        SoapResultIterator<TrialActivityIndicators, mansvc_13_2_0__EnumerateTrialActivityIndicatorsResponse,
                           mansvc_13_2_0__TrialActivityIndicators>;
    // Each row of trialActivityIndicators.trialActivityIndicators is converted with
    // TrialActivityIndicatorsFromSoap.
    return std::make_unique<Iterator>(
        std::move(context), std::move(response),
        [](const mansvc_13_2_0__EnumerateTrialActivityIndicatorsResponse& r)
            -> const std::vector<mansvc_13_2_0__TrialActivityIndicators>& {
            return r.trialActivityIndicators.trialActivityIndicators;
        },
        &TrialActivityIndicatorsFromSoap);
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
