#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IDefragmentationOptionPersistency.h"

// Partners' storage-efficiency limits in the table "partner_option", one
// record per partner. Open converts the older structure (without the high
// limit, which then starts equal to the low one).
class PartnerOptionPersistencyCodeBase : public IDefragmentationOptionPersistency, public ICodeBaseTableOpener {
public:
    explicit PartnerOptionPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~PartnerOptionPersistencyCodeBase() override;
    PartnerOptionPersistencyCodeBase(const PartnerOptionPersistencyCodeBase&) = delete;
    PartnerOptionPersistencyCodeBase& operator=(const PartnerOptionPersistencyCodeBase&) = delete;

    // The argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddDefragmentationOption(const DefragmentationOption& option) override;
    void ModifyDefragmentationOption(const DefragmentationOption& option) override;
    bool GetDefragmentationOption(int32_t partnerId, DefragmentationOption& option) override;
    void RemoveDefragmentationOption(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<DefragmentationOption>> EnumerateDefragmentationOptions() override;

private:
    void EnsureOpen();
    void WriteLimits(const DefragmentationOption& option);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};
