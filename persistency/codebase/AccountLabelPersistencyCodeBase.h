#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IAccountLabelPersistency.h"

// Labels in the table "account_label" and their links to accounts in
// "account_label_to_account". No lock and no thread check: the caller keeps
// the object and its enumerators on one thread.
class AccountLabelPersistencyCodeBase final : public ICodeBaseTableOpener, public IAccountLabelPersistency {
public:
    explicit AccountLabelPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~AccountLabelPersistencyCodeBase() override;
    AccountLabelPersistencyCodeBase(const AccountLabelPersistencyCodeBase&) = delete;
    AccountLabelPersistencyCodeBase& operator=(const AccountLabelPersistencyCodeBase&) = delete;

    // Opens both tables; there is no older structure to convert.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddLabel(const AccountLabelInfo& label) override;
    AccountLabelInfo GetLabelByText(const std::string& text) override;
    AccountLabelInfo GetLabel(int32_t id) override;
    LabelIterator EnumerateLabels() override;
    int32_t AddLabelToAccount(int32_t labelId, int32_t accountId) override;
    void RemoveLabelFromAccount(int32_t labelId, int32_t accountId) override;
    void RemoveAllLabelsFromAccount(int32_t accountId) override;
    AccountLabelToAccountInfo GetLabelToAccount(int32_t id) override;
    LinkIterator EnumerateLabelToAccount() override;
    IdIterator EnumerateLabelAccounts(int32_t labelId) override;
    IdIterator EnumerateAccountLabels(int32_t accountId) override;

private:
    void EnsureLabelsOpen();
    void EnsureLinksOpen();
    IdIterator EnumerateLinkedIds(const char* tag, int keyPosition, int32_t value, int yieldPosition);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_labels;
    std::shared_ptr<CodeBaseTable> m_links;
};
