#pragma once

#include "codebase/ICodeBaseTable.h"
#include "codebase/TableStructure.h"
#include "model/AccountInfo.h"
#include "model/AccountPlacement.h"

// The table "account": its structure, and the readers and writers of an
// account and of its placement. The table keeps passwords and tokens in
// clear (the legacy format): never put them into a log line or a message.

extern const char kAccountTableName[];

const TableStructure& AccountTableStructure();

// Every member the table holds; NameAlias only when not empty, ProfileId
// only when not 0. An empty stored name, password or token fails.
void ReadAccountRecord(const ICodeBaseTable& table, AccountInfo& account);
void ReadAccountPlacement(const ICodeBaseTable& table, AccountPlacement& placement);

// Writes the present members; with writeAll absent ones as 0 or empty, but
// a new record must carry a name, a password and a token. Never writes Id;
// always sets the removal time to 0 (a written account is live).
void WriteAccountRecord(ICodeBaseTable& table, const AccountInfo& account, bool writeAll);
void WriteAccountPlacement(ICodeBaseTable& table, const AccountPlacement& placement, bool writeAll);

// Positions of the fields the persistency addresses directly.
namespace AccountField {
enum : int {
    Id = 0,
    Name = 1,
    Password = 2,
    Token = 3,
    CreatTm = 4,
    PartnerId = 6,
    CabNodId = 9,
    HomNodId = 10,
    CabStorId = 11,
    HomStorId = 12,
    RemTm = 18,
    ProfileId = 23,
};
}  // namespace AccountField
