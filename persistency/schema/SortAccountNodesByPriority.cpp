/*
 * Drains a forward iterator of account-node records into a vector, orders that vector by
 * descending priority, and returns an iterator that yields from the sorted vector.
 */
#include "persistency/schema/SortAccountNodesByPriority.h"

#include <algorithm>
#include <vector>

namespace {

class VectorIterator : public IForwardIterator<AccountNodeInfo> {
public:
    explicit VectorIterator(std::vector<AccountNodeInfo> records) : m_records(std::move(records)) {}

    bool Next(AccountNodeInfo& item) override {
        if (m_next >= m_records.size()) {
            return false;
        }
        // Moves each record out, so each is yielded once. After the last record, every call
        // returns false.
        item = std::move(m_records[m_next++]);
        return true;
    }

private:
    std::vector<AccountNodeInfo> m_records;
    std::size_t m_next = 0;
};

}  // namespace

std::unique_ptr<IForwardIterator<AccountNodeInfo>> SortAccountNodesByPriority(
    std::unique_ptr<IForwardIterator<AccountNodeInfo>> nodes) {
    std::vector<AccountNodeInfo> records;
    AccountNodeInfo record;
    while (nodes->Next(record)) {
        // Pushes a copy because the same record object is reused for the next read.
        records.push_back(record);
    }
    nodes.reset();
    // A stable sort keeps equal priorities in their read order.
    std::stable_sort(records.begin(), records.end(), [](const AccountNodeInfo& a, const AccountNodeInfo& b) {
        return a.Priority.Value() > b.Priority.Value();
    });
    return std::make_unique<VectorIterator>(std::move(records));
}
