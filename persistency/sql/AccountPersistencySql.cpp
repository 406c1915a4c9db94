/*
 * Reads and writes accounts in a table where removal is soft. An active account has RemovalTime
 * equal to kAccountNotRemoved, the Unix epoch. Removing an account stamps the clock's current time
 * instead of deleting the row. Lookups and updates come in active and removed forms that differ
 * only in their RemovalTime condition. Lookups can also copy the account's home and cabinet node
 * placement out through an optional pointer. Statements are built once as function-local statics.
 * Values are bound either with BoundValuesBinder in placeholder order 101, 102, 103, or with a
 * single value node when the removal test needs no bound value. Modify reads the current row
 * before it writes.
 */
#include "persistency/sql/AccountPersistencySql.h"

#include "base/MessageStream.h"
#include "db/DbExceptions.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/AccountColumns.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// The stored RemovalTime of an account that is not removed. It is bound wherever a condition
// compares RemovalTime with placeholder 102 or 103, and RestoreRemovedAccount writes it back.
const UnixTime kAccountNotRemoved = UnixTime::Epoch();

using AccountRowSelect = SelectStatement<AccountInfoWithPlacement>;

// The limit is set only when it is positive. GetAccountInfo passes 2, so it can tell one match
// from several without reading more rows.
AccountRowSelect AccountRowStatement(db::ConditionNodePtr condition, int64_t limit = 0) {
    AccountRowSelect s(AccountWithNodeIdsColumns, AccountTableName());
    s.Query->SetCondition(std::move(condition));
    if (limit > 0) s.Query->SetLimit(limit, true);
    return s;
}

// Id is at 101 and RemovalTime at 102, so callers bind (id, kAccountNotRemoved).
db::ConditionNodePtr AccountIdAndActive() {
    return MakeAndCondition(AccountCondition("Id", db::FieldType::Id, db::Equal, 101),
                            AccountCondition("RemovalTime", db::FieldType::Time, db::Equal, 102));
}

// Only Id is a placeholder, because the removal test compares with zero inside the statement.
// Statements built from this condition take a single int value node.
db::ConditionNodePtr AccountIdAndRemoved() {
    return MakeAndCondition(AccountCondition("Id", db::FieldType::Id, db::Equal, 101),
                            AccountRemovalComparedWithZero(db::Greater));
}

// Placeholders are Name 101, Password 102 and RemovalTime 103. Passing Equal selects active
// accounts and NotEqual selects removed ones, both compared against kAccountNotRemoved.
db::ConditionNodePtr AccountNameAndPassword(int32_t removalOperator) {
    return MakeAndCondition(MakeAndCondition(AccountCondition("Name", db::FieldType::Text, db::Equal, 101),
                                             AccountCondition("Password", db::FieldType::Text, db::Equal, 102)),
                            AccountCondition("RemovalTime", db::FieldType::Time, removalOperator, 103));
}

// row must hold a value, because it is dereferenced without a check; callers throw first when it
// is empty. placement is optional and is filled only when it is non-null.
AccountInfo AccountFound(const std::optional<AccountInfoWithPlacement>& row, AccountPlacement* placement) {
    if (placement != nullptr) *placement = row->Placement;
    return row->Account;
}

// A ProfileId of 0 means "no profile" and is stored as NULL.
AccountInfo AccountWithoutZeroProfile(AccountInfo account) {
    // Example: a present ProfileId of 0 becomes absent, which is then written as NULL. A ProfileId
    // of 7, or an absent one, passes through unchanged.
    if (account.ProfileId.IsPresent() && account.ProfileId.Value() == 0) account.ProfileId.Reset();
    return account;
}

template <typename R>
UpdateStatement<R> AccountUpdate(ColumnFunction<R> columns, db::ConditionNodePtr condition) {
    // Every account update requires that its condition match a row.
    UpdateStatement<R> s(MustAffectRow, columns, AccountTableName());
    s.Query->SetCondition(std::move(condition));
    return s;
}

}  // namespace

