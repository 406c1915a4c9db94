#pragma once

#include <memory>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/util/IForwardIterator.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/ISalesForceIntegrationPersistency.h"

// Partners' SalesForce integration records in the table
// "sales_force_integration": the partner id and one JSON memo holding every
// other member as text.
class SalesForceIntegrationPersistencyCodeBase : public ICodeBaseTableOpener, public ISalesForceIntegrationPersistency {
public:
    explicit SalesForceIntegrationPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~SalesForceIntegrationPersistencyCodeBase() override;
    SalesForceIntegrationPersistencyCodeBase(const SalesForceIntegrationPersistencyCodeBase&) = delete;
    SalesForceIntegrationPersistencyCodeBase& operator=(const SalesForceIntegrationPersistencyCodeBase&) = delete;

    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddSalesForceIntegration(const SalesForceInfo& info) override;
    // A memo that is no JSON object fails with Exception 101 naming the
    // partner; the record stays as it is.
    bool FindSalesForceIntegration(int32_t partnerId, SalesForceInfo& info) override;
    void ModifySalesForceIntegration(const SalesForceInfo& info) override;
    // Ascending partner id; no lock (the migration reads on one thread).
    std::unique_ptr<IForwardIterator<SalesForceInfo>> EnumerateSalesForceIntegrations();

private:
    void EnsureOpen();

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};

// The stored memo text: empty when no member but the partner is present.
std::string WriteSalesForceMemo(const SalesForceInfo& info);
// Fills the members of the memo into info (the partner id is not touched).
void ReadSalesForceMemo(const std::string& text, int32_t partnerId, SalesForceInfo& info);
