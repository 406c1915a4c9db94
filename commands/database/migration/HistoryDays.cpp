/*
 * Works out which days, as multiples of 86400 seconds, each history row fills while rows of one
 * key arrive newest first. BeginKey sets an exclusive upper day for the key from the token's
 * removal time, or now when the token has none. Each DaysOf call fills days downward from that
 * bound to the row's own day, then lowers the bound, so the next older row starts below.
 * DropReason screens rows before either is called.
 */
#include "commands/database/migration/HistoryDays.h"

#include <algorithm>
#include <regex>

namespace {

bool IsHistoryToken(const std::string& token) {
    static const std::regex pattern(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
    return std::regex_match(token, pattern);
}

}  // namespace

int64_t HistoryDayStart(int64_t seconds) {
    // Floor division, so a time before 1970 still falls into its own day.
    int64_t remainder = seconds % kHistorySecondsADay;
    // Example: in C++ -3600 % 86400 is -3600, so remainder becomes 82800 and the day start is
    // -86400, not 0.
    if (remainder < 0) remainder += kHistorySecondsADay;
    return seconds - remainder;
}

HistoryDays::HistoryDays(int64_t startDate, int64_t endDate, int64_t now, const RemovedAccountTokenMap& removed)
    : m_start(startDate),
      m_end(endDate),
      m_startDay(HistoryDayStart(startDate)),
      m_endDay(HistoryDayStart(endDate)),
      m_now(now),
      m_removed(removed) {}

bool HistoryDays::IsOutsideDates(int64_t timestamp) const { return timestamp >= m_end; }

HistoryRowDrop HistoryDays::DropReason(const std::string& token, int64_t timestamp) const {
    if (timestamp < kHistoryEarliestTimestamp) return HistoryRowDrop::BeforeHistory;
    if (token != m_checkedToken || m_checkedToken.empty()) {
        m_checkedToken = token;
        m_checkedTokenMatches = IsHistoryToken(token);
    }
    if (!m_checkedTokenMatches) return HistoryRowDrop::MalformedToken;
    return HistoryRowDrop::None;
}

bool HistoryDays::BeginKey(const std::string& key, const std::string& token) {
    m_key = key;
    const auto removal = m_removed.find(token);
    const int64_t last = removal == m_removed.end() ? m_now : removal->second.Seconds();
    // With last = D + s for a day start D, D + 86400 + 1 floors to D + 86400, so day D itself lies
    // below the exclusive bound; the end date's day caps it.
    m_upper = std::min(HistoryDayStart(HistoryDayStart(last) + kHistorySecondsADay + 1), m_endDay);
    return m_upper >= m_startDay;
}

std::optional<std::vector<int64_t>> HistoryDays::DaysOf(int64_t timestamp) {
    const int64_t day = HistoryDayStart(timestamp);
    if (day >= m_upper) return std::nullopt;
    std::vector<int64_t> days;
    int64_t k = HistoryDayStart(m_upper - 1);
    for (; k >= day; k = HistoryDayStart(k - 1)) {
        if (k < m_start) break;
        days.push_back(k);
    }
    m_upper = std::max(day, k);
    return days;
}
