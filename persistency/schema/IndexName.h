#pragma once

#include <string>

#include "persistency/schema/SchemaDefinition.h"

// Drops the lower-case letters "aeiouy" and keeps at most four characters of
// each part that starts at a capital letter or "_" (a leading part without
// such a start is cut the same way).
std::string ShortenIndexName(const std::string& name);

// "U_" (unique indexes only) + "IDX__" + table + "__" + the column names
// joined by "_", shortened as above: "U_IDX__Usr__PrtnId_Nm_RmvlTm".
std::string MakeIndexName(const IndexDefinition& index);
