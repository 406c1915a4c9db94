#pragma once

#include <functional>
#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IManagementAuditPersistency.h"

// The management audit trail in the table "audit", only ever appended. The
// first record a process writes for a day carries the day's number in Day,
// so the sparse tag "Day_tag" leads a time-range query to the day's first
// record; from there the file is read in record order.
//
// Open converts the two oldest structures and sets files of the third aside
// under "<file>.<UTC time>" (the table then starts empty): their Operation
// texts cannot become numbers.
class ManagementAuditPersistencyCodeBase : public IManagementAuditPersistency, public ICodeBaseTableOpener {
public:
    using NowFunction = std::function<UnixTime()>;

    // `now` names the archived files; the system's time by default.
    explicit ManagementAuditPersistencyCodeBase(const CodeBaseTableFactory& factory, NowFunction now = {});
    ~ManagementAuditPersistencyCodeBase() override;
    ManagementAuditPersistencyCodeBase(const ManagementAuditPersistencyCodeBase&) = delete;
    ManagementAuditPersistencyCodeBase& operator=(const ManagementAuditPersistencyCodeBase&) = delete;

    void Open(std::unique_ptr<TableStructureHistory> history) override;

    // A timestamp beyond 2038-01-19 03:14:07 UTC is refused: the field holds
    // 32 bits.
    void AddAuditAction(const AuditActionInfo& action) override;
    AuditIterator EnumerateAuditActions(const AuditActionInfo& criteria, const UnixTime& from, const UnixTime& to,
                                        bool reverseOrder) override;
    AuditIterator EnumerateAllAuditActions() override;
    std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>> EnumerateAuditActionEntityTypes() override;
    std::unique_ptr<IForwardIterator<AuditActionOperationTypeInfo>> EnumerateAuditActionOperationTypes() override;
    std::unique_ptr<IForwardIterator<AuditActionResultTypeInfo>> EnumerateAuditActionResultTypes() override;

    // The records after record number `recordNumber` in Id order; 0 gives
    // every record.
    AuditIterator EnumerateAuditActionsAfterRecord(int32_t recordNumber);

private:
    void EnsureOpen();

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
    std::unique_ptr<TableStructureHistory> m_history;
};

// The day a process last marked, shared by every audit object; -1 before the
// first mark. For tests that play a new process.
void ResetAuditDayMarker();
