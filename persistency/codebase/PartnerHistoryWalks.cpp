// Removed partners of a period and a parent's children at a time: both
// rebuild the partner tree from the version history.
#include <mutex>
#include <vector>

#include "base/Exception.h"
#include "base/Fraction.h"
#include "codebase/SearchKey.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/PartnerPersistencyCodeBase.h"
#include "persistency/codebase/PartnerRecordIo.h"
#include "persistency/codebase/PartnerTables.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// A removed partner counts as real when it was ever in production or its
// trial lasted longer than this.
const int64_t kRealTrialSeconds = 30 * 86400;

// What the walk has learnt of each partner so far, by partner id.
class PartnerTreeCache {
public:
    // Facts learnt about one partner from the versions replayed so far. Ids that have not been
    // seen keep the defaults, and parentId -1 is where IsSubPartner stops climbing.
    struct Entry {
        int32_t parentId = -1;
        bool everInProduction = false;
        int64_t trialStart = 0;  // 0: not set
        // 0 means the trial has not ended yet; Apply sets it once only.
        int64_t trialEnd = 0;
    };

    // Entries are indexed by partner id, so reserving space up front avoids repeated reallocation
    // while At grows the vector.
    PartnerTreeCache() { m_entries.reserve(100000); }

    // Grows the vector so that id becomes a valid index and fills the gap with default entries;
    // for example, At(5) on an empty cache makes its size 6.
    Entry& At(int32_t id) {
        if (static_cast<size_t>(id) >= m_entries.size()) {
            m_entries.resize(static_cast<size_t>(id) + 1);
        }
        return m_entries[static_cast<size_t>(id)];
    }

    // Unlike At, never grows the vector. It throws SpecificException<105> for a negative id or an
    // id past the end, and IsSubPartner catches that.
    const Entry& Checked(int32_t id) const {
        if (id < 0) {
            throw SpecificException<105>("Partner Id should not be negative: " + std::to_string(id));
        }
        if (static_cast<size_t>(id) >= m_entries.size()) {
            throw SpecificException<105>("Index \"" + std::to_string(id) +
                                         "\" exceeds range of partner tree cache [0, " +
                                         std::to_string(m_entries.size()) + ")");
        }
        return m_entries[static_cast<size_t>(id)];
    }

    // Expects versions in timestamp order. The latest version sets parentId, and everInProduction
    // stays true once set. The trial starts at the first version in trial and ends at the first
    // later version not in trial. Example: InTrial at 100, InTrial at 200, InProduction at 300
    // gives trialStart 100 and trialEnd 300. A later return to trial starts no new trial, because
    // trialStart stays set.
    void Apply(int32_t partnerId, int32_t parentId, int64_t timestamp, int32_t state) {
        if (partnerId < 0) {
            return;
        }
        Entry& entry = At(partnerId);
        entry.parentId = parentId;
        if (state == PartnerState::InProduction) {
            entry.everInProduction = true;
        }
        if (entry.trialStart > 0 && entry.trialEnd == 0 && state != PartnerState::InTrial) {
            entry.trialEnd = timestamp;
        }
        if (entry.trialStart == 0 && state == PartnerState::InTrial) {
            entry.trialStart = timestamp;
        }
    }

private:
    std::vector<Entry> m_entries;
};

// Replays the whole version history through the Tm_tag index, starting from key 0. The constructor
// feeds every version before start into the cache only. Next then replays the versions of the
// period and returns each removal of m_root or of a partner below it.
class RemovedPartnerEnumerator : public IForwardIterator<RemovedPartnerInfo> {
public:
    RemovedPartnerEnumerator(const std::shared_ptr<CodeBaseTable>& table, std::shared_ptr<PartnerMemoStore> memo,
                             int32_t root, int64_t start, int64_t end)
        : m_cursor(table, "Tm_tag", GetSearchKeyText(MakeIntegerSearchKey(*table, 0)), CodeBaseTableCursor::Forward),
          m_memo(std::move(memo)),
          m_root(root),
          m_end(end) {
        // The versions before the period only teach the tree.
        while (m_cursor.Next()) {
            // The first version at or after start must be handled as part of the period, not only
            // learnt from, so its record number is kept for Next to return to.
            if (table->GetInt32(PartnerField::Timestamp) >= start) {
                m_pending = table->RecNo();
                return;
            }
            Apply(*table);
        }
        // No version reaches start, so the enumeration is empty from the first call.
        m_ended = true;
    }

