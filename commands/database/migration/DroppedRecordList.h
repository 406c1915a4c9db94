#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The records that a migration leaves out on purpose (a statistics row of a
// token that is no GUID, a history row from before its time). A real table
// may hold millions: each one goes to the log at level Debug only, and the
// table's one warning line gives their count and where the first ones are.
class DroppedRecordList {
public:
    static constexpr size_t kNumbersShown = 5;

    explicit DroppedRecordList(std::string topic) : m_topic(std::move(topic)) {}

    // `recordNumber` is the record's number in its source table, where an
    // operator finds it (not its place among the records read).
    void Add(uint64_t recordNumber, const std::string& reason);
    uint64_t Count() const { return m_count; }
    // `what` followed by the first record numbers and where the records
    // are, for the warning line: "<what> (record numbers 3, 8, 9, 12, 20 and
    // 7 more; each one is in the log at level Debug)" when the log is at
    // that level, else how to have them logged.
    std::string Summary(const std::string& what) const;

private:
    std::string m_topic;
    uint64_t m_count = 0;
    std::vector<uint64_t> m_first;
};
