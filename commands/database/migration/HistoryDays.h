#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/database/migration/RemovedAccountTokenMap.h"

inline constexpr int64_t kHistorySecondsADay = 86400;
// History older than 2012-01-01 00:00:00 UTC is not kept.
inline constexpr int64_t kHistoryEarliestTimestamp = 1325376000;

int64_t HistoryDayStart(int64_t seconds);

// Why a history row is not migrated at all, as opposed to a row outside the
// requested range or superseded by a newer row of its day.
enum class HistoryRowDrop { None, BeforeHistory, MalformedToken };

// The days each history row fills. Rows come grouped by key (token, or
// token and data source), newest first: a row fills its own day up to the
// day before the next newer row of its key; the newest fills up to the
// account's removal day, or up to today. No day before the start date's day
// and none at or after the end date's day is filled.
class HistoryDays {
public:
    HistoryDays(int64_t startDate, int64_t endDate, int64_t now, const RemovedAccountTokenMap& removed);

    // Out of the date range: before the start of the history or at or after
    // the end date.
    bool IsOutsideDates(int64_t timestamp) const;
    HistoryRowDrop DropReason(const std::string& token, int64_t timestamp) const;

    // A row of another key than the previous row; false when none of the
    // key's rows can reach the start date (the caller skips them).
    bool BeginKey(const std::string& key, const std::string& token);
    const std::string& Key() const { return m_key; }

    // The days the row fills, newest first; nullopt when a newer row of its
    // key already took its day. An empty list still counts as a row taken.
    std::optional<std::vector<int64_t>> DaysOf(int64_t timestamp);

private:
    int64_t m_start;
    int64_t m_end;
    int64_t m_startDay;
    int64_t m_endDay;
    int64_t m_now;
    const RemovedAccountTokenMap& m_removed;
    std::string m_key;
    int64_t m_upper = 0;
    // Rows come grouped by token: the pattern is matched once a token.
    mutable std::string m_checkedToken;
    mutable bool m_checkedTokenMatches = false;
};
