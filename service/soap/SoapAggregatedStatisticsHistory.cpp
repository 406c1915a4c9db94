/*
 * Wraps one aggregated statistics reply: the ids are gathered from its series, and a series asked
 * for by id is converted point by point into a vector that a single-pass iterator then owns. The
 * context and reply live as long as this object; the iterators handed out read only their own
 * copies.
 */
#include "service/soap/SoapAggregatedStatisticsHistory.h"

#include <set>

#include "base/Exception.h"
#include "service/soap/SoapStatisticsHistoryConverters.h"

namespace {

// Hands out the copied points in order, one per Next; past the end each further call returns false
// and leaves the point untouched, since the index is never reset.
class SeriesIterator : public IForwardIterator<TimeSeriesPoint> {
public:
    explicit SeriesIterator(std::vector<TimeSeriesPoint> points) : m_points(std::move(points)) {}

    bool Next(TimeSeriesPoint& point) override {
        if (m_index >= m_points.size()) return false;
        point = m_points[m_index++];
        return true;
    }

private:
    std::vector<TimeSeriesPoint> m_points;
    size_t m_index = 0;
};

}  // namespace

SoapAggregatedStatisticsHistory::SoapAggregatedStatisticsHistory(
    std::unique_ptr<SoapClientContext> context,
    std::unique_ptr<mansvc__EnumerateAggregatedStatisticsHistoryResponse> response)
    : m_context(std::move(context)), m_response(std::move(response)) {}

SoapAggregatedStatisticsHistory::~SoapAggregatedStatisticsHistory() {
    // The reply's memory is in the context: the reply goes first.
    m_response.reset();
    m_context.reset();
}

std::vector<int32_t> SoapAggregatedStatisticsHistory::GetAggregateIds() const {
    // A set both sorts the ids and drops repeats, so series with ids 7, 3, 7 give {3, 7}.
    std::set<int32_t> ids;
    for (const mansvc__AggregatedStatisticsHistorySeries& series : m_response->aggregatedStatistics) {
        ids.insert(series.aggregateId);
    }
    return {ids.begin(), ids.end()};
}

std::unique_ptr<IForwardIterator<TimeSeriesPoint>> SoapAggregatedStatisticsHistory::EnumerateSeries(
    int32_t aggregateId) const {
    for (const mansvc__AggregatedStatisticsHistorySeries& series : m_response->aggregatedStatistics) {
        if (series.aggregateId != aggregateId) continue;
        std::vector<TimeSeriesPoint> points;
        points.reserve(series.series.points.size());
        for (const mansvc__TimeSeriesPoint& point : series.series.points)
            points.push_back(TimeSeriesPointFromSoap(point));
        return std::make_unique<SeriesIterator>(std::move(points));
    }
    ThrowSpecificException105(MessageStream()
                              << "EnumerateAggregatedStatisticsHistory: Invalid aggregateId #" << aggregateId);
}
