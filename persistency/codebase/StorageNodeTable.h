#pragma once

#include "codebase/ICodeBaseTable.h"
#include "codebase/TableStructure.h"
#include "codebase/TableStructureHistory.h"
#include "model/StorageNodeInfo.h"

// The table "storage_node": its structure, its six older structures and the
// record reader and writer. The access password is kept encrypted under the
// program's built-in key; the hosts live together as JSON in the memo
// Details. Never put the password into a log line or a message.

extern const char kStorageNodeTableName[];

const TableStructure& StorageNodeTableStructure();
const TableStructureHistory& StorageNodeTableHistory();

// Every member; an empty Password memo reads as "<Not specified>". A Details memo
// that is no JSON object fails with Exception 101 naming the record.
void ReadStorageNodeRecord(const ICodeBaseTable& table, StorageNodeInfo& node);
// Writes the present members (with writeAll absent ones as 0 or empty; a new
// record needs name, family, user and password). The hosts are merged into
// the stored Details. Never writes Id.
void WriteStorageNodeRecord(ICodeBaseTable& table, const StorageNodeInfo& node, bool writeAll);

namespace StorageNodeField {
enum : int { Id = 0, Name = 1, StorageId = 7, LocationId = 8, ActiveAcc = 10, TotalAcc = 11 };
}  // namespace StorageNodeField
