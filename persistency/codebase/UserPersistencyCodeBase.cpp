/*
 * Keeps users in the user table behind UserPersistencyCodeBaseToBeInherited, taking the structure,
 * history and record readers and writers from UserTable.h. Every method that does not throw
 * ThrowNotOffered runs its work inside RunPersistencyOperation and holds the environment mutex
 * while it opens the table read-write, seeks and reads or edits. The iterators returned by the
 * public methods are wrapped by MakeLockingEnumerator or LockingPairEnumerator together with the
 * environment. A lookup by name or e-mail chains two cursor walks that read only a few members,
 * then reads each hit that passes the filter in full. Five interface methods are not offered and
 * throw through ThrowNotOffered.
 */
#include "persistency/codebase/UserPersistencyCodeBase.h"

#include <functional>
#include <mutex>
#include <utility>

#include "base/Exception.h"
#include "codebase/SearchKey.h"
#include "core/util/RetryableActionException.h"
#include "core/util/TextUtilities.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/LockingEnumerator.h"
#include "persistency/codebase/PersistencyFrame.h"
#include "persistency/codebase/UserTable.h"
#include "persistency/schema/FilteringEnumerator.h"
#include "persistency/schema/UserRecordMatcher.h"

namespace {

// The class name given to ThrowNotOffered for the methods this class does not offer.
const char kUserPersistencyClass[] = "UserPersistencyCodeBaseToBeInherited";

// The few members a lookup by name or e-mail tests before reading the rest.
void ReadUserLookupMembers(const ICodeBaseTable& table, UserInfo& user) {
    // Fields are read by name here, not by column number.
    user.PartnerId = table.GetInt32("PartnerId");
    const std::string name = table.GetString("Name");
    // An empty stored name leaves Name absent instead of failing in OptionalNonEmptyString.
    if (!name.empty()) {
        user.Name = NameText(OptionalNonEmptyString(name));
    }
    user.EmailAddress = table.GetMemoValue("EmAddr");
}

// Reads in full, from the record the inner walk stands on, each user whose
// partial read passes the test.
class UserFullReadEnumerator : public IForwardIterator<UserInfo> {
public:
    using FullReader = void (*)(const ICodeBaseTable&, UserInfo&);
    using Test = std::function<bool(const UserInfo&)>;
    // The inner walk must leave the table standing on the record it just yielded. The table is
    // held weakly, so a pending iterator does not keep the table alive.
    UserFullReadEnumerator(std::unique_ptr<IForwardIterator<UserInfo>> inner, std::weak_ptr<ICodeBaseTable> table,
                           FullReader read, Test test)
        : m_inner(std::move(inner)), m_table(std::move(table)), m_read(read), m_test(std::move(test)) {}

    bool Next(UserInfo& item) override {
        UserInfo partial;
        while (m_inner->Next(partial)) {
            if (!m_test(partial)) {
                // Reset so that members of a rejected user do not carry over into the next partial
                // read.
                partial = UserInfo();
                continue;
            }
            const std::shared_ptr<ICodeBaseTable> table = m_table.lock();
            // Once the owner has released the table, or the table is closed, reading would be
            // impossible, so the walk ends with ResourceNoLongerAvailableException.
            if (!table || !table->IsOpen()) {
                throw ResourceNoLongerAvailableException("Resource \"user\" is no longer available");
            }
            UserInfo full;
            // Reads the whole record the inner cursor stopped on, with the reader chosen by the
            // caller.
            m_read(*table, full);
            item = std::move(full);
            return true;
        }
        return false;
    }

private:
    std::unique_ptr<IForwardIterator<UserInfo>> m_inner;
    std::weak_ptr<ICodeBaseTable> m_table;
    FullReader m_read;
    Test m_test;
};

// The e-mail matches first, then the name matches.
class UserChainEnumerator : public IForwardIterator<UserInfo> {
public:
    UserChainEnumerator(std::unique_ptr<IForwardIterator<UserInfo>> first,
                        std::unique_ptr<IForwardIterator<UserInfo>> second)
        : m_first(std::move(first)), m_second(std::move(second)) {}

