#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/util/IForwardIterator.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IAutoDeploymentHistoryPersistency.h"

// Accounts' automatic-deployment keys in the table
// "auto_deployment_history", one record per account. Plain class: the
// caller keeps it and its enumerators on one thread. Keys are never put
// into a message.
class AutoDeploymentHistoryPersistencyCodeBase : public IAutoDeploymentHistoryPersistency,
                                                 public ICodeBaseTableOpener {
public:
    explicit AutoDeploymentHistoryPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~AutoDeploymentHistoryPersistencyCodeBase() override;
    AutoDeploymentHistoryPersistencyCodeBase(const AutoDeploymentHistoryPersistencyCodeBase&) = delete;
    AutoDeploymentHistoryPersistencyCodeBase& operator=(const AutoDeploymentHistoryPersistencyCodeBase&) = delete;

    // The argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    void AddAutoDeploymentHistory(const AutoDeploymentHistoryInfo& info) override;
    AutoDeploymentHistoryInfo GetAutoDeploymentHistoryByAccountId(int32_t accountId) override;
    // Every record by ascending account (for the migration).
    std::unique_ptr<IForwardIterator<AutoDeploymentHistoryInfo>> EnumerateAutoDeploymentHistory();

private:
    void EnsureOpen();

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};
