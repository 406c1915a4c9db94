#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/util/IPairForwardIterator.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IUserPersistency.h"

// The users of partners in the table "user". The migration to SQL reads
// every record with EnumerateAllRecords; the rollback writes them back with
// StoreWithId and one Flush at the end. Used by the thread that made it;
// every step of its enumerators holds the environment's mutex.
class UserPersistencyCodeBaseToBeInherited : public ICodeBaseTableOpener, public IUserPersistency {
public:
    UserPersistencyCodeBaseToBeInherited(const CodeBaseTableFactory& factory, bool flushAfterEachChange);
    ~UserPersistencyCodeBaseToBeInherited() override;
    UserPersistencyCodeBaseToBeInherited(const UserPersistencyCodeBaseToBeInherited&) = delete;
    UserPersistencyCodeBaseToBeInherited& operator=(const UserPersistencyCodeBaseToBeInherited&) = delete;

    // Converts a file of an older structure; the argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddUser(const UserInfo& user) override;
    UserInfo GetUserInfoById(int32_t id) override;
    UserIterator EnumerateUsersByNameOrEmail(const OptionalIntMatch& filter) override;
    UserIterator EnumerateUsers(int32_t partnerId, bool includeRemoved) override;
    UserIterator EnumerateUsers(int32_t partnerId) override;
    UserIterator EnumerateUsersWithSecurityOfficerFlag(int32_t partnerId) override;
    UserIterator EnumerateAllUsers() override;
    void ModifyUser(const UserInfo& changes, bool includeRemoved) override;
    void ModifyUser(const UserInfo& changes) override;
    void RemoveUser(int32_t id) override;
    void RemoveUsersByPartnerId(int32_t partnerId) override;
    UserIterator EnumerateUsersWithPassword(int32_t partnerId) override;

    // Every record in record order, removed ones included, with its
    // password in clear and whether it is deleted.
    std::unique_ptr<IPairForwardIterator<UserInfo, bool>> EnumerateAllRecords();
    // Appends the user under its own id (deleted when asked); no flush.
    void StoreWithId(const UserInfo& user, bool deleted);
    void Flush();

    bool FlushesAfterEachChange() const { return m_flushAfterEachChange; }

private:
    void EnsureOpen();
    // Stands the table on the user's record or fails with the message
    // ending in `ending`.
    void FindUser(int32_t id, const char* ending);
    UserIterator EnumeratePartnerUsers(int32_t partnerId, void (*read)(const ICodeBaseTable&, UserInfo&));

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
    bool m_flushAfterEachChange;
};

class UserPersistencyCodeBase final : public UserPersistencyCodeBaseToBeInherited {
public:
    explicit UserPersistencyCodeBase(const CodeBaseTableFactory& factory)
        : UserPersistencyCodeBaseToBeInherited(factory, true) {}
};
