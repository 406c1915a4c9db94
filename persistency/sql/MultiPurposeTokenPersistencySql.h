#pragma once

#include <memory>

#include "db/Connection.h"
#include "persistency/interfaces/IMultiPurposeTokenPersistency.h"

// Multi-purpose tokens in the table "MultiPurposeToken": rows are only added
// and removed, one token text per type. The connection is borrowed.
class MultiPurposeTokenPersistencySql : public IMultiPurposeTokenPersistency {
public:
    explicit MultiPurposeTokenPersistencySql(db::Connection& connection);

    void AddMultiPurposeToken(const MultiPurposeTokenInfo& token) override;
    // A missing token is db::EntityNotFoundException; its text never shows
    // the token, which may be a reinstallation passphrase.
    MultiPurposeTokenInfo GetMultiPurposeToken(const MultiPurposeToken& key) override;
    void RemoveMultiPurposeToken(const MultiPurposeToken& key) override;
    std::unique_ptr<IForwardIterator<MultiPurposeTokenInfo>> EnumerateMultiPurposeTokens(
        MultipurposeTokenType::Enum type) override;

private:
    db::Connection* m_connection;
};
