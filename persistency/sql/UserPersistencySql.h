#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/config/Settings.h"
#include "db/Connection.h"
#include "persistency/interfaces/IUserPersistency.h"

// The whole stored row of a user: the user, the salted digest of its
// password and its removal time (0 for an active user).
struct StoredUserInfo {
    UserInfo User;
    OptionalValue<OptionalNonEmptyString> PasswordHash;
    OptionalValue<int64_t> RemovalTime;
};

// A user row's password columns as stored; NULL reads as the empty text,
// so a row without a password can still be named by its id.
struct StoredPasswordInfo {
    int32_t Id = 0;
    std::string Password;
    std::string PasswordHash;
};

// Every user with whether it is removed.
class IRemovableUserIterator {
public:
    virtual ~IRemovableUserIterator() = default;
    virtual bool Next(UserInfo& user, bool& removed) = 0;
};

// The users of the table "User". Passwords are stored twice: enciphered
// under the key text (so they can be read back where a caller needs them)
// and as a salted digest; neither form is ever logged. Users are never
// deleted: removal stamps the removal time, and lookups see active users
// only. The connection is borrowed; no transaction is opened here.
class UserPersistencySql : public IUserPersistency {
public:
    // keyText: the value of "UserPasswordEncryptionKey", which callers read
    // as a mandatory option.
    UserPersistencySql(db::Connection& connection, std::string keyText);

    int32_t AddUser(const UserInfo& user) override;
    UserInfo GetUserInfoById(int32_t id) override;
    // Users by e-mail (ascending Id), then by name within the partner when
    // one is given, each once; records carry the stored digest as password.
    UserIterator EnumerateUsersByNameOrEmail(const OptionalIntMatch& filter) override;
    UserIterator EnumerateUsers(int32_t partnerId, bool includeRemoved) override;
    UserIterator EnumerateUsers(int32_t partnerId) override;
    UserIterator EnumerateUsersWithSecurityOfficerFlag(int32_t partnerId) override;
    UserIterator EnumerateAllUsers() override;
    // Writes the specified members except password and removal time.
    void ModifyUser(const UserInfo& changes, bool includeRemoved) override;
    void ModifyUser(const UserInfo& changes) override;
    void RemoveUser(int32_t id) override;
    void RemoveUsersByPartnerId(int32_t partnerId) override;
    // Records carry the deciphered password.
    UserIterator EnumerateUsersWithPassword(int32_t partnerId) override;

    // A user with its own id; a removed one gets its id as removal time.
    void InsertMigratedUser(const UserInfo& user, bool removed);
    // Every row, removed ones first (latest removal first), then active ones
    // by Id; passwords as stored (enciphered), which is what a rollback to
    // the other side must decipher before writing them there.
    std::unique_ptr<IRemovableUserIterator> EnumerateAllUsersWithRemovalState();
    void SetUserPassword(int32_t userId, const std::string& plainPassword);
    // Every row by Id, removed ones included, with the password as stored
    // and its digest, so a caller can tell a plain password from an
    // enciphered one before it enciphers it.
    std::unique_ptr<IForwardIterator<StoredPasswordInfo>> EnumerateStoredPasswords();

private:
    StoredUserInfo PrepareForStorage(const UserInfo& user, int64_t removalTime) const;

    std::string m_keyText;
    db::Connection* m_connection;
};

// The user persistency with the key text of the mandatory option
// "UserPasswordEncryptionKey" (section "EncryptionKeys"); its absence is
// Exception 101 "Mandatory option 'UserPasswordEncryptionKey' is missing".
std::unique_ptr<UserPersistencySql> MakeUserPersistencySql(db::Connection& connection,
                                                           const Settings& encryptionKeys);

// The first user FindUserByNameOrEmail's lookup yields within the partner;
// false when there is none.
bool FindUserByNameOrEmail(IUserPersistency& users, int32_t partnerId, const std::string& text, UserInfo& user);
