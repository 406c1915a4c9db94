#pragma once

#include "codebase/ICodeBaseTable.h"
#include "codebase/TableStructure.h"
#include "codebase/TableStructureHistory.h"
#include "model/UserSettingsInfo.h"

// The tables "user_settings" (saved views, two older structures) and
// "current_user_settings" (the current view of each user).

extern const char kUserSettingsTableName[];
extern const char kCurrentUserSettingsTableName[];

const TableStructure& UserSettingsTableStructure();
const TableStructureHistory& UserSettingsTableHistory();
const TableStructure& CurrentUserSettingsTableStructure();

// Id, user id (0 for a stored value of 0 or less), name (an empty stored
// name, which views converted from the oldest structure carry, reads as
// absent), type and the view settings. Stored settings that are no JSON
// fail with DatabaseLogicalException naming the table and the record.
void ReadUserSettingsRecord(const ICodeBaseTable& table, UserSettingsInfo& settings);
// User id, name and type when present; the settings always (JSON null
// when absent).
void WriteUserSettingsRecord(ICodeBaseTable& table, const UserSettingsInfo& settings);