    // Every version in the period is applied to the cache before it is tested. Parent and state
    // therefore include the version being tested, and a removal is judged with its own parent
    // link.
    bool Next(RemovedPartnerInfo& item) override {
        while (!m_ended) {
            const std::shared_ptr<ICodeBaseTable> table = m_cursor.LockTable();
            if (m_pending != 0) {
                // Returns to the record the constructor stopped at. 0 is used as "no record
                // pending".
                table->Go(m_pending);
                m_pending = 0;
            } else if (!m_cursor.Next()) {
                m_ended = true;
                break;
            }
            const int64_t timestamp = table->GetInt32(PartnerField::Timestamp);
            // start and end are both inclusive: with end 200, a version at 200 is still handled
            // and one at 201 ends the walk for good.
            if (timestamp > m_end) {
                m_ended = true;
                break;
            }
            Apply(*table);
            const int32_t partnerId = table->GetInt32(PartnerField::PartnerId);
            if (table->GetInt32(PartnerField::Actual) != PartnerVersionState::Removal || !IsSubPartner(partnerId)) {
                continue;
            }
            RemovedPartnerInfo removed;
            ReadPartnerRecord(*table, removed.Info);
            // The memo-held members are not part of the record's fields, so they are read
            // separately by memo id.
            m_memo->ReadMemo(table->GetInt32(PartnerField::MemoId), removed.Info);
            removed.RemovalTimestamp = UnixTime::FromSeconds(timestamp);
            // Judged with the removal version's own state, so a partner removed while still in
            // trial counts its trial up to the removal time.
            removed.IsReal = IsReal(partnerId, timestamp, table->GetInt32(PartnerField::State));
            item = std::move(removed);
            return true;
        }
        return false;
    }

private:
    void Apply(const ICodeBaseTable& table) {
        m_cache.Apply(table.GetInt32(PartnerField::PartnerId), table.GetInt32(PartnerField::ParentId),
                      table.GetInt32(PartnerField::Timestamp), table.GetInt32(PartnerField::State));
    }

    // The root counts as its own sub-partner. Otherwise the walk climbs parent links for at most 9
    // steps: id 7 with parent 3, whose parent is root 1, is found at step 2. A deeper chain, or a
    // loop, gives false.
    bool IsSubPartner(int32_t id) const {
        if (id == m_root) {
            return true;
        }
        try {
            int32_t ancestor = id;
            for (int step = 0; step < 9; ++step) {
                ancestor = m_cache.Checked(ancestor).parentId;
                if (ancestor == m_root) {
                    return true;
                }
                if (ancestor == -1) {
                    return false;
                }
            }
        } catch (const SpecificException<105>& e) {
            LogRecordStart(LogLevel::Warning) << "[EnumerateRemovedPartners][IsPartnerASubPartner] Partner # " << id
                                              << ". Error: " << e.what();
        } catch (const std::exception& e) {
            LogRecordStart(LogLevel::Error) << "[EnumerateRemovedPartners][IsPartnerASubPartner] Partner # " << id
                                            << ". Error: " << e.what();
        }
        return false;
    }

    // True when the partner was ever in production, or when its trial lasted strictly more than 30
    // days. Example: trial starting at T and still running at a removal at T+31 days counts, while
    // exactly 30 days does not. A partner that was never in trial or production gives false.
    bool IsReal(int32_t partnerId, int64_t timestamp, int32_t state) {
        const PartnerTreeCache::Entry& entry = m_cache.At(partnerId);
        if (entry.everInProduction) {
            return true;
        }
        int64_t trialEnd = entry.trialEnd;
        if (trialEnd == 0 && state == PartnerState::InTrial) {
            trialEnd = timestamp;
        }
        return entry.trialStart > 0 && trialEnd - entry.trialStart > kRealTrialSeconds;
    }

    CodeBaseTableCursor m_cursor;
    std::shared_ptr<PartnerMemoStore> m_memo;
    int32_t m_root;
    int64_t m_end;
    PartnerTreeCache m_cache;
    // Record number of the first version in the period, not yet handled; 0 when there is none.
    uint32_t m_pending = 0;
    // Once set it stays set, and every later Next returns false.
    bool m_ended = false;
};

// Reads the versions of one parent's children through PrPaTm_tag and stops at the first version
// under another parent. The versions of each child are grouped, oldest first, and the newest
// version at or before the given time is returned when the child was still under this parent then.
class PartnersAtTimeEnumerator : public IForwardIterator<PartnerInfo> {
public:
    PartnersAtTimeEnumerator(const std::shared_ptr<CodeBaseTable>& table, std::shared_ptr<PartnerMemoStore> memo,
                             int32_t parentId, const UnixTime& time)
        : m_versions(MakeCursorEnumerator<Version>(
              table, "PrPaTm_tag", GetSearchKeyText(MakeIntegerSearchKey(*table, parentId)), kForwardExactCursor,
              [](ICodeBaseTable& t, Version& v) {
                  ReadPartnerRecord(t, v.partner);
                  v.recordId = t.GetInt32(PartnerField::Id);
                  v.timestamp = t.GetInt32(PartnerField::Timestamp);
                  v.actual = t.GetInt32(PartnerField::Actual);
                  v.memoId = t.GetInt32(PartnerField::MemoId);
              },
              [parentId](ICodeBaseTable&, const Version& v) {
                  // Stopping here limits the cursor to this parent's run of records in the index.
                  return v.partner.ParentId.Value() == parentId ? CursorVerdict::Yield : CursorVerdict::Stop;
              })),
          m_table(table),
          m_memo(std::move(memo)),
          m_time(time.Seconds()) {
        // Reads one version ahead; m_next and m_haveNext carry that lookahead between the calls of
        // Next.
        m_haveNext = m_versions->Next(m_next);
    }

