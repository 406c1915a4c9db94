#pragma once

#include <memory>
#include <set>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/logging/ThreadGuard.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IAccountPersistency.h"
#include "persistency/interfaces/PersistencyClock.h"

// The backup accounts in the table "account". A removed account is a
// record with the deletion mark and its removal time; every tag leaves such
// records out, so only the walks in record order see them. Used on the
// thread that made it. Never logs a password or a token.
class AccountPersistencyCodeBaseToBeInherited : public ICodeBaseTableOpener, public IAccountPersistency {
public:
    AccountPersistencyCodeBaseToBeInherited(const CodeBaseTableFactory& factory, bool flushAfterEachChange,
                                            std::unique_ptr<persistency::IClock> clock);
    ~AccountPersistencyCodeBaseToBeInherited() override;
    AccountPersistencyCodeBaseToBeInherited(const AccountPersistencyCodeBaseToBeInherited&) = delete;
    AccountPersistencyCodeBaseToBeInherited& operator=(const AccountPersistencyCodeBaseToBeInherited&) = delete;

    // Converts with the history when one is given, else only opens.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddAccount(const AccountInfo& account) override;
    AccountInfo GetAccountInfo(const std::string& name, const std::string& password,
                               AccountPlacement* placement) override;
    AccountInfo GetAccountInfoById(int32_t id, AccountPlacement* placement) override;
    AccountInfo GetRemovedAccountInfoById(int32_t id, AccountPlacement* placement) override;
    AccountInfo GetAccountInfoByToken(const std::string& token, AccountPlacement* placement) override;
    AccountInfo GetRemovedAccountInfoByToken(const std::string& token, AccountPlacement* placement) override;
    void RemoveAccount(int32_t id) override;
    AccountIterator EnumerateAccounts(int32_t partnerId) override;
    AccountIterator EnumerateRemovedAccounts(int32_t partnerId) override;
    AccountIterator EnumerateAccountsByName(int32_t partnerId, const std::string& name) override;
    void UpdateCabinetNode(int32_t accountId, int32_t accountNodeId, int32_t storageNodeId) override;
    void UpdateHomeNode(int32_t accountId, int32_t accountNodeId, int32_t storageNodeId) override;
    void UpdateCabinetNodeForRemovedAccount(int32_t accountId, int32_t accountNodeId,
                                            int32_t storageNodeId) override;
    void UpdateHomeNodeForRemovedAccount(int32_t accountId, int32_t accountNodeId, int32_t storageNodeId) override;
    AccountIdIterator EnumerateAccountIdsByCabinetStorageNode(int32_t storageNodeId) override;
    AccountIdIterator EnumerateAccountIdsByHomeStorageNode(int32_t storageNodeId) override;
    void ModifyAccount(const AccountInfo& changes) override;
    void ModifyRemovedAccount(const AccountInfo& changes) override;
    AccountIterator EnumerateAllAccountsByToken() override;
    AccountIterator EnumerateAllAccounts() override;
    AccountIterator EnumerateAllAccountsAtTime(UnixTime time) override;
    AccountPlacementIterator EnumerateAllAccountsWithPlacement() override;
    bool RestoreRemovedAccount(const std::string& name, const std::string& password, AccountInfo& account) override;
    bool FindRemovedAccount(const std::string& name, const std::string& password, AccountInfo& account) override;
    AccountIterator EnumerateAccountsOfPartnersAtTime(const std::set<int32_t>& partnerIds, UnixTime time) override;
    UnixTime GetFirstAccountCreationTime() override;
    AccountIterator EnumerateAccountsByProfile(int32_t profileId) override;

    // Every record after the record number, in record order, removed ones
    // included; a removed account's RemovalTime is never 0 (its id stands
    // in for a missing time).
    std::unique_ptr<IForwardIterator<AccountInfoWithPlacement>> EnumerateAllFromRecord(int32_t recordNumber);
    // Appends the account under its own id; it stays live only when its
    // RemovalTime is present and 0. No flush.
    void StoreWithId(const AccountInfoWithPlacement& record);
    void Flush();

private:
    void EnsureOpen();
    // Stands the table on the live account or fails as not found.
    void FindAccount(int32_t id);
    // The record number of the first removed account with the name and
    // password; 0 when none. `account` gets the last record read.
    uint32_t FindRemovedRecord(const std::string& name, const std::string& password, AccountInfo& account);
    AccountIterator EnumerateByIntegerKey(const char* tag, int position, int32_t value);
    AccountIdIterator EnumerateIdsByIntegerKey(const char* tag, int position, int32_t value);
    void UpdateNode(int32_t accountId, int nodePosition, int32_t nodeId, int storagePosition, int32_t storageNodeId);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
    bool m_flushAfterEachChange;
    ThreadGuard m_threadGuard;
    std::unique_ptr<persistency::IClock> m_clock;
};

class AccountPersistencyCodeBase final : public AccountPersistencyCodeBaseToBeInherited {
public:
    // Flushes after each change (the migration and the table normalisation).
    explicit AccountPersistencyCodeBase(const CodeBaseTableFactory& factory,
                                        std::unique_ptr<persistency::IClock> clock = nullptr)
        : AccountPersistencyCodeBaseToBeInherited(factory, true, std::move(clock)) {}
    // Chooses; the rollback clears the flag and flushes once at the end.
    AccountPersistencyCodeBase(const CodeBaseTableFactory& factory, bool flushAfterEachChange,
                               std::unique_ptr<persistency::IClock> clock = nullptr)
        : AccountPersistencyCodeBaseToBeInherited(factory, flushAfterEachChange, std::move(clock)) {}
};
