/*
 * Stores one statistics aggregate's values as a per-partner time series in a table of Id, PartId,
 * Timestamp, Value and Count. The table is indexed by partner and time (PrTm_tg, unique) and by
 * time alone (Tm_tg). Every public method runs inside RunPersistencyOperation, takes the
 * environment mutex and calls EnsureOpen before it seeks or builds a cursor. The partner and range
 * enumerators wrap their cursor in a locking enumerator bound to the same environment.
 * InsertAggregatedValue does one of three things: it overwrites a point at an existing partner and
 * second, moves the later of two trailing zero-count points forward, or appends a record.
 * HistoryKey and HistorySeconds build search keys that match the index layout.
 */
#include "persistency/codebase/AggregatedHistoryStatisticsPersistencyCodeBase.h"

#include <iterator>
#include <mutex>

#include "core/config/NotImplementedException.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Position order is 0 Id, 1 PartId, 2 Timestamp, 3 Value, 4 Count, and the code below addresses
// the fields by these numbers.
const FieldInfo kAggregateHistoryFields[] = {
    {"Id", FieldInfo::Int32},    {"PartId", FieldInfo::Int32}, {"Timestamp", FieldInfo::Int32},
    {"Value", FieldInfo::Int64}, {"Count", FieldInfo::Int32},
};

const TableStructure& AggregateHistoryStructure() {
    static const StaticTableStructure structure(
        kAggregateHistoryFields, std::size(kAggregateHistoryFields), [](TableStructure& s) {
            AddSingleFieldIndex(s, "Id_tag", "Id", 2);
            // Unique over partner and timestamp among live records, so a partner has at most one
            // point per second. Both key parts are 10 wide, matching HistoryKey.
            auto byPartner = std::make_shared<IndexInfo>("PrTm_tg", IIndexInfo::SkipDeleted | IIndexInfo::Unique);
            byPartner->AddItem("PartId", IndexInfo::None, -1, 10, 1);
            byPartner->AddItem("Timestamp", IndexInfo::None, -1, 10, 1);
            s.AddIndex(byPartner);
            // Orders the records of all partners by time alone, for the partner-range walk.
            AddSingleFieldIndex(s, "Tm_tg", "Timestamp", 1);
        });
    return structure;
}

// Fills only the time and the value; callers that need the partner or the count read them
// themselves.
void ReadHistoryPoint(ICodeBaseTable& table, TimeSeriesPoint& point) {
    point.Timestamp = UnixTime::FromSeconds(table.GetInt32(2));
    point.DataPoint = table.GetInt64(3);
}

// Appends the partner, then the seconds when given, each 10 wide as in PrTm_tg. With no seconds
// the key holds only the partner.
std::string HistoryKey(const ICodeBaseTable& table, int32_t partnerId, std::optional<int64_t> seconds) {
    SearchKey key = MakeSearchKey(table);
    AppendIntegerToSearchKey(key, partnerId, 10);
    if (seconds) {
        AppendIntegerToSearchKey(key, static_cast<int32_t>(*seconds), 10);
    }
    return GetSearchKeyText(key);
}

// Times outside the 32-bit field would find or store another time.
int32_t HistorySeconds(const UnixTime& time) {
    // For example, 3,000,000,000 seconds becomes 2,147,483,647, the latest time the field can
    // hold.
    const int64_t seconds = time.Seconds();
    if (seconds > INT32_MAX) return INT32_MAX;
    if (seconds < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(seconds);
}

struct HistoryRecord {
    int32_t partnerId = 0;
    TimeSeriesPoint point;
    int32_t count = 0;
};

}  // namespace

// m_environment is declared before m_table, so it exists when the table is created on it.
AggregatedHistoryStatisticsPersistencyCodeBase::AggregatedHistoryStatisticsPersistencyCodeBase(
    const CodeBaseTableFactory& factory, const std::string& suffix)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "aggregated_stat_history_" + suffix)) {}

AggregatedHistoryStatisticsPersistencyCodeBase::~AggregatedHistoryStatisticsPersistencyCodeBase() {
    // The table is released before the environment it was created on.
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void AggregatedHistoryStatisticsPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(AggregateHistoryStructure(), CodeBaseOpenMode::ReadWrite);
}