    bool Next(UserInfo& item) override {
        if (m_first && m_first->Next(item)) {
            return true;
        }
        // Releasing the exhausted first walk means later calls go straight to the second one.
        m_first.reset();
        return m_second->Next(item);
    }

private:
    std::unique_ptr<IForwardIterator<UserInfo>> m_first;
    std::unique_ptr<IForwardIterator<UserInfo>> m_second;
};

// Yields every record in record order, deleted ones included, with its password and deleted flag;
// EnumerateAllRecords returns it.
class UserRecordsEnumerator : public IPairForwardIterator<UserInfo, bool> {
public:
    explicit UserRecordsEnumerator(const std::shared_ptr<ICodeBaseTable>& table)
        : m_cursor(table, "", "", kRecordOrderCursor) {}

    bool Next(UserInfo& user, bool& deleted) override {
        // The table is locked before the cursor moves so that it stays alive while the record is
        // read.
        const std::shared_ptr<ICodeBaseTable> table = m_cursor.LockTable();
        if (!m_cursor.Next()) {
            return false;
        }
        UserInfo read;
        ReadUserRecordWithPassword(*table, read);
        user = std::move(read);
        deleted = table->IsDeleted();
        return true;
    }

private:
    CodeBaseTableCursor m_cursor;
};

}  // namespace

// m_table is created inside *m_environment, which therefore has to be initialized first.
UserPersistencyCodeBaseToBeInherited::UserPersistencyCodeBaseToBeInherited(const CodeBaseTableFactory& factory,
                                                                           bool flushAfterEachChange)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, kUserTableName)),
      m_flushAfterEachChange(flushAfterEachChange) {}

UserPersistencyCodeBaseToBeInherited::~UserPersistencyCodeBaseToBeInherited() {
    // The table is released before the environment it was created in is destroyed.
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

void UserPersistencyCodeBaseToBeInherited::EnsureOpen() {
    m_table->OpenTable(UserTableStructure(), CodeBaseOpenMode::ReadWrite);
}

void UserPersistencyCodeBaseToBeInherited::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    // Converts with UserTableHistory under the environment mutex; the history argument is ignored.
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        m_table->OpenTable(UserTableStructure(), UserTableHistory());
    });
}

void UserPersistencyCodeBaseToBeInherited::FindUser(int32_t id, const char* ending) {
    if (!SeekInteger(*m_table, "Id_tag", id)) {
        // ending is appended to the message text: "" from GetUserInfoById, "." from ModifyUser and
        // RemoveUser.
        ThrowEntityNotFoundInCodeBase(MessageStream() << "User #" << id << " not found in the database" << ending);
    }
}

int32_t UserPersistencyCodeBaseToBeInherited::AddUser(const UserInfo& user) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        const int32_t id = m_table->GetNextId(0);
        // The new Id is taken before the append begins, and this append always flushes.
        auto append = m_table->Append(TableEditOptions{id, true});
        // The text fields start out empty before the writer fills the present members.
        StartWithEmptyTexts(*m_table, UserTableStructure());
        m_table->SetInt32(0, id);
        WriteUserRecord(*m_table, user, true);
        append->Commit();
        return id;
    });
}

UserInfo UserPersistencyCodeBaseToBeInherited::GetUserInfoById(int32_t id) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        FindUser(id, "");
        UserInfo user;
        ReadUserRecord(*m_table, user);
        return user;
    });
}

