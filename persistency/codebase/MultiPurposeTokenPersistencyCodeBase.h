#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IMultiPurposeTokenPersistency.h"

// Multipurpose tokens in the table "multipurpose_token", one record per
// (text, type). The texts stay in clear as the table has always held them;
// no message of this class shows one.
class MultiPurposeTokenPersistencyCodeBase : public IMultiPurposeTokenPersistency, public ICodeBaseTableOpener {
public:
    explicit MultiPurposeTokenPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~MultiPurposeTokenPersistencyCodeBase() override;
    MultiPurposeTokenPersistencyCodeBase(const MultiPurposeTokenPersistencyCodeBase&) = delete;
    MultiPurposeTokenPersistencyCodeBase& operator=(const MultiPurposeTokenPersistencyCodeBase&) = delete;

    // Never converts; the argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    void AddMultiPurposeToken(const MultiPurposeTokenInfo& token) override;
    MultiPurposeTokenInfo GetMultiPurposeToken(const MultiPurposeToken& key) override;
    void RemoveMultiPurposeToken(const MultiPurposeToken& key) override;
    std::unique_ptr<IForwardIterator<MultiPurposeTokenInfo>> EnumerateMultiPurposeTokens(
        MultipurposeTokenType::Enum type) override;

private:
    void EnsureOpen();
    void SeekToken(const MultiPurposeToken& key);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};
