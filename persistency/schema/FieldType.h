#pragma once

#include <string>

#include "db/Values.h"

// The column type of the schema model; the database layer uses the same
// values to choose how a back-end compares a column.
using FieldType = db::FieldType;

// "Id", "Enumeration", ... "BigInteger"; another value reaches the assertion
// hook and gives "Undefined".
std::string FieldTypeToString(FieldType type);
