/*
 * Enumerates accounts by building each query once as a function-local static SelectStatement, then
 * running it with RunSelect and the values for its numbered placeholders. Accounts not removed are
 * matched by binding kEnumeratedNotRemoved to a RemovalTime equality, except in
 * EnumerateByPartner, which compares with a literal 0. Three iterator classes cover what a single
 * query cannot: one splits a joined row into an account and its placement, one runs a query per
 * partner on demand, and one pages through all accounts by Id in chunks of a fixed size.
 */
#include <vector>

#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/AccountColumns.h"
#include "persistency/sql/AccountPersistencySql.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// The RemovalTime value bound wherever a query asks for accounts that are not removed.
const UnixTime kEnumeratedNotRemoved = UnixTime::Epoch();

using AccountSelect = SelectStatement<AccountInfo>;

// A null condition leaves the query without WHERE, and a null orderColumn leaves it without ORDER
// BY.
AccountSelect AccountsOrderedBy(db::ConditionNodePtr condition, const char* orderColumn = "Id") {
    AccountSelect s(AccountColumnsWithId, AccountTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    if (orderColumn != nullptr) SetOrderByItems(*s.Query, {{AccountTableName(), orderColumn, 0}});
    return s;
}

db::ConditionNodePtr EnumeratedRemovalIs(int32_t placeholder) {
    return AccountCondition("RemovalTime", db::FieldType::Time, db::Equal, placeholder);
}

// (CreationTime <= ?t AND (RemovalTime >= ?t OR RemovalTime = ?zero)): an
// account that existed at the time; both bounds are inclusive.
db::ConditionNodePtr ExistedAt(int32_t time, int32_t zero) {
    return MakeAndCondition(
        AccountCondition("CreationTime", db::FieldType::Time, db::LessOrEqual, time),
        AccountOr(AccountCondition("RemovalTime", db::FieldType::Time, db::GreaterOrEqual, time),
                  EnumeratedRemovalIs(zero)));
}

// Each row is copied into the two out parameters; at the end, Next returns false and leaves both
// untouched.
class AccountWithPlacementEnumerator : public IPairForwardIterator<AccountInfo, AccountPlacement> {
public:
    explicit AccountWithPlacementEnumerator(std::unique_ptr<IForwardIterator<PlacementWithAccount>> rows)
        : m_rows(std::move(rows)) {}

    bool Next(AccountInfo& account, AccountPlacement& placement) override {
        PlacementWithAccount row;
        if (!m_rows->Next(row)) return false;
        account = row.Account;
        placement = row.Placement;
        return true;
    }

private:
    std::unique_ptr<IForwardIterator<PlacementWithAccount>> m_rows;
};

// Placeholder 102 appears in two conditions but is bound once, so the three bound values are
// partner, time and the not-removed marker for 101, 102 and 103.
AccountSelect& PartnerAtTimeStatement() {
    static AccountSelect statement = AccountsOrderedBy(MakeAndCondition(
        MakeAndCondition(AccountCondition("PartnerId", db::FieldType::Integer, db::Equal, 101),
                         AccountCondition("CreationTime", db::FieldType::Time, db::LessOrEqual, 102)),
        AccountOr(AccountCondition("RemovalTime", db::FieldType::Time, db::GreaterOrEqual, 102),
                  EnumeratedRemovalIs(103))));
    return statement;
}

// Runs one partner's statement only when the previous partner's rows are
// used up; a failed run leaves the partner to be asked again.
class AccountsAtTimeEnumerator : public IForwardIterator<AccountInfo> {
public:
    // The set's ascending ids are copied into a vector that is consumed from the back, so {3, 7,
    // 9} is enumerated as 9, then 7, then 3.
    AccountsAtTimeEnumerator(db::Connection& connection, const std::set<int32_t>& partnerIds, UnixTime time)
        : m_connection(&connection), m_partnerIds(partnerIds.begin(), partnerIds.end()), m_time(time) {}

    bool Next(AccountInfo& account) override {
        // Rows of the partner in progress are used up before the next partner's query runs.
        if (m_current && m_current->Next(account)) return true;
        while (!m_partnerIds.empty()) {
            const int32_t partnerId = m_partnerIds.back();
            auto rows = RunSelect(*m_connection, PartnerAtTimeStatement(),
                                  BoundValuesBinder<int32_t, UnixTime, UnixTime>(partnerId, m_time,
                                                                                 kEnumeratedNotRemoved));
            // The previous partner's iterator is released only once the new query has returned.
            m_current = std::move(rows);
            m_partnerIds.pop_back();
            // A partner with no matching rows does not end the enumeration; the loop moves on to
            // the next partner.
            if (m_current->Next(account)) return true;
        }
        return false;
    }

private:
    db::Connection* m_connection;
    std::vector<int32_t> m_partnerIds;
    UnixTime m_time;
    std::unique_ptr<IForwardIterator<AccountInfo>> m_current;
};

// Chunk after chunk by Id until a chunk comes back short. The first chunk
// has no lower bound, so that no Id is out of reach.
class AccountTokenChunks : public IForwardIterator<AccountInfo> {
public:
    // Both statements select the same three columns ordered by Id with a limit of chunkRows; only
    // m_after restricts Id to greater than ?101.
    AccountTokenChunks(db::Connection& connection, int32_t chunkRows)
        : m_connection(&connection),
          m_chunkRows(chunkRows),
          m_first(AccountTokenAndRemovalColumns, AccountTableName()),
          m_after(AccountTokenAndRemovalColumns, AccountTableName()) {
        m_after.Query->SetCondition(AccountCondition("Id", db::FieldType::Id, db::Greater, 101));
        for (SelectStatement<AccountInfo>* statement : {&m_first, &m_after}) {
            SetOrderByItems(*statement->Query, {{AccountTableName(), "Id", 0}});
            statement->Query->SetLimit(chunkRows, true);
        }
    }

    bool Next(AccountInfo& account) override {
        if (m_chunk && m_chunk->Next(account)) return Took(account);
        // A chunk that came back with fewer than chunkRows rows was the last one, so no further
        // query runs.
        if (m_chunk && m_rowsInChunk < m_chunkRows) return false;
        // With chunkRows 2 and Ids 1, 2, 3: the first chunk gives 1 and 2, then Id > 2 gives 3,
        // and that short chunk ends the enumeration on the next call.
        m_chunk = m_chunk ? RunSelect(*m_connection, m_after, *MakeIntValueNode(m_lastId))
                          : RunSelect(*m_connection, m_first, *MakeNoValueNode());
        m_rowsInChunk = 0;
        // An empty follow-up chunk returns false and leaves m_rowsInChunk at 0, so later calls
        // also return false without querying again.
        return m_chunk->Next(account) && Took(account);
    }

private:
    bool Took(const AccountInfo& account) {
        ++m_rowsInChunk;
        // Id is always among the selected columns, so every row read here carries one.
        m_lastId = account.Id.Value();
        return true;
    }

    db::Connection* m_connection;
    const int32_t m_chunkRows;
    SelectStatement<AccountInfo> m_first;
    SelectStatement<AccountInfo> m_after;
    std::unique_ptr<IForwardIterator<AccountInfo>> m_chunk;
    int32_t m_rowsInChunk = 0;
    int32_t m_lastId = 0;
};

}  // namespace

