/*
 * Stores one deployment key per account in the table "auto_deployment_history", reached through a
 * CodeBase table made from the object's own environment. Each public method runs inside
 * RunPersistencyOperation and calls EnsureOpen before touching the table, so the other calls work
 * even without a prior Open. Lookups seek the "Acc_tag" index on AccountId, and the enumerator
 * walks that same index. No mutex is taken here, unlike the partner-settings store.
 */
#include "persistency/codebase/AutoDeploymentHistoryPersistencyCodeBase.h"

#include <iterator>

#include "codebase/IndexInfo.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

const FieldInfo kAutoDeploymentHistoryFields[] = {{"AccountId", FieldInfo::Int32},
                                                  {"EncodeEKey", FieldInfo::Character, 202}};

const TableStructure& AutoDeploymentHistoryStructure() {
    static const StaticTableStructure structure(
        kAutoDeploymentHistoryFields, std::size(kAutoDeploymentHistoryFields),
        [](TableStructure& s) { AddSingleFieldIndex(s, "Acc_tag", "AccountId", 2); });
    return structure;
}

// Reads the record the table currently stands on; positions 0 and 1 follow the order of
// kAutoDeploymentHistoryFields, so reordering that array means changing every index here and in
// AddAutoDeploymentHistory.
void ReadAutoDeploymentHistoryRecord(ICodeBaseTable& table, AutoDeploymentHistoryInfo& info) {
    info.AccountId = table.GetInt32(0);
    info.DeploymentKey = table.GetText(1);
}

}  // namespace

AutoDeploymentHistoryPersistencyCodeBase::AutoDeploymentHistoryPersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "auto_deployment_history")) {}

// The table was created from m_environment, so it is released before the environment is destroyed.
AutoDeploymentHistoryPersistencyCodeBase::~AutoDeploymentHistoryPersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void AutoDeploymentHistoryPersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(AutoDeploymentHistoryStructure(), CodeBaseOpenMode::ReadWrite);
}

void AutoDeploymentHistoryPersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] { EnsureOpen(); });
}

void AutoDeploymentHistoryPersistencyCodeBase::AddAutoDeploymentHistory(const AutoDeploymentHistoryInfo& info) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        // The fields are set on the table itself between BeginAppend and Commit; the returned
        // object only closes the edit.
        auto append = m_table->BeginAppend(TableRecordRef{info.AccountId, true});
        m_table->SetInt32(0, info.AccountId);
        m_table->SetText(1, info.DeploymentKey);
        append->Commit();
    });
}

AutoDeploymentHistoryInfo AutoDeploymentHistoryPersistencyCodeBase::GetAutoDeploymentHistoryByAccountId(
    int32_t accountId) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // A missing account is an error rather than an empty result, and the message carries only
        // the account number, never the key.
        if (!SeekInteger(*m_table, "Acc_tag", accountId)) {
            ThrowEntityNotFoundInCodeBase(MessageStream() << "Automatic deployment history for account # " << accountId
                                                          << " was not found in the database.");
        }
        AutoDeploymentHistoryInfo info;
        ReadAutoDeploymentHistoryRecord(*m_table, info);
        return info;
    });
}

std::unique_ptr<IForwardIterator<AutoDeploymentHistoryInfo>>
AutoDeploymentHistoryPersistencyCodeBase::EnumerateAutoDeploymentHistory() {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The cursor is built inside RunPersistencyOperation, so failures while making it are
        // handled like those of the other calls; records are then read lazily as the caller
        // advances.
        return MakeCursorEnumerator<AutoDeploymentHistoryInfo>(m_table, "Acc_tag", "", kForwardExactCursor,
                                                               ReadAutoDeploymentHistoryRecord);
    });
}
