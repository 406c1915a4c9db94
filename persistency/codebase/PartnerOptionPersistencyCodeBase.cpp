/*
 * Keeps one record of defragmentation limits per partner in the partner_option table, using an
 * environment the constructor creates and the destructor destroys. Each public operation runs
 * inside RunPersistencyOperation, holds the environment mutex and calls EnsureOpen first, so
 * callers never have to open the table. Records are found by partner through the Partnr_tag index.
 * Reads go through ReadPartnerOptionRecord and writes through WriteLimits, and both use the field
 * positions of kPartnerOptionFields, from 0 for Id to 5 for the high storage-efficiency limit.
 */
#include "persistency/codebase/PartnerOptionPersistencyCodeBase.h"

#include <iterator>
#include <mutex>

#include "codebase/IndexInfo.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// The field names do not tell what the fields hold: ChckSum1 the low
// storage-efficiency limit, ChckSum2 the cabinet-efficiency limit,
// ChckSum3 the cabinet-count limit, ChckSum4 the high storage-efficiency
// limit.
const FieldInfo kPartnerOptionFields[] = {
    {"Id", FieldInfo::Int32},       {"PartnerId", FieldInfo::Int32}, {"ChckSum1", FieldInfo::Int32},
    {"ChckSum2", FieldInfo::Int32}, {"ChckSum3", FieldInfo::Int32},  {"ChckSum4", FieldInfo::Int32},
};

// Built once on first use and shared by every call afterwards.
const TableStructure& PartnerOptionStructure() {
    static const StaticTableStructure structure(kPartnerOptionFields, std::size(kPartnerOptionFields),
                                                [](TableStructure& s) {
                                                    AddSingleFieldIndex(s, "Id_tag", "Id", 2);
                                                    AddSingleFieldIndex(s, "Partnr_tag", "PartnerId", 2);
                                                });
    return structure;
}

// The one version step copies the five older fields and fills the new ChckSum4 from ChckSum1.
// After an upgrade, the high storage-efficiency limit therefore starts out equal to the low one.
const TableStructureHistory& PartnerOptionHistory() {
    static const std::unique_ptr<TableStructureHistory> history = [] {
        auto built = std::make_unique<TableStructureHistory>();
        const std::string v0 = "EA97CF7AFC21B16243D0";
        built->AddVersion(
            [](ICodeBaseTable& from, ICodeBaseTable& to) {
                for (const char* name : {"Id", "PartnerId", "ChckSum1", "ChckSum2", "ChckSum3"}) {
                    to.CopyField(from, name);
                }
                to.SetInt32("ChckSum4", from.GetInt32("ChckSum1"));
            },
            v0);
        built->AddFieldChange(std::nullopt, FieldInfo("ChckSum4", FieldInfo::Int32), v0, "");
        return built;
    }();
    return *history;
}

// Positions 0 to 5 follow the order of kPartnerOptionFields.
void ReadPartnerOptionRecord(ICodeBaseTable& table, DefragmentationOption& option) {
    option.Id = table.GetInt32(0);
    option.PartnerId = table.GetInt32(1);
    option.LowStorageEfficiencyLimit = table.GetInt32(2);
    option.CabinetEfficiencyLimit = table.GetInt32(3);
    option.CabinetCountLimit = table.GetInt32(4);
    option.HighStorageEfficiencyLimit = table.GetInt32(5);
}

}  // namespace

PartnerOptionPersistencyCodeBase::PartnerOptionPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()), m_table(factory.CreateTable(*m_environment, "partner_option")) {}

// The table is released before the environment it was created in is destroyed.
PartnerOptionPersistencyCodeBase::~PartnerOptionPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void PartnerOptionPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(PartnerOptionStructure(), PartnerOptionHistory());
}

void PartnerOptionPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
    });
}

// Writes onto the record that is currently being appended or modified. Id is not set here:
// AddDefragmentationOption sets it, and a modified record keeps its own.
void PartnerOptionPersistencyCodeBase::WriteLimits(const DefragmentationOption& option) {
    m_table->SetInt32(1, option.PartnerId);
    m_table->SetInt32(4, option.CabinetCountLimit);
    m_table->SetInt32(3, option.CabinetEfficiencyLimit);
    m_table->SetInt32(2, option.LowStorageEfficiencyLimit);
    m_table->SetInt32(5, option.HighStorageEfficiencyLimit);
}

// The new record's id comes from field 0 and is returned, and the append is flushed.
int32_t PartnerOptionPersistencyCodeBase::AddDefragmentationOption(const DefragmentationOption& option) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->Append(TableEditOptions{id, true});
        m_table->SetInt32(0, id);
        WriteLimits(option);
        append->Commit();
        return id;
    });
}

void PartnerOptionPersistencyCodeBase::ModifyDefragmentationOption(const DefragmentationOption& option) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // A partner without a record changes nothing, as on the SQL side.
        if (!SeekInteger(*m_table, "Partnr_tag", option.PartnerId)) {
            return;
        }
        // The record keeps its stored id, and option.Id plays no part.
        auto modify = m_table->Modify(TableEditOptions{m_table->GetInt32(0), true});
        WriteLimits(option);
        modify->Commit();
    });
}

// When false is returned, option is left untouched.
bool PartnerOptionPersistencyCodeBase::GetDefragmentationOption(int32_t partnerId, DefragmentationOption& option) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        if (!SeekInteger(*m_table, "Partnr_tag", partnerId)) {
            return false;
        }
        ReadPartnerOptionRecord(*m_table, option);
        return true;
    });
}

// Deletes the one record the seek lands on; a partner without a record is a no-op.
void PartnerOptionPersistencyCodeBase::RemoveDefragmentationOption(int32_t partnerId) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        if (SeekInteger(*m_table, "Partnr_tag", partnerId)) {
            m_table->Delete(TableEditOptions{m_table->GetInt32(0), true})->Commit();
        }
    });
}

// Yields every record in Id_tag order.
std::unique_ptr<IForwardIterator<DefragmentationOption>> PartnerOptionPersistencyCodeBase::EnumerateDefragmentationOptions() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        return MakeLockingEnumerator<DefragmentationOption>(
            MakeCursorEnumerator<DefragmentationOption>(m_table, "Id_tag", "", kForwardExactCursor,
                                                        ReadPartnerOptionRecord),
            *m_environment);
    });
}
