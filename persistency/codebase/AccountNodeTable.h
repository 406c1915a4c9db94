#pragma once

#include "codebase/ICodeBaseTable.h"
#include "codebase/TableStructure.h"
#include "codebase/TableStructureHistory.h"
#include "model/AccountNodeInfo.h"

// The table "account_node": its structure, its four older structures and
// the record reader and writer.

extern const char kAccountNodeTableName[];

const TableStructure& AccountNodeTableStructure();
// Built once; the converter of the oldest step decides each node's role
// from the accounts it has met in the file being converted (home for an
// account's first node, cabinets for the others), starting afresh per file.
const TableStructureHistory& AccountNodeTableHistory();

void ReadAccountNodeRecord(const ICodeBaseTable& table, AccountNodeInfo& node);
// Account, storage node, guid and role always; the optional members when
// present, with writeAll as 0 when absent. Never writes Id.
void WriteAccountNodeRecord(ICodeBaseTable& table, const AccountNodeInfo& node, bool writeAll);

namespace AccountNodeField {
enum : int { Id = 0, AccountId = 1, NodeId = 2, NodeGuid = 3, NodeRole = 4, Flags = 5, Priority = 6, ReservStMB = 7 };
}  // namespace AccountNodeField
