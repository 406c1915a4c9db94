/*
 * Stores users in the user table and never deletes them: removal stamps RemovalTime, and a zero
 * RemovalTime marks an active user. The visitor functions map UserInfo or StoredUserInfo members
 * to columns, and the same mapping serves both reading and binding. Each method builds its
 * statement once, in a function-local static. At run time it only binds values and runs the
 * statement through the connection. Passwords are enciphered and also hashed before an insert, and
 * the iterators below decipher, concatenate or filter the rows a select returns.
 */
#include "persistency/sql/UserPersistencySql.h"

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/logging/StoredSecrets.h"
#include "core/util/TimeAndQuoting.h"
#include "db/Binders.h"
#include "persistency/schema/ColumnFunctions.h"
#include "persistency/schema/FilteringEnumerator.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/schema/UserRecordMatcher.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// A mask with only the SecurityOfficer bit set: a flag at bit position k gives 1 << k, so position
// 3 would give 8.
constexpr int32_t kSecurityOfficerFlag = 1 << UserFlags::SecurityOfficer;

// These columns are shared by inserts, reads and the ModifyUser update. Id, Password, PasswordHash
// and RemovalTime are left out, so that update never writes the password, the digest or the
// removal state.
void VisitUserBase(EntityColumnVisitor& visitor, UserInfo& user) {
    visitor.Visit("PartnerId", user.PartnerId);
    visitor.Visit("Name", user.Name);
    visitor.Visit("RoleId", user.RoleId);
    visitor.Visit("EmailAddress", user.EmailAddress);
    visitor.Visit("FirstLoginTime", user.FirstLoginTime);
    visitor.Visit("LastLoginTime", user.LastLoginTime);
    // A NULL column leaves DoubleCheckStatus absent. A stored integer is cast to the enum as it
    // is, and writing binds the enum's integer or NULL.
    visitor.VisitWith(
        "DoubleCheckAuthenticationStatus",
        [&](int32_t n, const db::ResultSet& rows) {
            OptionalValue<int32_t> raw;
            db::ReadOptionalInt32(n, raw, rows);
            if (raw.IsPresent()) {
                user.DoubleCheckStatus = static_cast<DoubleCheckState::Enum>(raw.Value());
            } else {
                user.DoubleCheckStatus.Reset();
            }
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<int32_t> raw;
            if (user.DoubleCheckStatus.IsPresent()) raw = static_cast<int32_t>(user.DoubleCheckStatus.Value());
            db::BindOptionalInt32(n, raw, statement);
        });
    visitor.Visit("DoubleCheckAuthenticationGuid", user.DoubleCheckedUserGuid);
    visitor.Visit("DoubleCheckAuthenticationInfo", user.DoubleCheckDeviceInfo);
    // Bits above the nine defined flags are dropped on reading.
    visitor.VisitWith(
        "Flags",
        [&](int32_t n, const db::ResultSet& rows) {
            OptionalValue<uint32_t> raw;
            ReadOptionalUInt32(n, raw, rows);
            // A NULL column resets Flags to absent, and writing binds ToRaw() of a present set or
            // NULL.
            if (raw.IsPresent()) {
                user.Flags = UserFlagSet::FromRaw(raw.Value());
            } else {
                user.Flags.Reset();
            }
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<uint32_t> raw;
            if (user.Flags.IsPresent()) raw = user.Flags.Value().ToRaw();
            db::BindOptionalUInt32(n, raw, statement);
        });
    visitor.Visit("FirstName", user.FirstName);
    // The column "LastName" is read into, and written from, the member FullName.
    visitor.Visit("LastName", user.FullName);
    visitor.Visit("Title", user.Title);
    visitor.Visit("PhoneNumber", user.PhoneNumber);
}

void VisitUserRead(EntityColumnVisitor& visitor, UserInfo& user) {
    VisitUserBase(visitor, user);
    // Id comes after the base columns because inserts use the base columns without it and let the
    // database assign the id.
    visitor.Visit("Id", user.Id);
}

