/*
 * Declares the account-profile store over one table: it is built from a table factory, opened
 * through Open, and then used through the IAccountProfilePersistency calls. Each of those calls
 * reopens the table through EnsureOpen. Copying is deleted, so the table and environment have a
 * single owner.
 */
#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IAccountProfilePersistency.h"

// Account profiles in the table "account_profile", the settings kept as one
// compact JSON document in a memo. No lock and no thread check.
class AccountProfilePersistencyCodeBase final : public ICodeBaseTableOpener, public IAccountProfilePersistency {
public:
    explicit AccountProfilePersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~AccountProfilePersistencyCodeBase() override;
    AccountProfilePersistencyCodeBase(const AccountProfilePersistencyCodeBase&) = delete;
    AccountProfilePersistencyCodeBase& operator=(const AccountProfilePersistencyCodeBase&) = delete;

    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddAccountProfile(const AccountProfileInfo& profile) override;
    void UpdateAccountProfile(const AccountProfileInfo& profile) override;
    void RemoveAccountProfile(int32_t id) override;
    AccountProfileInfo GetAccountProfile(int32_t id) override;
    ProfileIterator EnumeratePartnerAccountProfiles(int32_t partnerId) override;
    ProfileIterator EnumerateAccountProfiles() override;

private:
    void EnsureOpen();
    // Leaves the table on the profile with the id, or throws not found.
    void FindProfile(int32_t id);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};
