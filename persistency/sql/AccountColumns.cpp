/*
 * Lists the columns of the Account table for an EntityColumnVisitor, which uses the same visit
 * order to read result rows and to bind statement parameters. Most members go through the
 * visitor's default handling, while times, the type and the flags use VisitWith with a reader
 * lambda and a binder lambda that both capture the record member by reference. Larger row shapes
 * are composed from the smaller functions, and the order of the calls fixes the column order. The
 * condition helpers at the end build WHERE nodes on Account columns for the query code.
 */
#include "persistency/sql/AccountColumns.h"

#include "db/Binders.h"
#include "db/ResultSet.h"
#include "db/Statement.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Whole seconds through the 64-bit integer accessors.
void VisitAccountSeconds(EntityColumnVisitor& visitor, const char* column, OptionalValue<UnixTime>& time) {
    // The reader gets the result column index n and the binder the parameter index n; the visitor
    // chooses which of the two runs.
    visitor.VisitWith(
        column,
        [&](int32_t n, const db::ResultSet& rows) {
            const OptionalValue<int64_t> raw = rows.GetInt64(n);
            if (raw.IsPresent()) {
                time = UnixTime::FromSeconds(raw.Value());
            } else {
                // A NULL column resets the member instead of keeping whatever a reused record held
                // before.
                time.Reset();
            }
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<int64_t> raw;
            // An absent time leaves raw empty, so BindOptionalInt64 receives no value.
            if (time.IsPresent()) raw = time.Value().Seconds();
            db::BindOptionalInt64(n, raw, statement);
        });
}

void VisitAccountType(EntityColumnVisitor& visitor, OptionalValue<AccountType::Enum>& type) {
    visitor.VisitWith(
        "Type",
        [&](int32_t n, const db::ResultSet& rows) {
            OptionalValue<int32_t> raw;
            db::ReadOptionalInt32(n, raw, rows);
            if (raw.IsPresent()) {
                // The stored integer is cast as it is, with no check against the enumeration's
                // range.
                type = static_cast<AccountType::Enum>(raw.Value());
            } else {
                type.Reset();
            }
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<int32_t> raw;
            if (type.IsPresent()) raw = static_cast<int32_t>(type.Value());
            db::BindOptionalInt32(n, raw, statement);
        });
}

// Only the three defined flag bits are read back: a stored 13 reads as 5.
void VisitAccountFlags(EntityColumnVisitor& visitor, OptionalValue<AccountFlagSet>& flags) {
    visitor.VisitWith(
        "Flags",
        [&](int32_t n, const db::ResultSet& rows) {
            const OptionalValue<int64_t> raw = rows.GetInt64(n);
            if (raw.IsPresent()) {
                flags = AccountFlagSet::FromRaw(static_cast<uint32_t>(raw.Value() & 7));
            } else {
                flags.Reset();
            }
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<uint32_t> raw;
            // Writing stores ToRaw in full; the bit mask applies only on the way back in.
            if (flags.IsPresent()) raw = flags.Value().ToRaw();
            db::BindOptionalUInt32(n, raw, statement);
        });
}

}  // namespace

// Each visit takes the next column position, so inserting or moving a call shifts the index of
// every later column in each statement built from this function.
void AccountColumns(EntityColumnVisitor& visitor, AccountInfo& account) {
    visitor.Visit("Name", account.Name);
    visitor.Visit("Password", account.Password);
    visitor.Visit("Token", account.Token);
    VisitAccountType(visitor, account.Type);
    VisitAccountSeconds(visitor, "CreationTime", account.CreationTime);
    VisitAccountSeconds(visitor, "ExpirationTime", account.ExpirationTime);
    visitor.Visit("PartnerId", account.PartnerId);
    visitor.Visit("ProductId", account.ProductId);
    visitor.Visit("LocationId", account.LocationId);
    visitor.Visit("ExpectedBackupSize", account.ExpectedBackupSize);
    visitor.Visit("Features", account.Features);
    VisitAccountFlags(visitor, account.Flags);
    visitor.Visit("StorageLocationId", account.StorageLocationId);
    // RemovalTime uses the visitor's default for its member type, not the seconds helper used for
    // the other two times.
    visitor.Visit("RemovalTime", account.RemovalTime);
    visitor.Visit("AccountGroupId", account.AccountGroupId);
    visitor.Visit("OwnUserId", account.OwnUserId);
    visitor.Visit("StorageId", account.StorageId);
    visitor.Visit("NameAlias", account.NameAlias);
    visitor.Visit("ProfileId", account.ProfileId);
}