    bool Next(PartnerInfo& item) override {
        while (m_haveNext) {
            // The versions of one child under this parent, oldest first.
            std::vector<Version> group;
            const int32_t partnerId = m_next.partner.Id.Value();
            while (m_haveNext && m_next.partner.Id.Value() == partnerId) {
                group.push_back(std::move(m_next));
                // The moved-from version is reset so that the next read fills a known empty value.
                m_next = Version();
                m_haveNext = m_versions->Next(m_next);
            }
            // The group's last version decides whether the child left. It is skipped when that
            // version is at or before the time and is not Current, unless it is Superseded and its
            // successor came after the time.
            const Version& last = group.back();
            if (last.timestamp <= m_time && last.actual != PartnerVersionState::Current &&
                !(last.actual == PartnerVersionState::Superseded && SupersededAfterTheTime(partnerId, last.recordId))) {
                continue;  // removed, or moved to another parent, by then
            }
            // Walks newest to oldest and skips versions after the time. The first remaining
            // version is yielded, unless it is a removal, in which case the child was gone at the
            // time. Example: versions at 10 and 50 with time 30 yield the version at 10. If every
            // version is after the time, nothing is yielded for this child.
            for (auto version = group.rbegin(); version != group.rend(); ++version) {
                if (version->timestamp > m_time) {
                    continue;
                }
                if (version->actual == PartnerVersionState::Removal) {
                    break;
                }
                m_memo->ReadMemo(version->memoId, version->partner);
                item = std::move(version->partner);
                return true;
            }
        }
        return false;
    }

private:
    // A child whose last version under this parent is superseded left the
    // parent when its next version came: after the time, it was still here.
    bool SupersededAfterTheTime(int32_t partnerId, int32_t recordId) const {
        // Once the table is gone, the answer is false.
        const std::shared_ptr<CodeBaseTable> table = m_table.lock();
        if (!table) {
            return false;
        }
        CodeBaseTableCursor cursor(table, "ParIdId_tg", GetSearchKeyText(MakeIntegerSearchKey(*table, partnerId)),
                                   kForwardExactCursor);
        // Stays -1 when the record has no successor, which also gives false.
        int64_t successorTime = -1;
        // Reads the partner's later records through ParIdId_tg and stops at another partner or at
        // a record id that is not greater. Example: record 40 with successors read as 55 at 300
        // and then 48 at 120 gives 120; with m_time 100 the child was still here.
        while (cursor.Next() && table->GetInt32(PartnerField::PartnerId) == partnerId &&
               table->GetInt32(PartnerField::Id) > recordId) {
            successorTime = table->GetInt32(PartnerField::Timestamp);  // newest first: the last one read is next
        }
        return successorTime > m_time;
    }

    // One history record, with just what grouping and the time checks need. The memo is read only
    // for the version that is yielded.
    struct Version {
        PartnerInfo partner;
        int32_t recordId = 0;
        int64_t timestamp = 0;
        int32_t actual = 0;
        int32_t memoId = 0;
    };

    std::unique_ptr<IForwardIterator<Version>> m_versions;
    // Held weakly, so the enumerator does not keep the table alive.
    std::weak_ptr<CodeBaseTable> m_table;
    std::shared_ptr<PartnerMemoStore> m_memo;
    int64_t m_time;
    Version m_next;
    bool m_haveNext = false;
};

}  // namespace

// The constructor's replay of every version before start runs here, while the environment mutex is
// held, so the cost of this call grows with the history before the period.
std::unique_ptr<IForwardIterator<RemovedPartnerInfo>> PartnerPersistencyCodeBaseToBeInherited::EnumerateRemovedPartners(
    int32_t parentId, const UnixTime& start, const UnixTime& end) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        return MakeLockingEnumerator<RemovedPartnerInfo>(
            std::make_unique<RemovedPartnerEnumerator>(m_partnerTable, m_memo, parentId, start.Seconds(),
                                                       end.Seconds()),
            *m_environment);
    });
}

// The first version is read here, while the mutex is held, because the constructor primes the
// lookahead.
IPartnerPersistency::PartnerIterator PartnerPersistencyCodeBaseToBeInherited::EnumeratePartnersAtTime(
    int32_t parentId, const UnixTime& time) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsurePartnerTablesOpen();
        return MakeLockingEnumerator<PartnerInfo>(
            std::make_unique<PartnersAtTimeEnumerator>(m_partnerTable, m_memo, parentId, time), *m_environment);
    });
}