AccountPersistencySql::AccountPersistencySql(db::Connection& connection, std::unique_ptr<persistency::IClock> clock)
    : m_connection(&connection), m_clock(std::move(clock)) {}

AccountInfo AccountPersistencySql::GetAccountInfo(const std::string& name, const std::string& password,
                                                  AccountPlacement* placement) {
    static const AccountRowSelect byNameAndPassword = AccountRowStatement(AccountNameAndPassword(db::Equal));
    static const AccountRowSelect byName =
        AccountRowStatement(MakeAndCondition(AccountCondition("Name", db::FieldType::Text, db::Equal, 101),
                                             AccountCondition("RemovalTime", db::FieldType::Time, db::Equal, 102)),
                            2);
    // With a password, the lookup matches name and password. With an empty password, it matches by
    // name alone and demands exactly one active account.
    std::optional<AccountInfoWithPlacement> row;
    if (!password.empty()) {
        row = SelectFirstRow(*m_connection, byNameAndPassword,
                             BoundValuesBinder<std::string, std::string, UnixTime>(name, password, kAccountNotRemoved));
    } else {
        // At most two rows are fetched. None leaves row empty, one is taken, and a second throws
        // MultipleEntitiesFoundException. Example: two active accounts named 'a' and an empty
        // password give the exception, not either account.
        auto rows = RunSelect(*m_connection, byName,
                              BoundValuesBinder<std::string, UnixTime>(name, kAccountNotRemoved));
        AccountInfoWithPlacement first;
        if (rows->Next(first)) {
            AccountInfoWithPlacement second;
            if (rows->Next(second)) {
                throw db::MultipleEntitiesFoundException("More than one account named '" + name +
                                                         "' found in the database");
            }
            row = first;
        }
    }
    // Both paths end here when nothing matched. The message mentions the password even when none
    // was given.
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "Account '" << name
                                            << "' with specified password not found in the database");
    }
    return AccountFound(row, placement);
}

AccountInfo AccountPersistencySql::GetById(int32_t id, bool removed, AccountPlacement* placement) {
    // The active form binds only the id, because it tests RemovalTime against zero inside the
    // statement.
    static const AccountRowSelect active = AccountRowStatement(
        MakeAndCondition(AccountCondition("Id", db::FieldType::Id, db::Equal, 101),
                         AccountRemovalComparedWithZero(db::Equal)));
    static const AccountRowSelect gone = AccountRowStatement(AccountIdAndRemoved());
    const std::optional<AccountInfoWithPlacement> row =
        SelectFirstRow(*m_connection, removed ? gone : active, *MakeIntValueNode(id));
    if (!row) ThrowEntityNotFound(MessageStream() << "Account #" << id << " not found in the database.");
    return AccountFound(row, placement);
}

AccountInfo AccountPersistencySql::GetAccountInfoById(int32_t id, AccountPlacement* placement) {
    return GetById(id, false, placement);
}

AccountInfo AccountPersistencySql::GetRemovedAccountInfoById(int32_t id, AccountPlacement* placement) {
    return GetById(id, true, placement);
}

// The token is a credential of its account: the message shows it masked.
AccountInfo AccountPersistencySql::GetAccountInfoByToken(const std::string& token, AccountPlacement* placement) {
    static const AccountRowSelect statement =
        AccountRowStatement(MakeAndCondition(AccountCondition("Token", db::FieldType::Text, db::Equal, 101),
                                             AccountCondition("RemovalTime", db::FieldType::Time, db::Equal, 102)));
    const std::optional<AccountInfoWithPlacement> row =
        SelectFirstRow(*m_connection, statement, BoundValuesBinder<std::string, UnixTime>(token, kAccountNotRemoved));
    if (!row) ThrowEntityNotFound(MessageStream() << "Account with token '***' not found in the database.");
    return AccountFound(row, placement);
}