void AccountColumnsWithId(EntityColumnVisitor& visitor, AccountInfo& account) {
    // Id comes first, so it is column 0 and the 19 account columns follow it.
    visitor.Visit("Id", account.Id);
    AccountColumns(visitor, account);
}

void CabinetNodeColumns(EntityColumnVisitor& visitor, AccountPlacement& placement) {
    visitor.Visit("CabinetAccountNodeId", placement.CabinetAccountNodeId);
    visitor.Visit("CabinetStorageNodeId", placement.CabinetStorageNodeId);
}

void HomeNodeColumns(EntityColumnVisitor& visitor, AccountPlacement& placement) {
    visitor.Visit("HomeAccountNodeId", placement.HomeAccountNodeId);
    visitor.Visit("HomeStorageNodeId", placement.HomeStorageNodeId);
}

void AccountNodeColumns(EntityColumnVisitor& visitor, AccountPlacement& placement) {
    CabinetNodeColumns(visitor, placement);
    HomeNodeColumns(visitor, placement);
}

void AccountWithNodeIdsColumns(EntityColumnVisitor& visitor, AccountInfoWithPlacement& row) {
    AccountColumnsWithId(visitor, row.Account);
    AccountNodeColumns(visitor, row.Placement);
}

// Visits the account columns before the node ids, the same order as AccountWithNodeIdsColumns;
// only the row type filled differs.
void NodeIdsWithAccountColumns(EntityColumnVisitor& visitor, PlacementWithAccount& row) {
    AccountColumnsWithId(visitor, row.Account);
    AccountNodeColumns(visitor, row.Placement);
}

void AccountIdColumns(EntityColumnVisitor& visitor, int32_t& id) { visitor.Visit("Id", id); }

void AccountCreationTimeColumns(EntityColumnVisitor& visitor, AccountInfo& account) {
    VisitAccountSeconds(visitor, "CreationTime", account.CreationTime);
}

// A NULL removal time reads as 0 seconds, and the binder always passes a time, never NULL, through
// SetTime.
void AccountRemovalTimeColumns(EntityColumnVisitor& visitor, UnixTime& removalTime) {
    visitor.VisitWith(
        "RemovalTime",
        [&](int32_t n, const db::ResultSet& rows) {
            const OptionalValue<int64_t> raw = rows.GetTime(n);
            removalTime = UnixTime::FromSeconds(raw.IsPresent() ? raw.Value() : 0);
        },
        [&](int32_t n, db::Statement& statement) { statement.SetTime(n, removalTime.Seconds()); });
}

// Only these three columns are selected, so every other member of the record keeps the value it
// had before the row was read.
void AccountTokenAndRemovalColumns(EntityColumnVisitor& visitor, AccountInfo& account) {
    visitor.Visit("Id", account.Id);
    visitor.Visit("Token", account.Token);
    visitor.Visit("RemovalTime", account.RemovalTime);
}

// The placeholder number is what a binder's values are matched to, and the statements here number
// theirs from 101.
db::ConditionNodePtr AccountCondition(const char* column, db::FieldType type, int32_t op, int32_t placeholder) {
    return MakeColumnCondition(op, AccountTableName(), column, type, placeholder);
}

db::ConditionNodePtr AccountRemovalComparedWithZero(int32_t op) {
    // The 0 is part of the condition itself, so statements using this node bind one value fewer.
    return MakeColumnValueCondition(op, AccountTableName(), "RemovalTime", db::FieldType::Time, 0);
}

db::ConditionNodePtr AccountOr(db::ConditionNodePtr left, db::ConditionNodePtr right) {
    // The new node takes ownership of both children.
    return std::make_unique<db::BinaryConditionNode>(db::Or, std::move(left), std::move(right));
}
