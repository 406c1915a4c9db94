/*
 * Sends the three statistics history queries of the management session over JSON-RPC. Each one
 * writes its query under the "query" member, calls the service method of the same name through
 * JsonStub::Call, and reads the reply. The aggregated history is read into one object and wrapped
 * in a JsonAggregatedStatisticsHistory. The two list calls hand the reply and an element reader to
 * JsonStub::ReadList.
 */
#include <utility>

#include "service/json/JsonAggregatedStatisticsHistory.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonStubs.h"
#include "service/serialization/AggregateJson.h"
#include "service/serialization/RecentAggregatedStatisticsJson.h"

std::unique_ptr<IAggregatedStatisticsHistory> JsonManagementServiceSession::EnumerateAggregatedStatisticsHistory(
    const AggregatedStatisticsHistoryQuery& query) {
    Json::Value params;
    AggregatedStatisticsHistoryQueryJson::Write(query, params["query"]);
    const Json::Value result = JsonStub::Call(*this, "EnumerateAggregatedStatisticsHistory", params);
    // A reply without a history gives one that lists nothing, never a null
    // the caller would step on.
    std::unique_ptr<AggregatedStatisticsHistory> history;
    // The reader runs on the "result" member of the reply; history is left null unless the reader
    // fills it.
    JsonSerialization::ReadMemberWith(result, "result", [&](const Json::Value& member) {
        AggregatedStatisticsHistoryJson::Read(member, history);
    });
    return std::make_unique<JsonAggregatedStatisticsHistory>(std::move(history));
}

std::unique_ptr<IForwardIterator<RecentAggregatedStatisticsHistoryInfo>>
JsonManagementServiceSession::EnumerateRecentAggregatedStatisticsHistory(
    const RecentAggregatedStatisticsHistoryQuery& query) {
    Json::Value params;
    RecentAggregatedStatisticsHistoryQueryJson::Write(query, params["query"]);
    return JsonStub::ReadList<RecentAggregatedStatisticsHistoryInfo>(
        JsonStub::Call(*this, "EnumerateRecentAggregatedStatisticsHistory", params),
        &RecentAggregatedStatisticsHistoryInfoJson::Read);
}

std::unique_ptr<IForwardIterator<TrialActivityIndicators>>
JsonManagementServiceSession::EnumerateTrialActivityIndicators(const std::vector<int32_t>& query) {
    Json::Value params;
    // The bare id vector is wrapped in a TrialActivityIndicatorsQuery so that the query writer can
    // take it.
    TrialActivityIndicatorsQueryJson::Write(TrialActivityIndicatorsQuery{query}, params["query"]);
    return JsonStub::ReadList<TrialActivityIndicators>(
        JsonStub::Call(*this, "EnumerateTrialActivityIndicators", params), &TrialActivityIndicatorsJson::Read);
}