IUserPersistency::UserIterator UserPersistencyCodeBaseToBeInherited::EnumerateUsersByNameOrEmail(
    const OptionalIntMatch& filter) {
    return RunPersistencyOperation([&]() -> UserIterator {
        const std::string& text = filter.Text();
        // An empty text is refused with exception 105 before the mutex is taken.
        if (text.empty()) {
            throw SpecificException<105>("User name or email is not specified.");
        }
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // The e-mail tag holds a 16-character hash of the address, so the verdict compares the
        // stored address itself and ends the walk at the first record that fails.
        SearchKey emailKey = MakeSearchKey(*m_table);
        AppendTextToSearchKey(emailKey, ComputeEmailAddressHash(text), 16);
        auto byEmail = MakeCursorEnumerator<UserInfo>(
            m_table, "EmailAddressHash_tag", GetSearchKeyText(emailKey), kForwardExactCursor, ReadUserLookupMembers,
            [text](ICodeBaseTable&, const UserInfo& user) {
                return user.EmailAddress.IsPresent() && CompareStrings(user.EmailAddress.Value(), text, 1) == 0
                           ? CursorVerdict::Yield
                           : CursorVerdict::Stop;
            });
        SearchKey nameKey = MakeSearchKey(*m_table);
        std::string tag = "Nam_tag";
        const bool withPartner = filter.IsPartnerIdSet();
        const int32_t partnerId = filter.PartnerId();
        // With a partner, the key is the partner (width 10) and then the name (width 50) on
        // PtnNam_tag; without one, it is the name alone on Nam_tag. For partner 3 and name "ann",
        // the key is 3 followed by "ann".
        if (withPartner) {
            tag = "PtnNam_tag";
            AppendIntegerToSearchKey(nameKey, partnerId, 10);
        }
        AppendTextToSearchKey(nameKey, text, 50);
        auto byName = MakeCursorEnumerator<UserInfo>(
            m_table, tag, GetSearchKeyText(nameKey), kForwardExactCursor, ReadUserLookupMembers,
            [text, withPartner, partnerId](ICodeBaseTable&, const UserInfo& user) {
                const bool sameName = user.Name.IsPresent() && user.Name.Value() == text;
                const bool samePartner = !withPartner || user.PartnerId.Value() == partnerId;
                return sameName && samePartner ? CursorVerdict::Yield : CursorVerdict::Stop;
            });
        // Only hits accepted by the matcher are read in full, with the password hash.
        const UserRecordMatcher matcher(filter);
        auto full = std::make_unique<UserFullReadEnumerator>(
            std::make_unique<UserChainEnumerator>(std::move(byEmail), std::move(byName)), m_table,
            ReadUserRecordWithPasswordHash, [matcher](const UserInfo& user) { return matcher.Matches(user); });
        // The full-read walk is filtered and then locked with the environment.
        return MakeLockingEnumerator<UserInfo>(MakeFilteringEnumerator<UserInfo>(std::move(full)), *m_environment);
    });
}

IUserPersistency::UserIterator UserPersistencyCodeBaseToBeInherited::EnumeratePartnerUsers(
    int32_t partnerId, void (*read)(const ICodeBaseTable&, UserInfo&)) {
    // Callers run this inside RunPersistencyOperation; the mutex is held only while the walk is
    // set up.
    std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
    EnsureOpen();
    // The partner's users by name: a walk over the partner's key that reads
    // on to the end of the tag and keeps that partner's records.
    auto partners = MakeCursorEnumerator<UserInfo>(
        m_table, "PtnNam_tag", GetSearchKeyText(MakeIntegerSearchKey(*m_table, partnerId)), kForwardExactCursor,
        [](ICodeBaseTable& table, UserInfo& user) { user.PartnerId = table.GetInt32(1); });
    // read chooses what is returned: ReadUserRecord for EnumerateUsers, ReadUserRecordWithPassword
    // for EnumerateUsersWithPassword.
    auto full = std::make_unique<UserFullReadEnumerator>(std::move(partners), m_table, read,
                                                         [partnerId](const UserInfo& user) {
                                                             return user.PartnerId.IsPresent() &&
                                                                    user.PartnerId.Value() == partnerId;
                                                         });
    return MakeLockingEnumerator<UserInfo>(std::move(full), *m_environment);
}

IUserPersistency::UserIterator UserPersistencyCodeBaseToBeInherited::EnumerateUsers(int32_t /*partnerId*/,
                                                                                    bool /*includeRemoved*/) {
    ThrowNotOffered(kUserPersistencyClass, "EnumerateUsers");
}