// Only the partner is bound; the removal test compares with 0 inside the statement, = 0 for active
// accounts and > 0 for removed ones.
IAccountPersistency::AccountIterator AccountPersistencySql::EnumerateByPartner(int32_t partnerId, bool removed) {
    static const AccountSelect active = AccountsOrderedBy(MakeAndCondition(
        AccountCondition("PartnerId", db::FieldType::Integer, db::Equal, 101), AccountRemovalComparedWithZero(db::Equal)));
    static const AccountSelect gone = AccountsOrderedBy(
        MakeAndCondition(AccountCondition("PartnerId", db::FieldType::Integer, db::Equal, 101),
                         AccountRemovalComparedWithZero(db::Greater)));
    return RunSelect(*m_connection, removed ? gone : active, *MakeIntValueNode(partnerId));
}

IAccountPersistency::AccountIterator AccountPersistencySql::EnumerateAccounts(int32_t partnerId) {
    return EnumerateByPartner(partnerId, false);
}

IAccountPersistency::AccountIterator AccountPersistencySql::EnumerateRemovedAccounts(int32_t partnerId) {
    return EnumerateByPartner(partnerId, true);
}

IAccountPersistency::AccountIterator AccountPersistencySql::EnumerateAccountsByName(int32_t partnerId,
                                                                                    const std::string& name) {
    // Name is compared with Equal on the text value, so only an exact name matches and only
    // accounts not removed are returned.
    static const AccountSelect statement = AccountsOrderedBy(
        MakeAndCondition(MakeAndCondition(AccountCondition("PartnerId", db::FieldType::Integer, db::Equal, 101),
                                          AccountCondition("Name", db::FieldType::Text, db::Equal, 102)),
                         EnumeratedRemovalIs(103)));
    return RunSelect(*m_connection, statement,
                     BoundValuesBinder<int32_t, std::string, UnixTime>(partnerId, name, kEnumeratedNotRemoved));
}

namespace {

// Selects only Id, filtered by an integer column and the not-removed marker; each caller keeps its
// own static copy for its column.
SelectStatement<int32_t> AccountIdsBy(const char* column) {
    SelectStatement<int32_t> s(AccountIdColumns, AccountTableName());
    s.Query->SetCondition(MakeAndCondition(AccountCondition(column, db::FieldType::Integer, db::Equal, 101),
                                           EnumeratedRemovalIs(102)));
    SetOrderByItems(*s.Query, {{AccountTableName(), "Id", 0}});
    return s;
}

}  // namespace

