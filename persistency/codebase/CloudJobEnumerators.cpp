/*
 * Enumerates cloud jobs through table cursors: the direct children of a parent, a whole subtree,
 * or the jobs of a set of Ids. The subtree walk stacks one JobSubtreeEnumerator per level. Each
 * level pulls children from a children enumerator and descends into the last child before taking
 * the next sibling. All levels share one set of met Ids, so a loop in the parent links is caught
 * at any depth. The Ids walk seeks each Id on Id_tag in turn and uses up its set as it goes.
 */
#include "persistency/codebase/CloudJobEnumerators.h"

#include "base/MessageStream.h"
#include "codebase/SearchKey.h"
#include "persistency/codebase/CloudJobTable.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/schema/PersistencyExceptions.h"

std::unique_ptr<IForwardIterator<JobInfo>> MakeJobChildrenEnumerator(const std::shared_ptr<ICodeBaseTable>& table,
                                                                    int32_t parentId) {
    return MakeCursorEnumerator<JobInfo>(
        table, "PrOrd_tg", GetSearchKeyText(MakeIntegerSearchKey(*table, parentId)), kForwardExactCursor,
        ReadCloudJobRecord, [parentId](ICodeBaseTable&, const JobInfo& job) {
            // PrOrd_tg orders by parent and then ordinal, and the exact seek starts at parentId,
            // so the first record with another parent ends the range.
            return job.Descriptor.ParentJobId.Value() == parentId ? CursorVerdict::Yield : CursorVerdict::Stop;
        });
}

JobSubtreeEnumerator::JobSubtreeEnumerator(std::shared_ptr<ICodeBaseTable> table, int32_t parentId,
                                           std::shared_ptr<std::set<int32_t>> met)
    : m_table(table), m_children(MakeJobChildrenEnumerator(table, parentId)), m_met(std::move(met)) {
    // The root is recorded before any child is read, so a child whose Id equals the root's own Id
    // counts as a loop.
    m_met->insert(parentId);
}

bool JobSubtreeEnumerator::Next(JobInfo& job) {
    // The last child's subtree is finished before its next sibling is taken, which gives
    // depth-first order with each parent before its descendants.
    if (m_nested && m_nested->Next(job)) {
        return true;
    }
    m_nested.reset();
    JobInfo child;
    if (!m_children->Next(child)) {
        return false;
    }
    const int32_t id = child.Id.Value();
    if (m_met->count(id) != 0) {
        MessageStream message;
        message << "The parent links of job #" << id << " form a loop.";
        throw DatabaseLogicalException(message.GetText());
    }
    // The nested walker's constructor adds id to the shared m_met, so the same Id met again
    // anywhere in the tree throws.
    m_nested = std::make_unique<JobSubtreeEnumerator>(LockedTable(), id, m_met);
    job = std::move(child);
    return true;
}

// The cursor's own check: a table whose object is gone fails the step as
// every cursor step does.
std::shared_ptr<ICodeBaseTable> JobSubtreeEnumerator::LockedTable() const {
    return CodeBaseTableCursor(m_table, "", "", 0).LockTable();
}

JobsByIdsEnumerator::JobsByIdsEnumerator(const std::shared_ptr<ICodeBaseTable>& table, std::set<int32_t> ids)
    : m_cursor(table, "Id_tag", "", kForwardExactCursor), m_ids(std::move(ids)) {}

bool JobsByIdsEnumerator::Next(JobInfo& job) {
    if (m_ids.empty()) {
        return false;
    }
    const int32_t id = *m_ids.begin();
    // The Id is erased before the seek, so a missing Id throws once and the next call goes on with
    // the following Id.
    m_ids.erase(m_ids.begin());
    const std::shared_ptr<ICodeBaseTable> table = m_cursor.LockTable();
    if (m_cursor.Seek(GetSearchKeyText(MakeIntegerSearchKey(*table, id))) != CodeBaseSeekSucceeded) {
        MessageStream message;
        message << "Job #" << id << " not found in the database";
        throw DatabaseEntityNotFoundException(message.GetText());
    }
    ReadCloudJobRecord(*table, job);
    return true;
}