void VisitUserWithPassword(EntityColumnVisitor& visitor, UserInfo& user) {
    VisitUserRead(visitor, user);
    // Password holds the column text as stored, which is the enciphered form that
    // PrepareForStorage wrote.
    visitor.Visit("Password", user.Password);
}

// The digest where the password would be.
void VisitUserWithHash(EntityColumnVisitor& visitor, UserInfo& user) {
    VisitUserRead(visitor, user);
    visitor.Visit("PasswordHash", user.Password);
}

void VisitStoredUserInsert(EntityColumnVisitor& visitor, StoredUserInfo& row) {
    VisitUserBase(visitor, row.User);
    // By this point row.User.Password has been replaced with the enciphered text by
    // PrepareForStorage, and PasswordHash is its salted digest.
    visitor.Visit("Password", row.User.Password);
    visitor.Visit("PasswordHash", row.PasswordHash);
    visitor.Visit("RemovalTime", row.RemovalTime);
}

void VisitStoredUserFull(EntityColumnVisitor& visitor, StoredUserInfo& row) {
    VisitStoredUserInsert(visitor, row);
    // Id is included here, unlike in VisitStoredUserInsert, so a migrated user keeps its own id
    // and full enumeration reads it back.
    visitor.Visit("Id", row.User.Id);
}

struct UserPasswordRow {
    std::string Password;
};

void VisitUserPassword(EntityColumnVisitor& visitor, UserPasswordRow& row) { visitor.Visit("Password", row.Password); }

void VisitStoredPassword(EntityColumnVisitor& visitor, StoredPasswordInfo& row) {
    visitor.Visit("Password", row.Password);
    visitor.Visit("PasswordHash", row.PasswordHash);
    visitor.Visit("Id", row.Id);
}

struct UserRemovalRow {
    OptionalValue<UnixTime> RemovalTime;
};

void VisitUserRemoval(EntityColumnVisitor& visitor, UserRemovalRow& row) {
    visitor.Visit("RemovalTime", row.RemovalTime);
}

db::ConditionNodePtr UserColumnCondition(const char* column, db::FieldType type, int32_t placeholder) {
    return MakeEqualCondition(UserTableName(), column, type, placeholder);
}

db::ConditionNodePtr UserActiveCondition() {
    // Matches rows whose RemovalTime equals 0, which is how every lookup below limits itself to
    // active users.
    return MakeColumnValueCondition(db::Equal, UserTableName(), "RemovalTime", db::FieldType::Time, 0);
}

