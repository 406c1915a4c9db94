#pragma once

#include <cstdint>

#include "core/logging/UnixTime.h"
#include "db/ConditionNode.h"
#include "db/QueryDescription.h"
#include "model/AccountInfo.h"
#include "model/AccountPlacement.h"
#include "persistency/schema/EntityColumnVisitor.h"

// The row shapes and column functions of the table "Account". Each function
// visits its columns in one fixed order, which is the column order of every
// statement built from it.

// The account's node ids first, then the account: the row shape of the
// enumeration with node ids.
struct PlacementWithAccount {
    AccountPlacement Placement;
    AccountInfo Account;
};

// The 19 stored columns without "Id" and without the node ids.
void AccountColumns(EntityColumnVisitor& visitor, AccountInfo& account);
// "Id", then the 19.
void AccountColumnsWithId(EntityColumnVisitor& visitor, AccountInfo& account);
void CabinetNodeColumns(EntityColumnVisitor& visitor, AccountPlacement& placement);
void HomeNodeColumns(EntityColumnVisitor& visitor, AccountPlacement& placement);
// Cabinet pair, then home pair (not the member order of AccountPlacement).
void AccountNodeColumns(EntityColumnVisitor& visitor, AccountPlacement& placement);
void AccountWithNodeIdsColumns(EntityColumnVisitor& visitor, AccountInfoWithPlacement& row);
void NodeIdsWithAccountColumns(EntityColumnVisitor& visitor, PlacementWithAccount& row);
void AccountIdColumns(EntityColumnVisitor& visitor, int32_t& id);
void AccountCreationTimeColumns(EntityColumnVisitor& visitor, AccountInfo& account);
void AccountRemovalTimeColumns(EntityColumnVisitor& visitor, UnixTime& removalTime);
// "Id", "Token" and "RemovalTime", read as the full row reads them.
void AccountTokenAndRemovalColumns(EntityColumnVisitor& visitor, AccountInfo& account);

// Account.column <op> ?placeholder, with the column's condition type.
db::ConditionNodePtr AccountCondition(const char* column, db::FieldType type, int32_t op, int32_t placeholder);
// Account.RemovalTime <op> 0, the 0 written into the statement.
db::ConditionNodePtr AccountRemovalComparedWithZero(int32_t op);
db::ConditionNodePtr AccountOr(db::ConditionNodePtr left, db::ConditionNodePtr right);
