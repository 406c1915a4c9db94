#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/logging/UnixTime.h"
#include "core/util/IForwardIterator.h"
#include "core/util/IPairForwardIterator.h"
#include "model/AccountInfo.h"
#include "model/AccountPlacement.h"

// The backup accounts of the management model. A removed account keeps its
// record with the time of removal. Missing accounts are reported by
// DatabaseEntityNotFoundException; an operation an implementation does not
// offer throws NotImplementedException.
// Passwords and tokens are kept as the legacy format has them (in clear):
// never put an account's Password or Token into a log line or a message.
class IAccountPersistency {
public:
    using AccountIterator = std::unique_ptr<IForwardIterator<AccountInfo>>;
    using AccountIdIterator = std::unique_ptr<IForwardIterator<int32_t>>;
    using AccountPlacementIterator = std::unique_ptr<IPairForwardIterator<AccountInfo, AccountPlacement>>;

    // The record's own Id is ignored; returns the new account's id.
    virtual int32_t AddAccount(const AccountInfo& account) = 0;
    // A lookup, not a credential check: with an empty password the name alone
    // decides, whatever the stored password is (several accounts of that name
    // fail with DatabaseMultipleEntitiesFoundException).
    virtual AccountInfo GetAccountInfo(const std::string& name, const std::string& password,
                                       AccountPlacement* placement) = 0;
    virtual AccountInfo GetAccountInfoById(int32_t id, AccountPlacement* placement) = 0;
    virtual AccountInfo GetRemovedAccountInfoById(int32_t id, AccountPlacement* placement) = 0;
    virtual AccountInfo GetAccountInfoByToken(const std::string& token, AccountPlacement* placement) = 0;
    virtual AccountInfo GetRemovedAccountInfoByToken(const std::string& token,
                                                     AccountPlacement* placement) = 0;
    // Stamps the removal time and keeps the record as a removed account.
    virtual void RemoveAccount(int32_t id) = 0;
    virtual AccountIterator EnumerateAccounts(int32_t partnerId) = 0;
    virtual AccountIterator EnumerateRemovedAccounts(int32_t partnerId) = 0;
    virtual AccountIterator EnumerateAccountsByName(int32_t partnerId, const std::string& name) = 0;
    virtual void UpdateCabinetNode(int32_t accountId, int32_t accountNodeId, int32_t storageNodeId) = 0;
    virtual void UpdateHomeNode(int32_t accountId, int32_t accountNodeId, int32_t storageNodeId) = 0;
    virtual void UpdateCabinetNodeForRemovedAccount(int32_t accountId, int32_t accountNodeId,
                                                    int32_t storageNodeId) = 0;
    virtual void UpdateHomeNodeForRemovedAccount(int32_t accountId, int32_t accountNodeId,
                                                 int32_t storageNodeId) = 0;
    virtual AccountIdIterator EnumerateAccountIdsByCabinetStorageNode(int32_t storageNodeId) = 0;
    virtual AccountIdIterator EnumerateAccountIdsByHomeStorageNode(int32_t storageNodeId) = 0;
    // Writes the members the record specifies; the placement stays.
    virtual void ModifyAccount(const AccountInfo& changes) = 0;
    virtual void ModifyRemovedAccount(const AccountInfo& changes) = 0;
    virtual AccountIterator EnumerateAllAccountsByToken() = 0;
    virtual AccountIterator EnumerateAllAccounts() = 0;
    virtual AccountIterator EnumerateAllAccountsAtTime(UnixTime time) = 0;
    virtual AccountPlacementIterator EnumerateAllAccountsWithPlacement() = 0;
    // Makes the first removed account with that name and password live
    // again; `account` gets the record as it was found. False when none.
    virtual bool RestoreRemovedAccount(const std::string& name, const std::string& password,
                                       AccountInfo& account) = 0;
    virtual bool FindRemovedAccount(const std::string& name, const std::string& password,
                                    AccountInfo& account) = 0;
    // Accounts of the partners that existed at the time, removed ones included.
    virtual AccountIterator EnumerateAccountsOfPartnersAtTime(const std::set<int32_t>& partnerIds,
                                                              UnixTime time) = 0;
    // Creation time of the table's first record; the epoch for an empty table.
    virtual UnixTime GetFirstAccountCreationTime() = 0;
    virtual AccountIterator EnumerateAccountsByProfile(int32_t profileId) = 0;
    virtual ~IAccountPersistency() = default;

    // Names the SQL side uses for the same operations.
    AccountPlacementIterator EnumerateAllAccountsWithNodes() { return EnumerateAllAccountsWithPlacement(); }
    bool RestoreAccount(const std::string& name, const std::string& password, AccountInfo& account) {
        return RestoreRemovedAccount(name, password, account);
    }
    bool FindRemovedAccountInfo(const std::string& name, const std::string& password, AccountInfo& account) {
        return FindRemovedAccount(name, password, account);
    }
    AccountIterator EnumerateAccountsAtTime(const std::set<int32_t>& partnerIds, UnixTime time) {
        return EnumerateAccountsOfPartnersAtTime(partnerIds, time);
    }
};
