#pragma once

#include <cstdint>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/IAccountLabelPersistency.h"

// Labels ("AccountLabel") and their links to accounts
// ("AccountLabelToAccount"). Missing labels and links are
// db::EntityNotFoundException; a duplicate label or link is the database's
// unique-key exception. The connection is borrowed.
class AccountLabelPersistencySql : public IAccountLabelPersistency {
public:
    explicit AccountLabelPersistencySql(db::Connection& connection);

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

    // The migration's inserts, with the rows' own ids.
    void InsertLabel(const AccountLabelInfo& label);
    void InsertLabelToAccount(const AccountLabelToAccountInfo& link);

private:
    db::Connection* m_connection;
};