AccountInfo AccountPersistencySql::GetRemovedAccountInfoByToken(const std::string& token,
                                                               AccountPlacement* placement) {
    static const AccountRowSelect statement =
        AccountRowStatement(MakeAndCondition(AccountCondition("Token", db::FieldType::Text, db::Equal, 101),
                                             AccountRemovalComparedWithZero(db::Greater)));
    // Only the token is bound, because the removed test needs no value.
    const std::optional<AccountInfoWithPlacement> row =
        SelectFirstRow(*m_connection, statement, *MakeStringValueNode(token));
    if (!row) ThrowEntityNotFound(MessageStream() << "Account with token '***' not found in the database.");
    return AccountFound(row, placement);
}

bool AccountPersistencySql::FindRemovedAccount(const std::string& name, const std::string& password,
                                               AccountInfo& account) {
    static const auto statement = [] {
        SelectStatement<AccountInfo> s(AccountColumnsWithId, AccountTableName());
        s.Query->SetCondition(AccountNameAndPassword(db::NotEqual));
        return s;
    }();
    // Takes the first removed account that matches name and password. The row carries no
    // placement. account is left untouched when nothing is found.
    const std::optional<AccountInfo> found = SelectFirstRow(
        *m_connection, statement,
        BoundValuesBinder<std::string, std::string, UnixTime>(name, password, kAccountNotRemoved));
    if (!found) return false;
    account = *found;
    return true;
}

