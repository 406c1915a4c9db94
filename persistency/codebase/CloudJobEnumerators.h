#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "codebase/CodeBaseTableCursor.h"
#include "core/util/IForwardIterator.h"
#include "model/JobInfo.h"

// The children of a job by ordinal (finished ones included).
std::unique_ptr<IForwardIterator<JobInfo>> MakeJobChildrenEnumerator(const std::shared_ptr<ICodeBaseTable>& table,
                                                                    int32_t parentId);

// A job's whole subtree, depth-first, each job before its descendants. The
// Ids met are shared by every level: a job met again means the parent
// links loop, and the walk ends with DatabaseLogicalException naming it.
class JobSubtreeEnumerator : public IForwardIterator<JobInfo> {
public:
    JobSubtreeEnumerator(std::shared_ptr<ICodeBaseTable> table, int32_t parentId,
                         std::shared_ptr<std::set<int32_t>> met);

    bool Next(JobInfo& job) override;

private:
    std::shared_ptr<ICodeBaseTable> LockedTable() const;

    std::weak_ptr<ICodeBaseTable> m_table;
    std::unique_ptr<IForwardIterator<JobInfo>> m_children;
    std::unique_ptr<JobSubtreeEnumerator> m_nested;
    std::shared_ptr<std::set<int32_t>> m_met;
};

// The jobs of the set in ascending Id order; a missing Id throws
// DatabaseEntityNotFoundException and is used up.
class JobsByIdsEnumerator : public IForwardIterator<JobInfo> {
public:
    JobsByIdsEnumerator(const std::shared_ptr<ICodeBaseTable>& table, std::set<int32_t> ids);

    bool Next(JobInfo& job) override;

private:
    CodeBaseTableCursor m_cursor;
    std::set<int32_t> m_ids;
};
