#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"
#include "model/PartnerCompanionRecords.h"
#include "model/ResultRecords.h"

// Labels and their links to accounts. A label stays once added. Missing
// labels and links are reported by DatabaseEntityNotFoundException; a second
// label of the same text, or a second link of the same label and account, by
// DatabaseUniqueConstraintViolationException.
class IAccountLabelPersistency {
public:
    using LabelIterator = std::unique_ptr<IForwardIterator<AccountLabelInfo>>;
    using LinkIterator = std::unique_ptr<IForwardIterator<AccountLabelToAccountInfo>>;
    using IdIterator = std::unique_ptr<IForwardIterator<int32_t>>;

    // The record's own Id is ignored; returns the new label's id.
    virtual int32_t AddLabel(const AccountLabelInfo& label) = 0;
    virtual AccountLabelInfo GetLabelByText(const std::string& text) = 0;
    virtual AccountLabelInfo GetLabel(int32_t id) = 0;
    virtual LabelIterator EnumerateLabels() = 0;
    // Returns the new link's id; neither id is checked against its table.
    virtual int32_t AddLabelToAccount(int32_t labelId, int32_t accountId) = 0;
    virtual void RemoveLabelFromAccount(int32_t labelId, int32_t accountId) = 0;
    virtual void RemoveAllLabelsFromAccount(int32_t accountId) = 0;
    virtual AccountLabelToAccountInfo GetLabelToAccount(int32_t id) = 0;
    virtual LinkIterator EnumerateLabelToAccount() = 0;
    // Ids of the accounts linked to the label.
    virtual IdIterator EnumerateLabelAccounts(int32_t labelId) = 0;
    // Ids of the labels linked to the account.
    virtual IdIterator EnumerateAccountLabels(int32_t accountId) = 0;
    virtual ~IAccountLabelPersistency() = default;

    // Names the SQL side uses for the same operations.
    AccountLabelInfo GetLabelByName(const std::string& text) { return GetLabelByText(text); }
    void RemoveAccountLabels(int32_t accountId) { RemoveAllLabelsFromAccount(accountId); }
};