UnixTime AccountPersistencySql::GetFirstAccountCreationTime() {
    // One row with the oldest CreationTime first.
    static const auto statement = [] {
        SelectStatement<AccountInfo> s(AccountCreationTimeColumns, AccountTableName());
        SetOrderByItems(*s.Query, {{AccountTableName(), "CreationTime", 0}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    const std::optional<AccountInfo> first = SelectFirstRow(*m_connection, statement, *MakeNoValueNode());
    // An empty table, or a first row whose CreationTime is NULL, gives a default-constructed
    // UnixTime.
    if (!first || !first->CreationTime.IsPresent()) return UnixTime();
    return first->CreationTime.Value();
}

int32_t AccountPersistencySql::AddAccount(const AccountInfo& account) {
    static const InsertStatement<AccountInfo> statement(AccountColumns, db::InsertMode::Insert, AccountTableName());
    static const auto byToken = [] {
        SelectStatement<AccountInfo> s(AccountColumnsWithId, AccountTableName());
        s.Query->SetCondition(AccountCondition("Token", db::FieldType::Text, db::Equal, 101));
        return s;
    }();
    // The stored row never keeps the caller's RemovalTime or a ProfileId of 0, so a new account is
    // always active.
    AccountInfo row = AccountWithoutZeroProfile(account);
    row.RemovalTime = kAccountNotRemoved;
    // The token is unique, so an account stored before the server went away
    // is found by it; without a token the insert is not repeated.
    InsertedRowProbe<AccountInfo> stored;
    // Without a token, stored stays empty and RunInsert gets no probe.
    if (row.Token.IsPresent()) {
        stored = [](db::Connection& connection, const AccountInfo& inserted) -> std::optional<int64_t> {
            const std::string token = inserted.Token.Value().Get();
            const std::optional<AccountInfo> found = SelectFirstRow(connection, byToken, *MakeStringValueNode(token));
            if (found) return int64_t{found->Id.Value()};
            return std::nullopt;
        };
    }
    // The new id is narrowed to 32 bits.
    return static_cast<int32_t>(RunInsert(*m_connection, statement, row, stored));
}

void AccountPersistencySql::AddAccountWithId(const AccountInfoWithPlacement& row) {
    // Writes the columns of AccountWithNodeIdsColumns, the same set the lookups read, so Id and
    // placement go in as the caller gives them.
    static const InsertStatement<AccountInfoWithPlacement> statement(AccountWithNodeIdsColumns,
                                                                     db::InsertMode::Insert, AccountTableName());
    static const AccountRowSelect byId =
        AccountRowStatement(AccountCondition("Id", db::FieldType::Id, db::Equal, 101));
    const InsertedRowProbe<AccountInfoWithPlacement> stored =
        [](db::Connection& connection, const AccountInfoWithPlacement& inserted) -> std::optional<int64_t> {
        // Any row with the same Id counts as this insert's row, whether it is active or removed,
        // because byId has no removal condition.
        if (SelectFirstRow(connection, byId, *MakeOptionalValueNode(inserted.Account.Id))) {
            return int64_t{inserted.Account.Id.Value()};
        }
        return std::nullopt;
    };
    RunInsert(*m_connection, statement, row, stored);
}

void AccountPersistencySql::AddAccountsBulk(std::span<const AccountInfoWithPlacement> rows) {
    // Prepared for BulkInsertCollectionSize rows per statement, so the span must match that count.
    static const InsertStatement<AccountInfoWithPlacement> statement(
        AccountWithNodeIdsColumns, db::InsertMode::Insert, AccountTableName(), BulkInsertCollectionSize);
    BulkInsert(*m_connection, statement, "AccountPersistencySql", rows);
}

void AccountPersistencySql::Modify(const AccountInfo& changes, bool removed) {
    static const auto active = AccountUpdate<AccountInfo>(
        AccountColumns, MakeAndCondition(AccountCondition("Id", db::FieldType::Id, db::Equal, 101),
                                         AccountRemovalComparedWithZero(db::Equal)));
    static const auto gone = AccountUpdate<AccountInfo>(AccountColumns, AccountIdAndRemoved());
    // An absent Id looks up id 0.
    const int32_t id = changes.Id.IsPresent() ? changes.Id.Value() : 0;
    // Throws through GetById when the account is missing or in the other removal state, before
    // anything is written.
    AccountInfo merged = GetById(id, removed, nullptr);
    // RemovalTime is saved here and put back after the merge, and it is not among the fields
    // applied. So changes can never move an account between active and removed.
    const UnixTime removalTime = merged.RemovalTime.IsPresent() ? merged.RemovalTime.Value() : UnixTime();
    // Each field present in changes overwrites the stored one, and absent fields keep the stored
    // value. Example: changes with Id 5 and Name 'b' rewrite row 5 with name 'b' and every other
    // column as read.
    ApplyIfSpecified(merged.Id, changes.Id);
    ApplyIfSpecified(merged.Name, changes.Name);
    ApplyIfSpecified(merged.NameAlias, changes.NameAlias);
    ApplyIfSpecified(merged.Password, changes.Password);
    ApplyIfSpecified(merged.Token, changes.Token);
    ApplyIfSpecified(merged.Type, changes.Type);
    ApplyIfSpecified(merged.PartnerId, changes.PartnerId);
    ApplyIfSpecified(merged.ProductId, changes.ProductId);
    ApplyIfSpecified(merged.LocationId, changes.LocationId);
    ApplyIfSpecified(merged.CreationTime, changes.CreationTime);
    ApplyIfSpecified(merged.ExpirationTime, changes.ExpirationTime);
    ApplyIfSpecified(merged.ExpectedBackupSize, changes.ExpectedBackupSize);
    ApplyIfSpecified(merged.Flags, changes.Flags);
    ApplyIfSpecified(merged.Features, changes.Features);
    ApplyIfSpecified(merged.StorageLocationId, changes.StorageLocationId);
    ApplyIfSpecified(merged.AccountGroupId, changes.AccountGroupId);
    ApplyIfSpecified(merged.OwnUserId, changes.OwnUserId);
    ApplyIfSpecified(merged.StorageId, changes.StorageId);
    ApplyIfSpecified(merged.ProfileId, changes.ProfileId);
    merged.RemovalTime = removalTime;
    // A ProfileId of 0, whether it came from changes or from the stored row, is written as NULL.
    merged = AccountWithoutZeroProfile(merged);
    // Uses the same removal state as the lookup, so the update matches the row just read.
    RunUpdate(*m_connection, removed ? gone : active, *MakeOptionalValueNode(merged.Id), merged);
}

void AccountPersistencySql::ModifyAccount(const AccountInfo& changes) { Modify(changes, false); }

void AccountPersistencySql::ModifyRemovedAccount(const AccountInfo& changes) { Modify(changes, true); }

void AccountPersistencySql::RemoveAccount(int32_t id) {
    static const auto statement = AccountUpdate<UnixTime>(AccountRemovalTimeColumns, AccountIdAndActive());
    // Only an active row gets the timestamp. Removing an already removed id matches no row, which
    // MustAffectRow does not accept.
    const UnixTime now = m_clock->GetCurrentTime();
    RunUpdate(*m_connection, statement, BoundValuesBinder<int32_t, UnixTime>(id, kAccountNotRemoved), now);
}

bool AccountPersistencySql::RestoreRemovedAccount(const std::string& name, const std::string& password,
                                                  AccountInfo& account) {
    static const auto statement =
        AccountUpdate<UnixTime>(AccountRemovalTimeColumns, AccountNameAndPassword(db::NotEqual));
    IAccountPersistency& accounts = *this;
    // account receives the removed row as read, so its RemovalTime still holds the removal time,
    // not kAccountNotRemoved.
    if (!accounts.FindRemovedAccount(name, password, account)) return false;
    // Clears RemovalTime on the removed rows with this name and password. The three bound values
    // fill 101 to 103, and the last argument is the new RemovalTime.
    RunUpdate(*m_connection, statement,
              BoundValuesBinder<std::string, std::string, UnixTime>(name, password, kAccountNotRemoved),
              kAccountNotRemoved);
    return true;
}

void AccountPersistencySql::UpdateCabinetNode(int32_t accountId, int32_t accountNodeId, int32_t storageNodeId) {
    static const auto statement = AccountUpdate<AccountPlacement>(CabinetNodeColumns, AccountIdAndActive());
    // Writes only the cabinet columns, so the home columns keep their stored values. The account
    // must be active.
    AccountPlacement placement;
    placement.CabinetAccountNodeId = accountNodeId;
    placement.CabinetStorageNodeId = storageNodeId;
    RunUpdate(*m_connection, statement, BoundValuesBinder<int32_t, UnixTime>(accountId, kAccountNotRemoved),
              placement);
}

void AccountPersistencySql::UpdateHomeNode(int32_t accountId, int32_t accountNodeId, int32_t storageNodeId) {
    // Same as UpdateCabinetNode, for the home columns.
    static const auto statement = AccountUpdate<AccountPlacement>(HomeNodeColumns, AccountIdAndActive());
    AccountPlacement placement;
    placement.HomeAccountNodeId = accountNodeId;
    placement.HomeStorageNodeId = storageNodeId;
    RunUpdate(*m_connection, statement, BoundValuesBinder<int32_t, UnixTime>(accountId, kAccountNotRemoved),
              placement);
}

void AccountPersistencySql::UpdateCabinetNodeForRemovedAccount(int32_t accountId, int32_t accountNodeId,
                                                               int32_t storageNodeId) {
    static const auto statement = AccountUpdate<AccountPlacement>(CabinetNodeColumns, AccountIdAndRemoved());
    AccountPlacement placement;
    placement.CabinetAccountNodeId = accountNodeId;
    placement.CabinetStorageNodeId = storageNodeId;
    // The removed form binds only the id, because its removal test needs no value.
    RunUpdate(*m_connection, statement, *MakeIntValueNode(accountId), placement);
}

void AccountPersistencySql::UpdateHomeNodeForRemovedAccount(int32_t accountId, int32_t accountNodeId,
                                                            int32_t storageNodeId) {
    static const auto statement = AccountUpdate<AccountPlacement>(HomeNodeColumns, AccountIdAndRemoved());
    AccountPlacement placement;
    placement.HomeAccountNodeId = accountNodeId;
    placement.HomeStorageNodeId = storageNodeId;
    // Same as UpdateCabinetNodeForRemovedAccount, for the home columns of a removed account.
    RunUpdate(*m_connection, statement, *MakeIntValueNode(accountId), placement);
}
