/*
 * Appends ".db" to the name DatabaseKindToString gives the kind.
 */
#include "storage/cabinets/DatabaseFileName.h"

#include "db/DatabaseKind.h"

std::string DatabaseFileName(int32_t kind) { return db::DatabaseKindToString(kind) + ".db"; }
