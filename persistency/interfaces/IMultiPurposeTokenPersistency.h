#pragma once

#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/MultiPurposeTokenInfo.h"

// Tokens issued for one purpose, identified by (text, type). The token text
// may be a reinstallation passphrase kept in clear: never log it.
class IMultiPurposeTokenPersistency {
public:
    // A second token with the same text and type is a unique-constraint
    // failure.
    virtual void AddMultiPurposeToken(const MultiPurposeTokenInfo& token) = 0;
    virtual MultiPurposeTokenInfo GetMultiPurposeToken(const MultiPurposeToken& key) = 0;
    virtual void RemoveMultiPurposeToken(const MultiPurposeToken& key) = 0;
    virtual std::unique_ptr<IForwardIterator<MultiPurposeTokenInfo>> EnumerateMultiPurposeTokens(
        MultipurposeTokenType::Enum type) = 0;
    virtual ~IMultiPurposeTokenPersistency() = default;
};