// The history argument is ignored; the table is opened with its fixed structure.
void AggregatedHistoryStatisticsPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
    });
}

std::unique_ptr<IForwardIterator<TimeSeriesPoint>> AggregatedHistoryStatisticsPersistencyCodeBase::EnumerateAggregatedValues(
    int32_t /*aggregateId*/, int32_t partnerId, const UnixTime& from, const UnixTime& to) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // Seeks partner and from in PrTm_tg and walks forward. That index orders by partner, then
        // time, so the partner's points from `from` onward lie together.
        return MakeLockingEnumerator<TimeSeriesPoint>(
            MakeCursorEnumerator<TimeSeriesPoint>(
                m_table, "PrTm_tg", HistoryKey(*m_table, partnerId, HistorySeconds(from)), CodeBaseTableCursor::Forward,
                ReadHistoryPoint,
                [partnerId, to](ICodeBaseTable& table, const TimeSeriesPoint& point) {
                    // Stops at the first record of another partner or later than `to`. For
                    // example, with partner 7, `to` = 200 and records (7,150),(7,250),(8,10), the
                    // walk yields (7,150) and stops at (7,250). The partner is read from the table
                    // because TimeSeriesPoint does not carry it.
                    return table.GetInt32(1) != partnerId || point.Timestamp > to ? CursorVerdict::Stop
                                                                                  : CursorVerdict::Yield;
                }),
            *m_environment);
    });
}

std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>>
AggregatedHistoryStatisticsPersistencyCodeBase::EnumeratePartnerRangeAggregatedValues(
    int32_t aggregateId, const std::set<int32_t>& partnerIds, const UnixTime& from, const UnixTime& to) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // The key holds only the seconds, matching Tm_tg, so the walk passes the records of every
        // partner in time order.
        SearchKey key = MakeSearchKey(*m_table);
        AppendIntegerToSearchKey(key, HistorySeconds(from), 10);
        // partnerIds is copied into the filter because the enumerator is used after this call
        // returns.
        return MakeLockingEnumerator<AggregatedStatisticsHistoryInfoPerPartner>(
            MakeCursorEnumerator<AggregatedStatisticsHistoryInfoPerPartner>(
                m_table, "Tm_tg", GetSearchKeyText(key), CodeBaseTableCursor::Forward,
                [aggregateId](ICodeBaseTable& table, AggregatedStatisticsHistoryInfoPerPartner& item) {
                    item.PartnerId = table.GetInt32(1);
                    item.AggregateId = aggregateId;
                    ReadHistoryPoint(table, item.Point);
                },
                [partners = partnerIds, from, to](ICodeBaseTable&, const AggregatedStatisticsHistoryInfoPerPartner& item) {
                    QUINDLE_ASSERT(item.Point.Timestamp >= from);
                    if (item.Point.Timestamp > to) {
                        return CursorVerdict::Stop;
                    }
                    // Records of partners not in the set are skipped rather than ending the walk,
                    // since other partners' records are interleaved by time.
                    return partners.count(item.PartnerId) != 0 ? CursorVerdict::Yield : CursorVerdict::Skip;
                }),
            *m_environment);
    });
}

// The table must already stand on the record to change; callers hold the mutex and have just
// sought it. The record's Id is kept and its partner is not rewritten.
void AggregatedHistoryStatisticsPersistencyCodeBase::UpdatePoint(const TimeSeriesPoint& point, int32_t count) {
    const int32_t id = m_table->GetInt32(0);
    auto modify = m_table->Modify(TableEditOptions{id, false});
    SetInt32Time(*m_table, 2, point.Timestamp.Seconds());
    m_table->SetInt64(3, point.DataPoint);
    m_table->SetInt32(4, count);
    modify->Commit();
}