template <typename R>
SelectStatement<R> UserSelect(ColumnFunction<R> columns, db::ConditionNodePtr condition) {
    SelectStatement<R> s(columns, UserTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    // Every select made here is ordered by Id, so repeated enumerations return users in the same
    // order.
    SetOrderByItems(*s.Query, {{UserTableName(), "Id", 0}});
    return s;
}

// Wraps a select of enciphered passwords and replaces each record's Password with the text
// deciphered under the key, one row at a time.
class PasswordDecryptingIterator : public IForwardIterator<UserInfo> {
public:
    PasswordDecryptingIterator(std::unique_ptr<IForwardIterator<UserInfo>> rows, std::string keyText)
        : m_rows(std::move(rows)), m_keyText(std::move(keyText)) {}

    bool Next(UserInfo& user) override {
        if (!m_rows->Next(user)) return false;
        user.Password = OptionalNonEmptyString(DecryptSecret(GetText(user.Password), m_keyText));
        return true;
    }

private:
    std::unique_ptr<IForwardIterator<UserInfo>> m_rows;
    std::string m_keyText;
};

class RemovalStateIterator : public IRemovableUserIterator {
public:
    explicit RemovalStateIterator(std::unique_ptr<IForwardIterator<StoredUserInfo>> rows) : m_rows(std::move(rows)) {}

    bool Next(UserInfo& user, bool& removed) override {
        StoredUserInfo row;
        if (!m_rows->Next(row)) return false;
        user = row.User;
        // Any removal time above 0 counts as removed: 0 gives false, and a stamped time such as 42
        // gives true.
        removed = row.RemovalTime.Value() > 0;
        return true;
    }

private:
    std::unique_ptr<IForwardIterator<StoredUserInfo>> m_rows;
};

// Yields every record of the first iterator, then every record of the second. Once the first is
// exhausted it is released, so later calls go straight to the second.
class ConcatenatingIterator : public IForwardIterator<UserInfo> {
public:
    ConcatenatingIterator(std::unique_ptr<IForwardIterator<UserInfo>> first,
                          std::unique_ptr<IForwardIterator<UserInfo>> second)
        : m_first(std::move(first)), m_second(std::move(second)) {}

    bool Next(UserInfo& user) override {
        if (m_first) {
            if (m_first->Next(user)) return true;
            m_first.reset();
        }
        return m_second->Next(user);
    }

private:
    std::unique_ptr<IForwardIterator<UserInfo>> m_first;
    std::unique_ptr<IForwardIterator<UserInfo>> m_second;
};

class UserMatchingIterator : public IForwardIterator<UserInfo> {
public:
    UserMatchingIterator(std::unique_ptr<IForwardIterator<UserInfo>> inner, const OptionalIntMatch& criterion)
        : m_inner(std::move(inner)), m_criterion(criterion) {}

    // Skips records that UserRecordMatcher rejects for the criterion and returns false only when
    // the inner iterator runs out.
    bool Next(UserInfo& user) override {
        while (m_inner->Next(user)) {
            if (UserRecordMatcher::Matches(m_criterion, user)) return true;
        }
        return false;
    }

private:
    std::unique_ptr<IForwardIterator<UserInfo>> m_inner;
    OptionalIntMatch m_criterion;
};

}  // namespace

UserPersistencySql::UserPersistencySql(db::Connection& connection, std::string keyText)
    : m_keyText(std::move(keyText)), m_connection(&connection) {}

// When a password is present, the digest is computed from the plain text before that text is
// replaced with its enciphered form. An absent password leaves both Password and PasswordHash
// absent.
StoredUserInfo UserPersistencySql::PrepareForStorage(const UserInfo& user, int64_t removalTime) const {
    StoredUserInfo row;
    row.User = user;
    if (user.Password.IsPresent()) {
        const std::string& password = GetText(user.Password);
        row.PasswordHash = OptionalNonEmptyString(ComputeSaltedHash(password));
        row.User.Password = OptionalNonEmptyString(EncryptSecret(password, m_keyText));
    }
    row.RemovalTime = removalTime;
    return row;
}

int32_t UserPersistencySql::AddUser(const UserInfo& user) {
    static const InsertStatement<StoredUserInfo> statement(VisitStoredUserInsert, db::InsertMode::Insert,
                                                           UserTableName());
    static const auto active = UserSelect<UserInfo>(
        VisitUserRead, MakeAndCondition(MakeAndCondition(UserColumnCondition("PartnerId", db::FieldType::Integer, 101),
                                                         UserColumnCondition("Name", db::FieldType::Text, 102)),
                                        UserActiveCondition()));
    // An active name is unique within its partner, so a user stored before
    // the server went away is found by partner and name.
    const InsertedRowProbe<StoredUserInfo> stored = [](db::Connection& connection, const StoredUserInfo& row)
        -> std::optional<int64_t> {
        // An absent name is looked up as the empty text.
        const std::string name = row.User.Name.IsPresent() ? GetText(row.User.Name) : std::string();
        const std::optional<UserInfo> found =
            SelectFirstRow(connection, active, *MakeBoundPairNode(row.User.PartnerId, name));
        if (found) return int64_t{found->Id.Value()};
        return std::nullopt;
    };
    // RunInsert receives the probe as well as the statement. A new user always starts active with
    // removal time 0, and the id it returns is narrowed to int32.
    return static_cast<int32_t>(RunInsert(*m_connection, statement, PrepareForStorage(user, 0), stored));
}

