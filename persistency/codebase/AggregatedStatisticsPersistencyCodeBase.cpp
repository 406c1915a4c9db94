/*
 * Keeps the catalogue of statistics aggregates in the "aggregate" table and routes each
 * aggregate's values to its own AggregatedHistoryStatisticsPersistencyCodeBase, held in
 * m_histories by aggregate id. Open must come first: it upgrades the catalogue table through
 * AggregateHistory, then creates and opens a history object for each stored descriptor. The value
 * methods look the id up with FindHistory. For an unknown id they return an empty enumerator, do
 * nothing or return false. AddAggregate and RemoveAggregate change the catalogue and m_histories
 * together, under the environment mutex.
 */
#include "persistency/codebase/AggregatedStatisticsPersistencyCodeBase.h"

#include <iterator>
#include <mutex>

#include "base/MessageStream.h"
#include "core/util/NumberTexts.h"
#include "core/util/TimeAndQuoting.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// Position order, 0 Id through 7 Timestamp; ReadAggregateRecord and AddAggregate address the
// fields by these numbers.
const FieldInfo kAggregateFields[] = {
    {"Id", FieldInfo::Int32},          {"Entity", FieldInfo::Int32},        {"Name", FieldInfo::Character, 52},
    {"Unit", FieldInfo::Character, 52}, {"Category", FieldInfo::Character, 52}, {"Expression", FieldInfo::Memo},
    {"Filter", FieldInfo::Memo},       {"Timestamp", FieldInfo::Int32},
};

const TableStructure& AggregateStructure() {
    static const StaticTableStructure structure(kAggregateFields, std::size(kAggregateFields), [](TableStructure& s) {
        AddSingleFieldIndex(s, "Id_tag", "Id", 2);
    });
    return structure;
}

// Describes how an older layout of the table is brought to the current one. It is built once on
// the first call and kept for the life of the program.
const TableStructureHistory& AggregateHistory() {
    static const std::unique_ptr<TableStructureHistory> history = [] {
        auto built = std::make_unique<TableStructureHistory>();
        const std::string v1 = "306498A46E04F6C303F9";
        built->AddVersion(
            [](ICodeBaseTable& from, ICodeBaseTable& to) {
                for (const char* name : {"Id", "Name", "Unit"}) {
                    to.CopyField(from, name);
                }
                to.SetMemoValue("Expression", from.GetString("Expression"));
                to.SetString("Category", "");
                to.SetMemoValue("Filter", "");
                to.SetInt32("Entity", 0);
                SetInt32Time(to, to.GetFieldPosition("Timestamp"), GetCurrentUnixTime().Seconds());
            },
            v1);
        // Entity, Category, Filter and Timestamp are new fields, and Expression changes from a
        // 52-wide character field to a memo.
        built->AddFieldChange(std::nullopt, FieldInfo("Entity", FieldInfo::Int32), v1, "Name");
        built->AddFieldChange(std::nullopt, FieldInfo("Category", FieldInfo::Character, 52), v1, "Expression");
        built->AddFieldChange(FieldInfo("Expression", FieldInfo::Character, 52), FieldInfo("Expression", FieldInfo::Memo),
                              v1, "");
        built->AddFieldChange(std::nullopt, FieldInfo("Filter", FieldInfo::Memo), v1, "");
        built->AddFieldChange(std::nullopt, FieldInfo("Timestamp", FieldInfo::Int32), v1, "");
        return built;
    }();
    return *history;
}

void ReadAggregateRecord(ICodeBaseTable& table, StatisticsAggregateDescriptor& descriptor) {
    descriptor.Id = table.GetInt32(0);
    descriptor.Entity = table.GetInt32(1);
    descriptor.Name = table.GetString(2);
    descriptor.Unit = table.GetString(3);
    descriptor.Category = table.GetString(4);
    descriptor.Expression = table.GetMemoValue(5);
    descriptor.Filter = table.GetMemoValue(6);
    descriptor.Timestamp = UnixTime::FromSeconds(table.GetInt32(7));
}

// Returned for an aggregate id that has no history object; its Next always reports the end.
template <typename T>
class EmptyAggregateEnumerator : public IForwardIterator<T> {
public:
    bool Next(T& /*item*/) override { return false; }
};

}  // namespace

// The factory is kept for creating the per-aggregate tables in Open and AddAggregate.
AggregatedStatisticsPersistencyCodeBase::AggregatedStatisticsPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "aggregate")),
      m_factory(factory) {}

AggregatedStatisticsPersistencyCodeBase::~AggregatedStatisticsPersistencyCodeBase() {
    // The histories go first, each releasing its own table and environment, then this table, then
    // its environment.
    m_histories.clear();
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void AggregatedStatisticsPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(AggregateStructure(), CodeBaseOpenMode::ReadWrite);
}

void AggregatedStatisticsPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        // Unlike EnsureOpen, this open passes the structure history, so a table in an older layout
        // is converted.
        m_table->OpenTable(AggregateStructure(), AggregateHistory());
        auto descriptors = EnumerateAggregates();
        StatisticsAggregateDescriptor descriptor;
        while (descriptors->Next(descriptor)) {
            // Ids already in the map keep their object, so a repeated Open only adds histories for
            // new descriptors.
            if (m_histories.count(descriptor.Id) != 0) {
                continue;
            }
            // The value table is "aggregated_stat_history_" followed by the id's text.
            auto history = std::make_shared<AggregatedHistoryStatisticsPersistencyCodeBase>(m_factory,
                                                                                           ToString(descriptor.Id));
            history->Open(nullptr);
            m_histories.emplace(descriptor.Id, std::move(history));
        }
    });
}

std::shared_ptr<AggregatedHistoryStatisticsPersistencyCodeBase> AggregatedStatisticsPersistencyCodeBase::FindHistory(
    int32_t aggregateId) const {
    // Returns a shared copy, so the caller keeps the object alive even if RemoveAggregate erases
    // it meanwhile. Returns null for an unknown id.
    const auto found = m_histories.find(aggregateId);
    return found == m_histories.end() ? nullptr : found->second;
}

std::unique_ptr<IForwardIterator<TimeSeriesPoint>> AggregatedStatisticsPersistencyCodeBase::EnumerateAggregatedValues(
    int32_t aggregateId, int32_t partnerId, const UnixTime& from, const UnixTime& to) {
    const auto history = FindHistory(aggregateId);
    if (!history) {
        return std::make_unique<EmptyAggregateEnumerator<TimeSeriesPoint>>();
    }
    return history->EnumerateAggregatedValues(aggregateId, partnerId, from, to);
}

std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>>
AggregatedStatisticsPersistencyCodeBase::EnumeratePartnerRangeAggregatedValues(int32_t aggregateId,
                                                                               const std::set<int32_t>& partnerIds,
                                                                               const UnixTime& from,
                                                                               const UnixTime& to) {
    const auto history = FindHistory(aggregateId);
    if (!history) {
        return std::make_unique<EmptyAggregateEnumerator<AggregatedStatisticsHistoryInfoPerPartner>>();
    }
    return history->EnumeratePartnerRangeAggregatedValues(aggregateId, partnerIds, from, to);
}

void AggregatedStatisticsPersistencyCodeBase::InsertAggregatedValue(int32_t aggregateId, int32_t partnerId,
                                                                    const TimeSeriesPoint& point, int32_t count) {
    // A value for an unknown aggregate is dropped without an error.
    if (const auto history = FindHistory(aggregateId)) {
        history->InsertAggregatedValue(aggregateId, partnerId, point, count);
    }
}

void AggregatedStatisticsPersistencyCodeBase::InsertAggregatedValues(
    const std::vector<AggregatedStatisticsValue>& /*values*/) {
    ThrowNotOffered("AggregatedStatisticsPersistencyCodeBase", "InsertAggregatedValues");
}

bool AggregatedStatisticsPersistencyCodeBase::GetRecentAggregatedValues(int32_t aggregateId, int32_t partnerId,
                                                                        TimeSeriesPoint& point) {
    const auto history = FindHistory(aggregateId);
    // Returns false both for an unknown aggregate and for a partner with no points.
    return history && history->GetRecentAggregatedValues(aggregateId, partnerId, point);
}

std::unique_ptr<IForwardIterator<StatisticsAggregateDescriptor>> AggregatedStatisticsPersistencyCodeBase::EnumerateAggregates() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // Yields all descriptors, in Id_tag order.
        return MakeLockingEnumerator<StatisticsAggregateDescriptor>(
            MakeCursorEnumerator<StatisticsAggregateDescriptor>(m_table, "Id_tag", "", kForwardExactCursor,
                                                                ReadAggregateRecord),
            *m_environment);
    });
}

int32_t AggregatedStatisticsPersistencyCodeBase::AddAggregate(const StatisticsAggregateDescriptor& descriptor) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // The history object is created before the append, but its table is not opened here; each
        // of its operations opens it through EnsureOpen.
        const int32_t id = m_table->GetNextId(0);
        auto history = std::make_shared<AggregatedHistoryStatisticsPersistencyCodeBase>(m_factory, ToString(id));
        auto append = m_table->Append(TableEditOptions{id, true});
        m_table->SetInt32(0, id);
        m_table->SetInt32(1, descriptor.Entity);
        m_table->SetString(2, descriptor.Name);
        m_table->SetString(3, descriptor.Unit);
        m_table->SetString(4, descriptor.Category);
        m_table->SetMemoValue(5, descriptor.Expression);
        m_table->SetMemoValue(6, descriptor.Filter);
        SetInt32Time(*m_table, 7, descriptor.Timestamp.Seconds());
        append->Commit();
        // Values of the new aggregate reach its own table from now on.
        m_histories[id] = std::move(history);
        return id;
    });
}

void AggregatedStatisticsPersistencyCodeBase::RemoveAggregate(int32_t id) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // An unknown id throws before anything is deleted.
        if (!SeekInteger(*m_table, "Id_tag", id)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Aggregate #" << id << " not found in the database.");
        }
        m_table->Delete(TableEditOptions{id, true})->Commit();
        // Only the map entry is removed; a caller still holding the object from FindHistory keeps
        // using it until it releases it.
        m_histories.erase(id);
    });
}
