/*
 * Keeps the downloaded history beside its collection index, sorted and with duplicates removed, so
 * ids come back ready and each series request is checked by binary search before the history is
 * asked.
 */
#include "service/json/JsonAggregatedStatisticsHistory.h"

#include <algorithm>
#include <utility>

#include "base/Exception.h"

JsonAggregatedStatisticsHistory::JsonAggregatedStatisticsHistory(std::unique_ptr<AggregatedStatisticsHistory> history)
    : m_history(std::move(history)) {
    if (m_history == nullptr) return;
    m_ids = m_history->GetCollectionIndex();
    std::sort(m_ids.begin(), m_ids.end());
    m_ids.erase(std::unique(m_ids.begin(), m_ids.end()), m_ids.end());
}

std::vector<int32_t> JsonAggregatedStatisticsHistory::GetAggregateIds() const { return m_ids; }

std::unique_ptr<IForwardIterator<TimeSeriesPoint>> JsonAggregatedStatisticsHistory::EnumerateSeries(
    int32_t aggregateId) const {
    // With no history m_ids is empty, so every id fails here and m_history is never dereferenced.
    if (!std::binary_search(m_ids.begin(), m_ids.end(), aggregateId)) {
        ThrowSpecificException105(MessageStream()
                                  << "EnumerateAggregatedStatisticsHistory: Invalid aggregateId #" << aggregateId);
    }
    return m_history->EnumerateSeries(aggregateId);
}
