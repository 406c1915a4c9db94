#pragma once

#include <cstdint>

#include "db/Connection.h"
#include "persistency/interfaces/IAccountProfilePersistency.h"

// The account profiles of the table "AccountProfile", their settings kept as
// one JSON document. Missing profiles are db::EntityNotFoundException; a
// duplicate name within a partner and an unknown partner are the database's
// own exceptions. The connection is borrowed.
class AccountProfilePersistencySql : public IAccountProfilePersistency {
public:
    explicit AccountProfilePersistencySql(db::Connection& connection);

    int32_t AddAccountProfile(const AccountProfileInfo& profile) override;
    // Read, merge the specified members, write back (no transaction).
    void UpdateAccountProfile(const AccountProfileInfo& profile) override;
    void RemoveAccountProfile(int32_t id) override;
    AccountProfileInfo GetAccountProfile(int32_t id) override;
    ProfileIterator EnumeratePartnerAccountProfiles(int32_t partnerId) override;
    ProfileIterator EnumerateAccountProfiles() override;

    // The migration's insert, with the profile's own id; a profile without
    // settings is stored with the empty object "{}".
    void AddAccountProfileWithId(const AccountProfileInfo& profile);

private:
    db::Connection* m_connection;
};
