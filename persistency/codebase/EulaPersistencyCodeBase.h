#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IEulaPersistency.h"

// Partners' answers to the end-user agreement in the table "eula", one
// record per partner. An absent user or time is stored as -1.
class EulaPersistencyCodeBase : public IEulaPersistency, public ICodeBaseTableOpener {
public:
    explicit EulaPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~EulaPersistencyCodeBase() override;
    EulaPersistencyCodeBase(const EulaPersistencyCodeBase&) = delete;
    EulaPersistencyCodeBase& operator=(const EulaPersistencyCodeBase&) = delete;

    void Open(std::unique_ptr<TableStructureHistory> history) override;

    // Times must lie within 1970-01-01 and 2038-01-19 03:14:07 UTC, the
    // range the table's fields hold; others are refused naming the field.
    void SaveEula(const EulaInfo& eula) override;
    EulaInfo GetEula(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<EulaInfo>> EnumerateEulas() override;

private:
    void EnsureOpen();

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};
