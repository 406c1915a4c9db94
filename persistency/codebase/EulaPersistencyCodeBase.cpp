/*
 * Keeps one EULA record per partner, holding its representative and the times of acceptance,
 * postponement and declining. The write helpers store an absent user id or time as -1, and the
 * read helpers turn any negative number back into absent. A stored time must therefore lie in 0 to
 * 2147483647 seconds. SaveEula rewrites the partner's record when PartId_tag finds one and appends
 * one otherwise.
 */
#include "persistency/codebase/EulaPersistencyCodeBase.h"

#include <iterator>

#include "base/MessageStream.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// The read and write helpers depend on this order for field positions 0 to 6.
const FieldInfo kEulaFields[] = {
    {"PartnerId", FieldInfo::Int32}, {"UserId", FieldInfo::Int32},    {"ReprName", FieldInfo::Memo},
    {"ReprRole", FieldInfo::Memo},   {"AccTime", FieldInfo::Int32},   {"PstpnTime", FieldInfo::Int32},
    {"DeclTime", FieldInfo::Int32},
};

const TableStructure& EulaStructure() {
    static const StaticTableStructure structure(kEulaFields, std::size(kEulaFields), [](TableStructure& s) {
        AddSingleFieldIndex(s, "PartId_tag", "PartnerId", 2);
    });
    return structure;
}

OptionalValue<int32_t> ReadEulaNumber(ICodeBaseTable& table, int position) {
    const int32_t value = table.GetInt32(position);
    // Example: a stored -1 reads as absent, and 42 reads as 42.
    return value >= 0 ? OptionalValue<int32_t>(value) : OptionalValue<int32_t>();
}

OptionalValue<UnixTime> ReadEulaTime(ICodeBaseTable& table, int position) {
    const int32_t value = table.GetInt32(position);
    return value >= 0 ? OptionalValue<UnixTime>(UnixTime::FromSeconds(value)) : OptionalValue<UnixTime>();
}

void WriteEulaTime(ICodeBaseTable& table, int position, const OptionalValue<UnixTime>& time) {
    if (!time.IsPresent()) {
        table.SetInt32(position, -1);
        return;
    }
    // -1 stands for absent, so a time before 1970 could not be read back.
    if (time.Value().Seconds() < 0) {
        ThrowDatabaseLogicalException(MessageStream() << "Time " << time.Value().Seconds() << " does not fit the field "
                                                      << table.GetFieldByPosition(position).Name << " of table "
                                                      << table.GetName() << " (0 to 2147483647 seconds).");
    }
    SetInt32Time(table, position, time.Value().Seconds());
}

void ReadEulaRecord(ICodeBaseTable& table, EulaInfo& eula) {
    eula.PartnerId = table.GetInt32(0);
    eula.UserId = ReadEulaNumber(table, 1);
    eula.RepresentativeName = table.GetMemoValue(2);
    eula.RepresentativeRole = table.GetMemoValue(3);
    eula.AcceptanceTimestamp = ReadEulaTime(table, 4);
    eula.PostponementTimestamp = ReadEulaTime(table, 5);
    eula.DeclinementTimestamp = ReadEulaTime(table, 6);
}

void WriteEulaRecord(ICodeBaseTable& table, const EulaInfo& eula) {
    table.SetInt32(0, eula.PartnerId);
    // An absent user id is written as -1, which ReadEulaNumber reads back as absent.
    table.SetInt32(1, eula.UserId.IsPresent() ? eula.UserId.Value() : -1);
    table.SetMemoValue(2, eula.RepresentativeName);
    table.SetMemoValue(3, eula.RepresentativeRole);
    // A negative time throws here after earlier fields are already set, and the caller's Commit is
    // then never reached.
    WriteEulaTime(table, 4, eula.AcceptanceTimestamp);
    WriteEulaTime(table, 5, eula.PostponementTimestamp);
    WriteEulaTime(table, 6, eula.DeclinementTimestamp);
}

}  // namespace

EulaPersistencyCodeBase::EulaPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()), m_table(factory.CreateTable(*m_environment, "eula")) {}

EulaPersistencyCodeBase::~EulaPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void EulaPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(EulaStructure(), CodeBaseOpenMode::ReadWrite);
}

void EulaPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] { EnsureOpen(); });
}

void EulaPersistencyCodeBase::SaveEula(const EulaInfo& eula) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        // A found seek leaves the table on the partner's record, which Modify then rewrites;
        // otherwise a new record is appended. Either way, WriteEulaRecord sets every field.
        auto edit = SeekInteger(*m_table, "PartId_tag", eula.PartnerId) ? m_table->Modify(TableEditOptions{0, true})
                                                                         : m_table->Append(TableEditOptions{0, true});
        WriteEulaRecord(*m_table, eula);
        edit->Commit();
    });
}

EulaInfo EulaPersistencyCodeBase::GetEula(int32_t partnerId) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // A partner without a record throws instead of returning defaults.
        if (!SeekInteger(*m_table, "PartId_tag", partnerId)) {
            ThrowEntityNotFoundInCodeBase(MessageStream()
                                          << "Eula information for partner #" << partnerId << " wasn't found in database");
        }
        EulaInfo eula;
        ReadEulaRecord(*m_table, eula);
        return eula;
    });
}

std::unique_ptr<IForwardIterator<EulaInfo>> EulaPersistencyCodeBase::EnumerateEulas() {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // Every record is yielded in PartId_tag order through ReadEulaRecord, with no lock taken.
        return MakeCursorEnumerator<EulaInfo>(m_table, "PartId_tag", "", kForwardExactCursor, ReadEulaRecord);
    });
}