void UserPersistencySql::InsertMigratedUser(const UserInfo& user, bool removed) {
    static const InsertStatement<StoredUserInfo> statement(VisitStoredUserFull, db::InsertMode::Insert,
                                                           UserTableName());
    static const auto byId = UserSelect<UserInfo>(VisitUserRead, UserColumnCondition("Id", db::FieldType::Id, 101));
    // The probe looks the id up without the active condition, so a migrated row that was stored as
    // removed is found too.
    const InsertedRowProbe<StoredUserInfo> stored = [](db::Connection& connection, const StoredUserInfo& row)
        -> std::optional<int64_t> {
        if (SelectFirstRow(connection, byId, *MakeOptionalValueNode(row.User.Id))) return int64_t{row.User.Id.Value()};
        return std::nullopt;
    };
    // For a removed user the id itself becomes the removal time, so user 7 is stored with
    // RemovalTime 7.
    const int64_t removalTime = removed ? int64_t{user.Id.Value()} : 0;
    RunInsert(*m_connection, statement, PrepareForStorage(user, removalTime), stored);
}

UserInfo UserPersistencySql::GetUserInfoById(int32_t id) {
    static const auto statement = UserSelect<UserInfo>(
        VisitUserRead, MakeAndCondition(UserColumnCondition("Id", db::FieldType::Id, 101), UserActiveCondition()));
    std::optional<UserInfo> user = SelectFirstRow(*m_connection, statement, *MakeIntValueNode(id));
    // Removed users do not match the active condition, so asking for their id also ends here.
    if (!user) ThrowEntityNotFound(MessageStream() << "User #" << id << " not found in the database");
    return *user;
}

IUserPersistency::UserIterator UserPersistencySql::EnumerateUsers(int32_t partnerId, bool includeRemoved) {
    static const auto active = UserSelect<UserInfo>(
        VisitUserRead,
        MakeAndCondition(UserColumnCondition("PartnerId", db::FieldType::Integer, 101), UserActiveCondition()));
    static const auto all =
        UserSelect<UserInfo>(VisitUserRead, UserColumnCondition("PartnerId", db::FieldType::Integer, 101));
    // includeRemoved picks the statement that has no active condition.
    return RunSelect(*m_connection, includeRemoved ? all : active, *MakeIntValueNode(partnerId));
}

IUserPersistency::UserIterator UserPersistencySql::EnumerateUsers(int32_t partnerId) {
    IUserPersistency& users = *this;
    // Calling through the interface reference goes through virtual dispatch, so any override of
    // the two-argument form is reached.
    return users.EnumerateUsers(partnerId, false);
}

IUserPersistency::UserIterator UserPersistencySql::EnumerateUsersWithSecurityOfficerFlag(int32_t partnerId) {
    static const auto statement = UserSelect<UserInfo>(
        VisitUserRead,
        MakeAndCondition(
            MakeAndCondition(UserColumnCondition("PartnerId", db::FieldType::Integer, 101),
                             MakeColumnValueCondition(db::BitAnd, UserTableName(), "Flags", db::FieldType::Flags,
                                                      kSecurityOfficerFlag)),
            UserActiveCondition()));
    return RunSelect(*m_connection, statement, *MakeIntValueNode(partnerId));
}

