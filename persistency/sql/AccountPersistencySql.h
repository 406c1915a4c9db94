#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/IAccountPersistency.h"
#include "persistency/interfaces/PersistencyClock.h"

// The accounts of the table "Account". Rows are never deleted: "RemovalTime"
// 0 marks an active account, a later time a removed one. Passwords and
// tokens are compared by equality as the service stores them; neither ever
// appears in a message (a token shows as "***"). Missing accounts are
// db::EntityNotFoundException, as for every SQL persistency. The connection
// is borrowed; the clock dates removals.
class AccountPersistencySql : public IAccountPersistency {
public:
    static constexpr int32_t BulkInsertCollectionSize = 100;
    static constexpr int32_t TokenWalkChunkRows = 1000;

    AccountPersistencySql(db::Connection& connection, std::unique_ptr<persistency::IClock> clock);

    // Stored active, with a ProfileId of 0 stored as NULL; the record's Id
    // and node ids are not written.
    int32_t AddAccount(const AccountInfo& account) override;
    // With an empty password this is a lookup by name, not a credential
    // check: two active accounts of the name are
    // db::MultipleEntitiesFoundException.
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
    // Read, merge the specified members (never RemovalTime), write back.
    void ModifyAccount(const AccountInfo& changes) override;
    void ModifyRemovedAccount(const AccountInfo& changes) override;
    AccountIterator EnumerateAllAccountsByToken() override;
    AccountIterator EnumerateAllAccounts() override;
    // Accounts created at or before the time and active then (removed at
    // that time or later, or not at all).
    AccountIterator EnumerateAllAccountsAtTime(UnixTime time) override;
    AccountPlacementIterator EnumerateAllAccountsWithPlacement() override;
    bool RestoreRemovedAccount(const std::string& name, const std::string& password, AccountInfo& account) override;
    bool FindRemovedAccount(const std::string& name, const std::string& password, AccountInfo& account) override;
    // Partner by partner, highest id first; each partner's statement runs
    // when the previous partner's rows are used up.
    AccountIterator EnumerateAccountsOfPartnersAtTime(const std::set<int32_t>& partnerIds, UnixTime time) override;
    UnixTime GetFirstAccountCreationTime() override;
    AccountIterator EnumerateAccountsByProfile(int32_t profileId) override;

    // The migration's inserts: rows as they are, with id, removal time and
    // node ids. The bulk form takes exactly BulkInsertCollectionSize rows.
    void AddAccountWithId(const AccountInfoWithPlacement& row);
    void AddAccountsBulk(std::span<const AccountInfoWithPlacement> rows);
    // Every row: removed ones first (latest removal first), then active ones by Id.
    std::unique_ptr<IForwardIterator<AccountInfoWithPlacement>> EnumerateAllAccountsIncludingRemoved();
    // Id, token and removal time of every row, removed ones too, by Id. The
    // rows are read in chunks of `chunkRows`, each chunk a statement of its
    // own that starts after the last Id seen: memory holds one chunk whatever
    // the table's size, and no read stays open on the connection between
    // chunks.
    std::unique_ptr<IForwardIterator<AccountInfo>> EnumerateAccountTokens(int32_t chunkRows = TokenWalkChunkRows);

private:
    AccountInfo GetById(int32_t id, bool removed, AccountPlacement* placement);
    AccountIterator EnumerateByPartner(int32_t partnerId, bool removed);
    void Modify(const AccountInfo& changes, bool removed);

    db::Connection* m_connection;
    std::unique_ptr<persistency::IClock> m_clock;
};