IUserPersistency::UserIterator UserPersistencyCodeBaseToBeInherited::EnumerateUsers(int32_t partnerId) {
    return RunPersistencyOperation([&] { return EnumeratePartnerUsers(partnerId, ReadUserRecord); });
}

IUserPersistency::UserIterator UserPersistencyCodeBaseToBeInherited::EnumerateUsersWithSecurityOfficerFlag(
    int32_t /*partnerId*/) {
    ThrowNotOffered(kUserPersistencyClass, "EnumerateUsersWithSecurityOfficerFlag");
}

IUserPersistency::UserIterator UserPersistencyCodeBaseToBeInherited::EnumerateAllUsers() {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // An empty key and no verdict give every user in Id order.
        return MakeLockingEnumerator<UserInfo>(
            MakeCursorEnumerator<UserInfo>(m_table, "Id_tag", "", kForwardExactCursor,
                                           [](ICodeBaseTable& table, UserInfo& user) { ReadUserRecord(table, user); }),
            *m_environment);
    });
}

void UserPersistencyCodeBaseToBeInherited::ModifyUser(const UserInfo& /*changes*/, bool /*includeRemoved*/) {
    // This overload with includeRemoved is not offered and always throws.
    ThrowNotOffered(kUserPersistencyClass, "ModifyUser");
}

void UserPersistencyCodeBaseToBeInherited::ModifyUser(const UserInfo& changes) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // Without an Id in changes, id 0 is sought, and the not-found message ends with ".".
        const int32_t id = changes.Id.IsPresent() ? changes.Id.Value() : 0;
        FindUser(id, ".");
        // The modify edit always flushes and writes only the present members of changes.
        auto modify = m_table->Modify(TableEditOptions{id, true});
        WriteUserRecord(*m_table, changes, false);
        modify->Commit();
    });
}

void UserPersistencyCodeBaseToBeInherited::RemoveUser(int32_t id) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        FindUser(id, ".");
        // The delete edit always flushes, after the seek has confirmed that the id exists.
        m_table->Delete(TableEditOptions{id, true})->Commit();
    });
}

void UserPersistencyCodeBaseToBeInherited::RemoveUsersByPartnerId(int32_t /*partnerId*/) {
    // Not offered; always throws.
    ThrowNotOffered(kUserPersistencyClass, "RemoveUsersByPartnerId");
}

IUserPersistency::UserIterator UserPersistencyCodeBaseToBeInherited::EnumerateUsersWithPassword(int32_t partnerId) {
    return RunPersistencyOperation([&] { return EnumeratePartnerUsers(partnerId, ReadUserRecordWithPassword); });
}

std::unique_ptr<IPairForwardIterator<UserInfo, bool>> UserPersistencyCodeBaseToBeInherited::EnumerateAllRecords() {
    return RunPersistencyOperation([&]() -> std::unique_ptr<IPairForwardIterator<UserInfo, bool>> {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // Pairs each user with its deleted flag, wrapped with the environment's context rather
        // than its mutex.
        return std::make_unique<LockingPairEnumerator<UserInfo, bool>>(
            std::make_unique<UserRecordsEnumerator>(m_table), m_environment->GetContext());
    });
}

void UserPersistencyCodeBaseToBeInherited::StoreWithId(const UserInfo& user, bool deleted) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // The append neither takes a new Id nor flushes; Flush writes pending records to storage.
        auto append = m_table->Append(TableEditOptions{0, false});
        StartWithEmptyTexts(*m_table, UserTableStructure());
        WriteUserRecord(*m_table, user, true);
        // user.Id must be present; it is written after the writer, which fills the other members.
        m_table->SetInt32(0, user.Id.Value());
        // Written deleted at once: a removed user may share its name with a
        // live one, which the unique name tag would refuse.
        if (deleted) m_table->MarkAppendDeleted();
        append->Commit();
    });
}

void UserPersistencyCodeBaseToBeInherited::Flush() {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureOpen();
        // Flushes pending records, including those that StoreWithId appended without flushing.
        m_table->Flush();
    });
}