IUserPersistency::UserIterator UserPersistencySql::EnumerateAllUsers() {
    static const auto statement = UserSelect<UserInfo>(VisitUserRead, UserActiveCondition());
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

void UserPersistencySql::ModifyUser(const UserInfo& changes, bool includeRemoved) {
    static const auto active = UserSelect<UserInfo>(
        VisitUserRead, MakeAndCondition(UserColumnCondition("Id", db::FieldType::Id, 101), UserActiveCondition()));
    static const auto any = UserSelect<UserInfo>(VisitUserRead, UserColumnCondition("Id", db::FieldType::Id, 101));
    static const auto update = [] {
        UpdateStatement<UserInfo> s(MustAffectRow, VisitUserBase, UserTableName());
        s.Query->SetCondition(UserColumnCondition("Id", db::FieldType::Id, 101));
        return s;
    }();
    // The current row is read first so that members not specified in changes keep their stored
    // values. The select only sees active users unless includeRemoved is set.
    std::optional<UserInfo> stored =
        SelectFirstRow(*m_connection, includeRemoved ? any : active, *MakeOptionalValueNode(changes.Id));
    if (!stored) {
        ThrowEntityNotFound(MessageStream() << "User modifying failed: Entity \"user\" with id=" << changes.Id.Value()
                                            << " not found in the database.");
    }
    stored->ApplySpecified(changes);
    // The update writes only the base columns, matched by Id, so Id, the password, the digest and
    // RemovalTime are left as stored.
    RunUpdate(*m_connection, update, *MakeOptionalValueNode(changes.Id), *stored);
}

void UserPersistencySql::ModifyUser(const UserInfo& changes) {
    IUserPersistency& users = *this;
    users.ModifyUser(changes, false);
}

void UserPersistencySql::RemoveUser(int32_t id) {
    static const auto statement = [] {
        UpdateStatement<UserRemovalRow> s(MustAffectRow, VisitUserRemoval, UserTableName());
        // Because of the active condition, an id that is unknown or already removed matches no
        // row, which is what MustAffectRow checks. Removing a user a second time therefore does
        // not overwrite the first removal time.
        s.Query->SetCondition(MakeAndCondition(UserColumnCondition("Id", db::FieldType::Id, 101), UserActiveCondition()));
        return s;
    }();
    RunUpdate(*m_connection, statement, *MakeIntValueNode(id), UserRemovalRow{GetCurrentUnixTime()});
}

void UserPersistencySql::RemoveUsersByPartnerId(int32_t partnerId) {
    static const auto statement = [] {
        // NoRowCheck lets a partner without active users pass. The active condition keeps the
        // earlier removal times of users who were already removed.
        UpdateStatement<UserRemovalRow> s(NoRowCheck, VisitUserRemoval, UserTableName());
        s.Query->SetCondition(
            MakeAndCondition(UserColumnCondition("PartnerId", db::FieldType::Integer, 101), UserActiveCondition()));
        return s;
    }();
    RunUpdate(*m_connection, statement, *MakeIntValueNode(partnerId), UserRemovalRow{GetCurrentUnixTime()});
}

IUserPersistency::UserIterator UserPersistencySql::EnumerateUsersWithPassword(int32_t partnerId) {
    static const auto statement = UserSelect<UserInfo>(
        VisitUserWithPassword,
        MakeAndCondition(UserColumnCondition("PartnerId", db::FieldType::Integer, 101), UserActiveCondition()));
    // The select returns enciphered passwords, and the wrapper deciphers each one with m_keyText
    // as it is read.
    return std::make_unique<PasswordDecryptingIterator>(
        RunSelect(*m_connection, statement, *MakeIntValueNode(partnerId)), m_keyText);
}

std::unique_ptr<IRemovableUserIterator> UserPersistencySql::EnumerateAllUsersWithRemovalState() {
    static const auto statement = [] {
        SelectStatement<StoredUserInfo> s(VisitStoredUserFull, UserTableName());
        // RemovalTime is ordered first with direction 1 and Id second with direction 0. Removal
        // times 500, 0 and 300 come back as 500, 300, 0, so active users follow the removed ones.
        SetOrderByItems(*s.Query, {{UserTableName(), "RemovalTime", 1}, {UserTableName(), "Id", 0}});
        return s;
    }();
    return std::make_unique<RemovalStateIterator>(RunSelect(*m_connection, statement, *MakeNoValueNode()));
}

void UserPersistencySql::SetUserPassword(int32_t userId, const std::string& plainPassword) {
    static const auto statement = [] {
        // Only the Password column is written, with the enciphered text, and the PasswordHash
        // column is left as it was. There is no active condition, so removed users can be updated
        // too.
        UpdateStatement<UserPasswordRow> s(MustAffectRow, VisitUserPassword, UserTableName());
        s.Query->SetCondition(UserColumnCondition("Id", db::FieldType::Id, 101));
        return s;
    }();
    RunUpdate(*m_connection, statement, *MakeIntValueNode(userId),
              UserPasswordRow{EncryptSecret(plainPassword, m_keyText)});
}

std::unique_ptr<IForwardIterator<StoredPasswordInfo>> UserPersistencySql::EnumerateStoredPasswords() {
    static const auto statement = [] {
        // There is no condition, so removed rows are included as well.
        SelectStatement<StoredPasswordInfo> s(VisitStoredPassword, UserTableName());
        SetOrderByItems(*s.Query, {{UserTableName(), "Id", 0}});
        return s;
    }();
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

IUserPersistency::UserIterator UserPersistencySql::EnumerateUsersByNameOrEmail(const OptionalIntMatch& filter) {
    static const auto byEmail = UserSelect<UserInfo>(
        VisitUserWithHash,
        MakeAndCondition(UserColumnCondition("EmailAddress", db::FieldType::Text, 101), UserActiveCondition()));
    static const auto byName = UserSelect<UserInfo>(
        VisitUserWithHash, MakeAndCondition(UserColumnCondition("Name", db::FieldType::Text, 101), UserActiveCondition()));
    static const auto byPartnerAndName = UserSelect<UserInfo>(
        VisitUserWithHash,
        MakeAndCondition(MakeAndCondition(UserColumnCondition("PartnerId", db::FieldType::Integer, 101),
                                          UserColumnCondition("Name", db::FieldType::Text, 102)),
                         UserActiveCondition()));
    const std::string& text = filter.Text();
    // An empty text throws before any query is run.
    if (text.empty()) ThrowSpecificException105(MessageStream() << "User name or email is not specified.");
    // E-mail matches come first and ignore the partner. Name matches come second and are limited
    // to the partner only when the filter has one set.
    auto first = RunSelect(*m_connection, byEmail, *MakeStringValueNode(text));
    const int32_t partnerId = filter.PartnerId();
    auto second = filter.IsPartnerIdSet()
                      ? RunSelect(*m_connection, byPartnerAndName, *MakeBoundPairNode(partnerId, text))
                      : RunSelect(*m_connection, byName, *MakeStringValueNode(text));
    auto chained = std::make_unique<ConcatenatingIterator>(std::move(first), std::move(second));
    // The concatenated rows then pass through UserRecordMatcher with the same filter and through
    // the filtering enumerator.
    return MakeFilteringEnumerator<UserInfo>(std::make_unique<UserMatchingIterator>(std::move(chained), filter));
}

std::unique_ptr<UserPersistencySql> MakeUserPersistencySql(db::Connection& connection,
                                                           const Settings& encryptionKeys) {
    return std::make_unique<UserPersistencySql>(connection, GetUserPasswordEncryptionKey(encryptionKeys));
}

bool FindUserByNameOrEmail(IUserPersistency& users, int32_t partnerId, const std::string& text, UserInfo& user) {
    try {
        // Only the first record is taken. The rest of the lookup is never read.
        return users.EnumerateUsersByNameOrEmail(OptionalIntMatch(text, partnerId))->Next(user);
    } catch (const DatabaseEntityNotFoundException&) {
        return false;
    } catch (const db::EntityNotFoundException&) {
        return false;
    }
}