void AggregatedHistoryStatisticsPersistencyCodeBase::InsertAggregatedValue(int32_t aggregateId, int32_t partnerId,
                                                                           const TimeSeriesPoint& point, int32_t count) {
    // The mismatch is only logged; the value is still stored.
    if (count == 0 && point.DataPoint != 0) {
        LogRecordStart(LogLevel::Error)
            << "Inserted aggregated statistics with not empty value, but affected count = 0 for partnerId #"
            << partnerId << " aggregateId #" << aggregateId;
    }
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        m_table->SelectTag("PrTm_tg");
        const CodeBaseSeekResult result = m_table->Seek(HistoryKey(*m_table, partnerId, point.Timestamp.Seconds()));
        // A point at the same partner and second is overwritten rather than duplicated, which the
        // unique index requires.
        if (result == CodeBaseSeekSucceeded) {
            UpdatePoint(point, count);
            return;
        }
        // Partner 0 never takes part in this folding.
        if (count == 0 && partnerId != 0) {
            // The record before the new point's place; when it and the one
            // before it are zero-count points of the partner, the later one
            // moves to the new point instead of a third record.
            const bool stepped = result == CodeBaseSeekNotFound ? m_table->Bottom() : m_table->Skip(-1);
            const auto zeroOfPartner = [&] { return m_table->GetInt32(4) == 0 && m_table->GetInt32(1) == partnerId; };
            // For example, partner 5 holds zero-count points at 100 and 200. Inserting a
            // zero-count point at 300 moves the record at 200 to 300, leaving 100 and 300, so a
            // long zero run still takes only two records.
            if (stepped && m_table->RecNo() != 0 && zeroOfPartner()) {
                const uint32_t later = m_table->RecNo();
                if (m_table->Skip(-1) && m_table->RecNo() != 0 && zeroOfPartner()) {
                    m_table->Go(later);
                    UpdatePoint(point, count);
                    return;
                }
            }
        }
        // The new record takes the next id, and all five fields are set before the commit.
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->Append(TableEditOptions{id, false});
        m_table->SetInt32(0, id);
        m_table->SetInt32(1, partnerId);
        SetInt32Time(*m_table, 2, point.Timestamp.Seconds());
        m_table->SetInt64(3, point.DataPoint);
        m_table->SetInt32(4, count);
        append->Commit();
    });
}

void AggregatedHistoryStatisticsPersistencyCodeBase::InsertAggregatedValues(
    const std::vector<AggregatedStatisticsValue>& /*values*/) {
    throw NotImplementedException("");
}

bool AggregatedHistoryStatisticsPersistencyCodeBase::GetRecentAggregatedValues(int32_t /*aggregateId*/,
                                                                               int32_t partnerId,
                                                                               TimeSeriesPoint& point) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        m_table->SelectTag("PrTm_tg");
        // INT32_MAX as the seconds builds a key past every point of the partner, so the record
        // just before it is the partner's latest point.
        const CodeBaseSeekResult result = m_table->Seek(HistoryKey(*m_table, partnerId, INT32_MAX));
        bool moved = false;
        // On NotFound the candidate is the table's last record.
        if (result == CodeBaseSeekNotFound) {
            moved = m_table->Bottom();
        } else if (result == CodeBaseSeekPartiallySucceeded) {
            moved = m_table->Skip(-1);
        } else {
            LogRecordStart(LogLevel::Error)
                << "AggregatedHistoryStatisticsPersistencyCodeBase::GetRecentAggregatedValues"
                << "seekResult != CodeBaseSeekResult::PartiallySucceeded. partnerId=" << partnerId;
            return false;
        }
        // Reports no point when no record was reached or the record reached belongs to another
        // partner.
        if (!moved || m_table->RecNo() == 0 || m_table->GetInt32(1) != partnerId) {
            return false;
        }
        ReadHistoryPoint(*m_table, point);
        return true;
    });
}

std::unique_ptr<IForwardIterator<AggregatedStatisticsValue>>
AggregatedHistoryStatisticsPersistencyCodeBase::EnumerateAllAggregatedValues() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // Walks in file order through kRecordOrderCursor, with no tag. Deleted records are
        // skipped, and Count is filled, unlike in the other enumerators.
        return MakeCursorEnumerator<AggregatedStatisticsValue>(
            m_table, "", "", kRecordOrderCursor,
            [](ICodeBaseTable& table, AggregatedStatisticsValue& value) {
                value.AggregateId = 0;
                value.PartnerId = table.GetInt32(1);
                ReadHistoryPoint(table, value.Point);
                value.Count = table.GetInt32(4);
            },
            [](ICodeBaseTable& table, const AggregatedStatisticsValue&) {
                return table.IsDeleted() ? CursorVerdict::Skip : CursorVerdict::Yield;
            });
    });
}
