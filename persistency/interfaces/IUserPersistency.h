#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/UserInfo.h"

// The criterion of a lookup by login name or e-mail address (defined with
// its matcher in persistency/schema/UserRecordMatcher.h).
class OptionalIntMatch;
using UserLookupFilter = OptionalIntMatch;

// The users of partners. A missing user is reported by an exception; an
// operation an implementation does not offer throws NotImplementedException.
// Passwords travel in clear or as a digest, depending on the operation and
// the side: never log a record's Password member.
class IUserPersistency {
public:
    using UserIterator = std::unique_ptr<IForwardIterator<UserInfo>>;

    // The record's own Id is ignored; returns the new user's id.
    virtual int32_t AddUser(const UserInfo& user) = 0;
    virtual UserInfo GetUserInfoById(int32_t id) = 0;
    // Users whose e-mail address (any letter case) or name is the text,
    // e-mail matches first, each user once; the Password member carries the
    // stored digest.
    virtual UserIterator EnumerateUsersByNameOrEmail(const OptionalIntMatch& filter) = 0;
    virtual UserIterator EnumerateUsers(int32_t partnerId, bool includeRemoved) = 0;
    virtual UserIterator EnumerateUsers(int32_t partnerId) = 0;
    virtual UserIterator EnumerateUsersWithSecurityOfficerFlag(int32_t partnerId) = 0;
    virtual UserIterator EnumerateAllUsers() = 0;
    virtual void ModifyUser(const UserInfo& changes, bool includeRemoved) = 0;
    // Writes the members the record specifies; the others stay.
    virtual void ModifyUser(const UserInfo& changes) = 0;
    virtual void RemoveUser(int32_t id) = 0;
    virtual void RemoveUsersByPartnerId(int32_t partnerId) = 0;
    // The partner's users with their passwords.
    virtual UserIterator EnumerateUsersWithPassword(int32_t partnerId) = 0;
    virtual ~IUserPersistency() = default;

    UserInfo GetUserById(int32_t id) { return GetUserInfoById(id); }
};
