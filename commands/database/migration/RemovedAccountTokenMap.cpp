#include "commands/database/migration/RemovedAccountTokenMap.h"

#include "persistency/sql/AccountPersistencySql.h"

RemovedAccountTokenMap BuildRemovedAccountTokenMap(AccountPersistencySql& accounts, const std::string& startToken,
                                                   const std::string& endToken) {
    RemovedAccountTokenMap removed;
    // The active-only enumerations would never show a removal time.
    auto enumeration = accounts.EnumerateAllAccountsIncludingRemoved();
    AccountInfoWithPlacement row;
    while (enumeration->Next(row)) {
        const std::string& token = row.Account.Token.Value().Get();
        if (!startToken.empty() && token < startToken) continue;
        if (!endToken.empty() && !(token < endToken)) continue;
        const UnixTime removal = row.Account.RemovalTime.IsPresent() ? row.Account.RemovalTime.Value() : UnixTime::Epoch();
        if (removal.Seconds() != 0) removed.emplace(token, removal);
    }
    return removed;
}
