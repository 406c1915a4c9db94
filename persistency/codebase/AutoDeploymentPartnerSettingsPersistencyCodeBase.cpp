/*
 * Keeps each partner's automatic-deployment state, with the fields PartnerId and ADState, in
 * "auto_deployment_partner_settings", indexed by "Ptn_tag". Open, add, modify and find each take
 * the environment's mutex, reopen the table, then work on the current record, all inside
 * RunPersistencyOperation. Writes go through WriteAutoDeploymentRecord, which sets only the fields
 * that are present in the argument. The enumerator wraps a record-order cursor in a locking
 * enumerator tied to the same environment.
 */
#include "persistency/codebase/AutoDeploymentPartnerSettingsPersistencyCodeBase.h"

#include <iterator>
#include <mutex>

#include "codebase/IndexInfo.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

const FieldInfo kAutoDeploymentFields[] = {{"PartnerId", FieldInfo::Int32}, {"ADState", FieldInfo::Int32}};

const TableStructure& AutoDeploymentStructure() {
    static const StaticTableStructure structure(
        kAutoDeploymentFields, std::size(kAutoDeploymentFields),
        [](TableStructure& s) { AddSingleFieldIndex(s, "Ptn_tag", "PartnerId", 2); });
    return structure;
}

void ReadAutoDeploymentRecord(ICodeBaseTable& table, AutoDeploymentPartnerSettings& settings) {
    settings.PartnerId = table.GetInt32(0);
    settings.AutoDeploymentState = table.GetInt32(1);
}

// Only present fields are written. For example, a Modify with PartnerId 7 and no state changes
// nothing in ADState and leaves the stored state as it was.
void WriteAutoDeploymentRecord(ICodeBaseTable& table, const AutoDeploymentPartnerSettings& settings) {
    if (settings.PartnerId.IsPresent()) {
        table.SetInt32(0, settings.PartnerId.Value());
    }
    if (settings.AutoDeploymentState.IsPresent()) {
        table.SetInt32(1, settings.AutoDeploymentState.Value());
    }
}

}  // namespace

AutoDeploymentPartnerSettingsPersistencyCodeBase::AutoDeploymentPartnerSettingsPersistencyCodeBase(
    const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "auto_deployment_partner_settings")) {}

AutoDeploymentPartnerSettingsPersistencyCodeBase::~AutoDeploymentPartnerSettingsPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void AutoDeploymentPartnerSettingsPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(AutoDeploymentStructure(), CodeBaseOpenMode::ReadWrite);
}

void AutoDeploymentPartnerSettingsPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
    });
}

void AutoDeploymentPartnerSettingsPersistencyCodeBase::AddAutoDeploymentPartnerSettings(
    const AutoDeploymentPartnerSettings& settings) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // PartnerId.Value() is read without a presence check, so Add relies on the caller setting
        // PartnerId.
        auto append = m_table->Append(TableEditOptions{settings.PartnerId.Value(), true});
        WriteAutoDeploymentRecord(*m_table, settings);
        append->Commit();
    });
}

void AutoDeploymentPartnerSettingsPersistencyCodeBase::ModifyAutoDeploymentPartnerSettings(
    const AutoDeploymentPartnerSettings& settings) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // The seek must come first because Modify edits the record the table stands on. An unknown
        // partner throws, and no record is created.
        if (!SeekInteger(*m_table, "Ptn_tag", settings.PartnerId.Value())) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Automatic deployment settings for partner # "
                                                          << settings.PartnerId.Value()
                                                          << " is not found in the database");
        }
        auto modify = m_table->Modify(TableEditOptions{settings.PartnerId.Value(), true});
        WriteAutoDeploymentRecord(*m_table, settings);
        modify->Commit();
    });
}

// On a miss the function returns false and leaves settings untouched; on a hit it overwrites both
// fields from the record.
bool AutoDeploymentPartnerSettingsPersistencyCodeBase::FindAutoDeploymentPartnerSettings(
    int32_t partnerId, AutoDeploymentPartnerSettings& settings) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        if (!SeekInteger(*m_table, "Ptn_tag", partnerId)) {
            return false;
        }
        ReadAutoDeploymentRecord(*m_table, settings);
        return true;
    });
}

std::unique_ptr<IForwardIterator<AutoDeploymentPartnerSettings>>
AutoDeploymentPartnerSettingsPersistencyCodeBase::EnumerateAutoDeploymentPartnerSettings() {
    // The lock is held only while the enumerator is built. There is no EnsureOpen and no
    // RunPersistencyOperation here, so the table must already be open, and failures while building
    // are not mapped. An empty tag with kRecordOrderCursor walks records in their stored order.
    std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
    return MakeLockingEnumerator<AutoDeploymentPartnerSettings>(
        MakeCursorEnumerator<AutoDeploymentPartnerSettings>(m_table, "", "", kRecordOrderCursor,
                                                            ReadAutoDeploymentRecord),
        *m_environment);
}
