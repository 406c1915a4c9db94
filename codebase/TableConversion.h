#pragma once

#include <string>

#include "codebase/TableStructureHistory.h"

class CodeBaseTable;
class TableStructure;

// The name of the copy a table is converted into: "new_" + table.
std::string ConversionCopyName(const std::string& table);

// Converts an open, writable table whose file holds one of the history's
// structures to `actual`, version by version: by copying into
// "new_" + name and replacing the table's files with the copy (a crash
// leaves either table whole, see TableFileSwap.h), or inside the file for
// versions that only rename fields. Deleted records stay deleted. A file
// structure that no version knows throws DatabaseEngineException 502; an
// in-place version with other changes, 102. The table stays open.
void ConvertTableToActualStructure(CodeBaseTable& table, const TableStructure& actual,
                                   const TableStructureHistory& history);
