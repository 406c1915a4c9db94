#include "commands/database/migration/RemovedAccountTokenMap.h"

#include "persistency/sql/AccountPersistencySql.h"

RemovedAccountTokenMap BuildRemovedAccountTokenMap(AccountPersistencySql& accounts, const std::string& startToken,
                                                   const std::string& endToken) {
    RemovedAccountTokenMap removed;
    // The active-only enumerations would never show a removal time; the
    // walk in chunks keeps a large table out of memory.
    auto enumeration = accounts.EnumerateAccountTokens();
    AccountInfo account;
    while (enumeration->Next(account)) {
        const std::string& token = account.Token.Value().Get();
        if (!startToken.empty() && token < startToken) continue;
        if (!endToken.empty() && !(token < endToken)) continue;
        const UnixTime removal = account.RemovalTime.IsPresent() ? account.RemovalTime.Value() : UnixTime::Epoch();
        if (removal.Seconds() != 0) removed.emplace(token, removal);
    }
    return removed;
}
