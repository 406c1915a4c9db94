#pragma once

#include <memory>

#include "codebase/ICodeBaseTable.h"
#include "codebase/TableStructure.h"
#include "model/JobInfo.h"

// The structure of the table "job" and its record mapping.
const TableStructure& CloudJobStructure();
// Every member is set.
void ReadCloudJobRecord(ICodeBaseTable& table, JobInfo& job);
// insert: an absent member is written as 0 or the empty text; otherwise an
// absent member leaves its field alone.
void WriteCloudJobRecord(ICodeBaseTable& table, const JobInfo& job, bool insert);