IAccountPersistency::AccountIdIterator AccountPersistencySql::EnumerateAccountIdsByCabinetStorageNode(
    int32_t storageNodeId) {
    static const SelectStatement<int32_t> statement = AccountIdsBy("CabinetStorageNodeId");
    return RunSelect(*m_connection, statement,
                     BoundValuesBinder<int32_t, UnixTime>(storageNodeId, kEnumeratedNotRemoved));
}

IAccountPersistency::AccountIdIterator AccountPersistencySql::EnumerateAccountIdsByHomeStorageNode(
    int32_t storageNodeId) {
    static const SelectStatement<int32_t> statement = AccountIdsBy("HomeStorageNodeId");
    return RunSelect(*m_connection, statement,
                     BoundValuesBinder<int32_t, UnixTime>(storageNodeId, kEnumeratedNotRemoved));
}

IAccountPersistency::AccountIterator AccountPersistencySql::EnumerateAllAccountsByToken() {
    // The same not-removed filter as EnumerateAllAccounts, with the rows ordered by Token instead.
    static const AccountSelect statement = AccountsOrderedBy(EnumeratedRemovalIs(101), "Token");
    return RunSelect(*m_connection, statement, *MakeTimeValueNode(kEnumeratedNotRemoved));
}

IAccountPersistency::AccountIterator AccountPersistencySql::EnumerateAllAccounts() {
    // Passing nullptr gives no ORDER BY, so row order is whatever the database returns.
    static const AccountSelect statement = AccountsOrderedBy(EnumeratedRemovalIs(101), nullptr);
    return RunSelect(*m_connection, statement, *MakeTimeValueNode(kEnumeratedNotRemoved));
}

IAccountPersistency::AccountIterator AccountPersistencySql::EnumerateAllAccountsAtTime(UnixTime time) {
    // Time is bound to placeholder 101, which ExistedAt uses for both the creation bound and the
    // removal bound.
    static const AccountSelect statement = AccountsOrderedBy(ExistedAt(101, 102));
    return RunSelect(*m_connection, statement, BoundValuesBinder<UnixTime, UnixTime>(time, kEnumeratedNotRemoved));
}

IAccountPersistency::AccountPlacementIterator AccountPersistencySql::EnumerateAllAccountsWithPlacement() {
    static const auto statement = [] {
        SelectStatement<PlacementWithAccount> s(NodeIdsWithAccountColumns, AccountTableName());
        // No ORDER BY is set, and the rows are read in the node-ids-with-account shape and then
        // split by AccountWithPlacementEnumerator.
        s.Query->SetCondition(EnumeratedRemovalIs(101));
        return s;
    }();
    return std::make_unique<AccountWithPlacementEnumerator>(
        RunSelect(*m_connection, statement, *MakeTimeValueNode(kEnumeratedNotRemoved)));
}

IAccountPersistency::AccountIterator AccountPersistencySql::EnumerateAccountsOfPartnersAtTime(
    const std::set<int32_t>& partnerIds, UnixTime time) {
    return std::make_unique<AccountsAtTimeEnumerator>(*m_connection, partnerIds, time);
}

IAccountPersistency::AccountIterator AccountPersistencySql::EnumerateAccountsByProfile(int32_t profileId) {
    static const AccountSelect statement = AccountsOrderedBy(MakeAndCondition(
        AccountCondition("ProfileId", db::FieldType::Integer, db::Equal, 101), EnumeratedRemovalIs(102)));
    return RunSelect(*m_connection, statement, BoundValuesBinder<int32_t, UnixTime>(profileId, kEnumeratedNotRemoved));
}

std::unique_ptr<IForwardIterator<AccountInfoWithPlacement>>
AccountPersistencySql::EnumerateAllAccountsIncludingRemoved() {
    static const auto statement = [] {
        SelectStatement<AccountInfoWithPlacement> s(AccountWithNodeIdsColumns, AccountTableName());
        // No condition, so removed accounts are included; rows are ordered by RemovalTime with
        // order flag 1, then by Id with flag 0.
        SetOrderByItems(*s.Query, {{AccountTableName(), "RemovalTime", 1}, {AccountTableName(), "Id", 0}});
        return s;
    }();
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

std::unique_ptr<IForwardIterator<AccountInfo>> AccountPersistencySql::EnumerateAccountTokens(int32_t chunkRows) {
    // A chunk size below 1 becomes 1, so 0 or a negative value still advances one row per query
    // instead of never advancing.
    return std::make_unique<AccountTokenChunks>(*m_connection, chunkRows < 1 ? 1 : chunkRows);
}
